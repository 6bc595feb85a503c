// Reading a PDF back as a reader would, through poppler's tools (poppler-utils): its text, its pages, the
// lines of the sheet's appendix.
#pragma once

#include <QString>
#include <QStringList>
#include <cstdio>
#include <string>

namespace quorvex_test {

// Standard output of a shell command; empty when it cannot run.
inline std::string comando(const std::string& cmd) {
  std::string out;
  if (FILE* p = popen(cmd.c_str(), "r")) {
    char buf[4096];
    std::size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
    pclose(p);
  }
  return out;
}

// The text of a PDF file, laid out as on the page unless other pdftotext options are given.
inline QString testo_pdf(const std::string& pdf, const char* opzioni = "-layout") {
  return QString::fromStdString(comando(std::string("pdftotext ") + opzioni + " '" + pdf + "' -"));
}

// The pages of an extracted text (pdftotext ends each with a form feed).
inline QStringList pagine(const QString& testo) {
  QStringList p = testo.split(QLatin1Char('\f'));
  if (!p.isEmpty() && p.back().trimmed().isEmpty()) p.pop_back();
  return p;
}

// The non-empty lines of `testo` split at CR LF or LF, each with its runs of white space as one space and
// none at the ends: the extractor places words by their position, so only the words and their order are the
// document's.
inline QStringList righe_compatte(const QString& testo) {
  QStringList righe;
  for (const QString& r : QString(testo).replace(QStringLiteral("\r\n"), QStringLiteral("\n")).split('\n')) {
    if (!r.simplified().isEmpty()) righe << r.simplified();
  }
  return righe;
}

// The lines of the sheet's appendix, in order, without the pages' feet (each begins "Progetto: ").
inline QStringList righe_appendice(const std::string& pdf) {
  QStringList lette;
  bool appendice = false;
  for (const QString& pagina : pagine(testo_pdf(pdf))) {
    for (const QString& r : righe_compatte(pagina)) {
      if (r == QLatin1String("Appendice: rapporto di calcolo")) {
        appendice = true;
      } else if (appendice && !r.startsWith(QLatin1String("Progetto: "))) {
        lette << r;
      }
    }
  }
  return lette;
}

}  // namespace quorvex_test
