#include "paint/reproducible.h"

#include <QHashSeed>
#include <mutex>

namespace quorvex {

namespace {

std::mutex seme_mutex;
int ordini_fissi = 0;  // FixedHashOrder objects alive

}  // namespace

FixedHashOrder::FixedHashOrder() {
  const std::lock_guard<std::mutex> blocco(seme_mutex);
  if (ordini_fissi++ == 0) QHashSeed::setDeterministicGlobalSeed();
}

FixedHashOrder::~FixedHashOrder() {
  const std::lock_guard<std::mutex> blocco(seme_mutex);
  if (--ordini_fissi == 0) QHashSeed::resetRandomGlobalSeed();
}

QString source_date_fault() {
  if (!qEnvironmentVariableIsSet("SOURCE_DATE_EPOCH")) return {};
  const QString testo = qEnvironmentVariable("SOURCE_DATE_EPOCH");
  bool ok = false;
  const qint64 secondi = testo.trimmed().toLongLong(&ok);
  // Beyond the year 9999 no PDF date can say it.
  if (ok && secondi >= 0 && secondi <= 253402300799) return {};
  return QStringLiteral(
             "SOURCE_DATE_EPOCH \"%1\" is not a count of seconds since 1970-01-01 (0 ... 253402300799)")
      .arg(testo);
}

std::optional<QDateTime> source_date() {
  bool ok = false;
  const qint64 secondi = qEnvironmentVariable("SOURCE_DATE_EPOCH").trimmed().toLongLong(&ok);
  if (!ok || secondi < 0 || secondi > 253402300799) return std::nullopt;
  return QDateTime::fromSecsSinceEpoch(secondi, Qt::UTC);
}

QByteArray with_source_date(QByteArray pdf) {
  const std::optional<QDateTime> data = source_date();
  if (!data) return pdf;
  // The document information dictionary comes first; its strings are UTF-16 with a byte order mark, so
  // this ASCII text cannot stand inside a title.
  static constexpr char chiave[] = "\n/CreationDate (D:";
  const qsizetype inizio = pdf.indexOf(chiave);
  if (inizio < 0) return pdf;
  const qsizetype valore = inizio + qsizetype(sizeof chiave) - 1;
  const qsizetype fine = pdf.indexOf(')', valore);
  const QByteArray orario = data->toString(QStringLiteral("yyyyMMddHHmmss")).toLatin1();
  // YYYYMMDDHHmmSS and either Z or +hh'mm'.
  const qsizetype lunghezza = fine - valore;
  if (lunghezza == orario.size() + 1) {
    pdf.replace(valore, lunghezza, orario + 'Z');
  } else if (lunghezza == orario.size() + 7) {
    pdf.replace(valore, lunghezza, orario + "+00'00'");
  }
  return pdf;
}

}  // namespace quorvex
