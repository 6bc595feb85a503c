#include "files/design_json.h"

#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonParseError>
#include <algorithm>
#include <string_view>
#include <vector>

#include "files/file_write.h"
#include "files/input_file.h"
#include "files/results_out.h"
#include "files/text_file.h"

namespace quorvex {

namespace {

// A design file is a few hundred bytes; anything far larger is the wrong file, and a device that never ends
// (a FIFO, /dev/zero) must not be read forever.
constexpr qint64 max_byte = 1 << 20;

// The value as JSON writes it, for messages: 11.5, "32", true, [1,2]; JSON escapes only the C0 controls in
// strings, the others are escaped here.
QString come_json(const QJsonValue& v) {
  const QByteArray a = QJsonDocument(QJsonArray{v}).toJson(QJsonDocument::Compact);
  return escape_controls(std::string_view(a.constData() + 1, static_cast<std::size_t>(a.size()) - 2));
}

// Line and column (from 1) of a byte offset, counting columns in characters and lines as the rooms file
// does: a line ends at LF, CR LF or a lone CR.
QString posizione(const QByteArray& text, qsizetype offset) {
  offset = std::min(offset, text.size());
  qsizetype riga = 1;
  qsizetype inizio = 0;
  for (qsizetype i = 0; i < offset; ++i) {
    if (text[i] == '\n' || (text[i] == '\r' && (i + 1 >= text.size() || text[i + 1] != '\n'))) {
      ++riga;
      inizio = i + 1;
    }
  }
  const qsizetype colonna = QString::fromUtf8(text.mid(inizio, offset - inizio)).size() + 1;
  return QStringLiteral("line %1, column %2").arg(riga).arg(colonna);
}

// A key of the top-level object where the text writes it: the offsets of its opening quote and of the byte
// after its closing one.
struct ChiaveScritta {
  qsizetype inizio;
  qsizetype fine;
};

// Every key of the top-level object of `text`, in the order written, repeated ones included (QJsonDocument
// keeps only the last of a repeated key). `text` is a JSON object that QJsonDocument read, so a key is a
// string at depth one that follows "{" or ",".
std::vector<ChiaveScritta> chiavi_scritte(const QByteArray& text) {
  std::vector<ChiaveScritta> chiavi;
  int profondita = 0;
  bool chiave_attesa = false;
  for (qsizetype i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (c == '"') {
      const qsizetype inizio = i;
      for (++i; i < text.size() && text[i] != '"'; ++i)
        if (text[i] == '\\') ++i;
      if (profondita == 1 && chiave_attesa) chiavi.push_back({inizio, i + 1});
      chiave_attesa = false;
    } else if (c == '{' || c == '[') {
      ++profondita;
      chiave_attesa = profondita == 1;
    } else if (c == '}' || c == ']') {
      --profondita;
    } else if (c == ',' && profondita == 1) {
      chiave_attesa = true;
    }
  }
  return chiavi;
}

// A key written twice, escapes read (so "cop_nom" and "cop\u005fnom" are the same key): where the two
// stand, or nothing.
QString chiave_ripetuta(const QByteArray& text, const QJsonObject& o) {
  const std::vector<ChiaveScritta> chiavi = chiavi_scritte(text);
  if (chiavi.size() == static_cast<std::size_t>(o.size())) return {};
  QHash<QString, qsizetype> dove;  // each key read so far, and where it stands
  for (const ChiaveScritta& k : chiavi) {
    // The key as JSON reads it: the string alone, in an array.
    const QByteArray stringa = "[" + text.mid(k.inizio, k.fine - k.inizio) + "]";
    const QString chiave = QJsonDocument::fromJson(stringa).array().at(0).toString();
    const auto prima = dove.constFind(chiave);
    if (prima != dove.constEnd())
      return QStringLiteral("\"%1\": the key is given twice, at %2 and at %3")
          .arg(escape_controls(chiave), posizione(text, *prima), posizione(text, k.inizio));
    dove.insert(chiave, k.inizio);
  }
  return {};
}

}  // namespace

std::optional<Progetto> progetto_da_json(const QByteArray& bytes, QString* error,
                                         std::vector<std::string>* chiavi) {
  const std::optional<QByteArray> letto = utf8_text(bytes, error);
  if (!letto) return std::nullopt;
  const QByteArray& text = *letto;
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
  const QJsonObject o = doc.object();
  if (const QString ripetuta = chiave_ripetuta(text, o); !ripetuta.isEmpty()) {
    *error = ripetuta;
    return std::nullopt;
  }
  Progetto p;
  for (auto it = o.begin(); it != o.end(); ++it) {
    const QString chiave = escape_controls(it.key());
    const QJsonValue v = it.value();
    const QString detto = QStringLiteral("\"%1\": %2").arg(chiave, come_json(v));
    const ParametroProgetto* k = trova_chiave(it.key().toStdString());
    if (k == nullptr) {
      *error = QStringLiteral("unknown key \"%1\" (value %2)").arg(chiave, come_json(v));
      return std::nullopt;
    }
    if (k->a_parole()) {
      if (!v.isString() || !k->imposta_parola(p, v.toString().toStdString())) {
        *error = QStringLiteral("%1: the value must be %2")
                     .arg(detto, QString::fromStdString(k->ammessi_in_parole()));
        return std::nullopt;
      }
      if (chiavi) chiavi->push_back(it.key().toStdString());
      continue;
    }
    if (!v.isDouble()) {
      *error = QStringLiteral("%1: the value must be a number").arg(detto);
      return std::nullopt;
    }
    const double x = v.toDouble();
    if (const std::optional<std::string_view> problema = controlla_valore(*k, x)) {
      *error = QStringLiteral("%1: %2").arg(
          detto, QLatin1String(problema->data(), static_cast<qsizetype>(problema->size())));
      return std::nullopt;
    }
    k->imposta(p, x);
    if (chiavi) chiavi->push_back(it.key().toStdString());
  }
  // The ranges and the rules between keys, the same that every front end checks.
  if (const std::optional<std::string> problema = controlla_progetto(p)) {
    *error = QString::fromStdString(*problema);
    return std::nullopt;
  }
  return p;
}

std::optional<Progetto> leggi_progetto(const QString& file, QString* error,
                                       std::vector<std::string>* chiavi) {
  const std::optional<QByteArray> text =
      read_input_file(file, max_byte, QStringLiteral("larger than 1 MiB, not a design basis"), error);
  if (!text) return std::nullopt;
  QString motivo;
  std::optional<Progetto> p = progetto_da_json(*text, &motivo, chiavi);
  if (!p) *error = QStringLiteral("%1: %2").arg(file, motivo);
  return p;
}

QByteArray progetto_in_json(const Progetto& p) {
  return QJsonDocument(progetto_dato_json(p)).toJson(QJsonDocument::Indented);
}

bool scrivi_progetto(const QString& file, const Progetto& p, QString* error) {
  QString motivo;
  if (write_whole_file(file, progetto_in_json(p), &motivo)) return true;
  *error = QStringLiteral("Cannot save %1: %2").arg(file, motivo);
  return false;
}

}  // namespace quorvex
