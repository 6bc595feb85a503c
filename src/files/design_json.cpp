#include "files/design_json.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonParseError>
#include <cmath>
#include <limits>

#include "files/input_file.h"
#include "files/results_out.h"

namespace quorvex {

namespace {

// A design file is a few hundred bytes; anything far larger is the wrong file, and a device that never ends
// (a FIFO, /dev/zero) must not be read forever.
constexpr qint64 max_byte = 1 << 20;

// The value as JSON writes it, for messages: 11.5, "32", true, [1,2].
QString come_json(const QJsonValue& v) {
  const QByteArray a = QJsonDocument(QJsonArray{v}).toJson(QJsonDocument::Compact);
  return QString::fromUtf8(a.mid(1, a.size() - 2));
}

// Line and column (from 1) of a byte offset, counting columns in characters.
QString posizione(const QByteArray& text, qsizetype offset) {
  offset = std::min(offset, text.size());
  const QByteArray prima = text.left(offset);
  const qsizetype riga = prima.count('\n') + 1;
  const qsizetype inizio = prima.lastIndexOf('\n') + 1;
  const qsizetype colonna = QString::fromUtf8(prima.mid(inizio)).size() + 1;
  return QStringLiteral("line %1, column %2").arg(riga).arg(colonna);
}

}  // namespace

std::optional<Progetto> progetto_da_json(const QByteArray& text, QString* error) {
  QJsonParseError errore_json;
  const QJsonDocument doc = QJsonDocument::fromJson(text, &errore_json);
  if (errore_json.error != QJsonParseError::NoError) {
    *error = QStringLiteral("not valid JSON at %1: %2")
                 .arg(posizione(text, errore_json.offset), errore_json.errorString());
    return std::nullopt;
  }
  if (!doc.isObject()) {
    *error = QStringLiteral("a design basis is a JSON object ({ ... }), not %1")
                 .arg(doc.isArray() ? QStringLiteral("an array") : QStringLiteral("a single value"));
    return std::nullopt;
  }
  Progetto p;
  const QJsonObject o = doc.object();
  for (auto it = o.begin(); it != o.end(); ++it) {
    const QString chiave = it.key();
    const QJsonValue v = it.value();
    const QString detto = QStringLiteral("\"%1\": %2").arg(chiave, come_json(v));
    const ParametroProgetto* k = trova_parametro(chiave.toStdString());
    if (k == nullptr) {
      *error = QStringLiteral("unknown key \"%1\" (value %2)").arg(chiave, come_json(v));
      return std::nullopt;
    }
    if (!v.isDouble()) {
      *error = QStringLiteral("%1: the value must be a number").arg(detto);
      return std::nullopt;
    }
    const double x = v.toDouble();
    if (!std::isfinite(x)) {
      *error = QStringLiteral("%1: the value must be a finite number").arg(detto);
      return std::nullopt;
    }
    switch (k->tipo) {
      case TipoParametro::intero:
        if (x != std::trunc(x)) {
          *error = QStringLiteral("%1: the value must be an integer").arg(detto);
          return std::nullopt;
        }
        if (x < std::numeric_limits<std::int32_t>::min() || x > std::numeric_limits<std::int32_t>::max()) {
          *error = QStringLiteral("%1: the value must be a 32-bit integer").arg(detto);
          return std::nullopt;
        }
        break;
      case TipoParametro::frazione:
        if (!(x >= 0 && x <= 1)) {
          *error = QStringLiteral("%1: a relative humidity is a fraction from 0 to 1").arg(detto);
          return std::nullopt;
        }
        break;
      case TipoParametro::reale:
        break;
    }
    k->imposta(p, x);
  }
  return p;
}

std::optional<Progetto> leggi_progetto(const QString& file, QString* error) {
  const std::optional<QByteArray> text =
      read_input_file(file, max_byte, QStringLiteral("larger than 1 MiB, not a design basis"), error);
  if (!text) return std::nullopt;
  QString motivo;
  std::optional<Progetto> p = progetto_da_json(*text, &motivo);
  if (!p) *error = QStringLiteral("%1: %2").arg(file, motivo);
  return p;
}

QByteArray progetto_in_json(const Progetto& p) {
  return QJsonDocument(progetto_json(p)).toJson(QJsonDocument::Indented);
}

}  // namespace quorvex
