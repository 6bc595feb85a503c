#include "cli/messages.h"

#include <QtGlobal>
#include <cstdio>
#include <iterator>

#include "core/report/number_forms.h"
#include "core/report/visible_text.h"
#include "files/text_file.h"

namespace quorvex::cli {

void report_error(const QString& message) {
  // Whatever part of the message came from a file or an argument, no control character of it reaches the
  // terminal: a line break would split the message, an escape sequence rewrite the screen. Escapes already
  // written pass unchanged, as they hold none.
  std::fprintf(stderr, "quorvex-calc: %s\n", qPrintable(escape_controls(message)));
}

bool write_standard_output(StandardOutputSink& out, const char* what, std::string_view text) {
  const int e = out.write(text);
  if (e == 0) return true;
  report_error(QStringLiteral("cannot write %1 to standard output: %2")
                   .arg(QString::fromLatin1(what), qt_error_string(e)));
  return false;
}

bool refused(const QString& why) {
  if (why.isEmpty()) return false;
  report_error(why);
  return true;
}

QString no_output_without_report() {
  return QStringLiteral("no file written: the report did not reach standard output");
}

bool finish_rooms_file(const QString& guasto, std::optional<WholeFileStream>& uscita, const QString& out,
                       const QByteArray& fine, const std::vector<QString>& problemi, std::size_t n_problemi) {
  bool riuscito = true;
  if (!guasto.isEmpty()) {
    // Rows that differ from those checked: the results are of no one file, and none is written.
    report_error(guasto + QStringLiteral("; no result file written, run again"));
    riuscito = false;
  } else if (uscita) {
    uscita->append(fine);
    QString motivo;
    if (!uscita->commit(&motivo)) {
      report_error(QStringLiteral("cannot write %1: %2").arg(out, motivo));
      riuscito = false;
    }
  }
  for (const QString& p : problemi) {
    report_error(p);
    riuscito = false;
  }
  if (n_problemi > problemi.size())
    report_error(
        QStringLiteral("... and %1 more files could not be written").arg(n_problemi - problemi.size()));
  return riuscito;
}

std::string testo_rifiutato(const Campi& campi, int campo, ErroreCampo::Motivo motivo) {
  if (motivo != ErroreCampo::Motivo::non_numero || campo < 0 ||
      campo >= static_cast<int>(std::size(campi_descritti)))
    return {};
  const std::string& testo = campi.*(campi_descritti[static_cast<std::size_t>(campo)].membro);
  // The window's initial text of the field, "Edit1" ... "Edit7": what a field not given keeps.
  if (testo == Campi{}.*(campi_descritti[static_cast<std::size_t>(campo)].membro))
    return " (not given: the field keeps its initial text '" + testo + "')";
  return " (the text is '" + visible_text(testo) + "')";
}

std::optional<QString> nota_pressione_vapore(const Campi& campi, const Ingressi& ingressi, bool colonna) {
  // As the current condition tells it: the fraction above 1, exactly 1 being saturation.
  if (!(ingressi.ur_est > 1)) return std::nullopt;
  const DescrizioneCampo& c = campi_descritti[campo::ur_esterna];
  return QStringLiteral("%1%2 %3 is read as a vapour pressure of %4 Pa")
      .arg(QLatin1String(colonna ? "" : "--"), QLatin1String(c.opzione),
           QString::fromStdString(visible_text(campi.*c.membro)),
           QString::fromStdString(forma_esatta(ingressi.ur_est)));
}

void riporta_fine_stanze(const FineStanze& f) {
  if (f.n_vapore > 0) {
    // Accepted as the calculation reads it, and said, since it is seldom meant.
    report_error(
        QStringLiteral("%1 of %2 rooms have an outdoor humidity above 100, read as a vapour pressure "
                       "(esito \"ok pv\"):")
            .arg(f.n_vapore)
            .arg(f.stanze));
    for (const QString& v : *f.vapore) report_error(v);
    if (f.n_vapore > f.vapore->size())
      report_error(
          QStringLiteral("... and %1 more (the table marks each)").arg(f.n_vapore - f.vapore->size()));
  }
  if (f.n_fermate > 0) {
    report_error(
        f.anni ? QStringLiteral("%1 of %2 rooms stopped before their hours:").arg(f.n_fermate).arg(f.stanze)
               : QStringLiteral("%1 of %2 rooms stopped:").arg(f.n_fermate).arg(f.stanze));
    for (const QString& r : *f.fermate) report_error(r);
    if (f.n_fermate > f.fermate->size())
      report_error((f.anni ? QStringLiteral("... and %1 more (the table names each)")
                           : QStringLiteral("... and %1 more (the table and the result file name each)"))
                       .arg(f.n_fermate - f.fermate->size()));
    if (!f.anni && f.fogli) report_error(QStringLiteral("no sheet written for the rooms that stopped"));
  }
  if (f.con_ore_fermate > 0) {
    report_error(
        QStringLiteral("%1 rooms had hours that stopped (column fermate; --hourly-dir names each hour)")
            .arg(f.con_ore_fermate));
  }
}

}  // namespace quorvex::cli
