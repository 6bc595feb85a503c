// What a saved SVG says about its fonts, for the picture and window tests: every text names the family it
// was drawn in, one this machine's font configuration resolves to itself, then the generic family; nothing
// else carries a font.
#pragma once

#include <QByteArray>
#include <QProcess>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QXmlStreamReader>
#include <string>

namespace quorvex_test {

// True when fontconfig resolves `family` to a face of that family, not a substitute.
inline bool fc_resolves(const QString& family) {
  QProcess fc;
  fc.start("fc-match", {"-f", "%{family}", family});
  if (!fc.waitForFinished(30000) || fc.exitCode() != 0) return false;
  return QString::fromUtf8(fc.readAllStandardOutput()).split(QLatin1Char(',')).contains(family);
}

// The faults of the SVG's fonts, one line each; empty when there is none. `families` receives the families
// its texts name (before the generic one).
inline std::string svg_font_faults(const QByteArray& svg, QSet<QString>* families = nullptr) {
  QStringList faults;
  QSet<QString> named;
  int texts = 0;
  QXmlStreamReader xml(svg);
  while (!xml.atEnd()) {
    if (xml.readNext() != QXmlStreamReader::StartElement) continue;
    const bool text = xml.name() == QLatin1String("text");
    texts += text;
    for (const QXmlStreamAttribute& a : xml.attributes()) {
      if (!a.name().startsWith(QLatin1String("font-"))) continue;
      if (!text) {
        faults << QStringLiteral("a <%1> carries %2").arg(xml.name(), a.name());
        continue;
      }
      if (a.name() != QLatin1String("font-family")) continue;
      const QString value = a.value().toString();
      if (!value.endsWith(QLatin1String(", sans-serif"))) {
        faults << QStringLiteral("no generic family after \"%1\"").arg(value);
        continue;
      }
      named.insert(value.chopped(12));
    }
  }
  if (xml.hasError()) faults << xml.errorString();
  if (texts == 0) faults << QStringLiteral("no text");
  for (const QString& family : named) {
    if (!fc_resolves(family)) faults << QStringLiteral("\"%1\" is not a font of this machine").arg(family);
  }
  if (families) *families = named;
  faults.removeDuplicates();
  return faults.join(QLatin1Char('\n')).toStdString();
}

}  // namespace quorvex_test
