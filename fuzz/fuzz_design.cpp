// The design basis reader on arbitrary bytes.
//
// Input: the bytes of a design file.
//
// Invariants:
// - a basis that is read passes the checks every front end runs (controlla_progetto); where the file is
//   UTF-8, it is a JSON object of known keys with finite numbers (integers of 32 bits for integer keys) or,
//   for a key in words, one of its texts, and each parameter holds the value QJsonDocument reads for its
//   key, or the built-in one;
// - that basis written as a design file (progetto_in_json) reads back as the same basis, double for double;
// - a file that is refused gives a message, without control characters (a file's text in it is escaped),
//   and never a crash; a UTF-8 file of known keys with such values that pass the checks is refused only for
//   a key given twice (which QJsonDocument does not tell: it keeps the last).
// The time bound is libFuzzer's -timeout.
#include <QByteArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonParseError>
#include <QString>
#include <cmath>
#include <cstdint>
#include <optional>
#include <string>

#include "core/calculation/progetto.h"
#include "files/design_json.h"
#include "fuzz_invariants.h"

namespace {

using namespace quorvex;
using quorvex::fuzz::require;

// The basis that `o`'s members give, as the design file describes them: known keys, finite numbers,
// integers of 32 bits for integer keys, a text the key takes for a key in words, the rest of the parameters
// built in; nothing when a member is not so.
std::optional<Progetto> base_di(const QJsonObject& o) {
  Progetto b;
  for (auto it = o.begin(); it != o.end(); ++it) {
    const ParametroProgetto* k = trova_chiave(it.key().toStdString());
    if (k == nullptr) return std::nullopt;
    if (k->a_parole()) {
      if (!it.value().isString() || !k->imposta_parola(b, it.value().toString().toStdString()))
        return std::nullopt;
      continue;
    }
    if (!it.value().isDouble()) return std::nullopt;
    const double v = it.value().toDouble();
    if (!std::isfinite(v)) return std::nullopt;
    if (k->tipo == TipoParametro::intero && !(v == std::trunc(v) && v >= -2147483648.0 && v <= 2147483647.0))
      return std::nullopt;
    k->imposta(b, v);
  }
  return b;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const QByteArray text(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
  QString errore;
  const std::optional<Progetto> p = progetto_da_json(text, &errore);
  require(p.has_value() == errore.isEmpty(), "a refusal without a message, or a message without a refusal",
          errore.toStdString());
  require(fuzz::no_control_characters(errore.toStdString()), "the refusal holds a control character",
          errore.toStdString());
  if (p) require(controlla_progetto(*p) == std::nullopt, "a basis that was read fails the checks");

  // The file as QJsonDocument reads it, where the reader reads it as UTF-8 too.
  const QByteArray utf8 = text.startsWith("\xEF\xBB\xBF") ? text.mid(3) : text;
  QJsonParseError e;
  const QJsonDocument doc = QJsonDocument::fromJson(utf8, &e);
  if (utf8.isValidUtf8() && !text.startsWith("\xFF\xFE") && !text.startsWith("\xFE\xFF") &&
      !text.startsWith(QByteArrayView("\0\0\xFE\xFF", 4))) {
    const bool oggetto = e.error == QJsonParseError::NoError && doc.isObject();
    const std::optional<Progetto> b = oggetto ? base_di(doc.object()) : std::nullopt;
    if (p) {
      require(b.has_value(), "a basis read from a file that is not one");
      require(*b == *p, "the basis holds other values than the file gives");
    } else if (b && !controlla_progetto(*b)) {
      // Only a key given twice, which QJsonDocument does not tell, refuses such a file.
      require(errore.contains(QStringLiteral(": the key is given twice, at ")), "a good basis is refused",
              errore.toStdString());
    }
  }
  if (!p) return 0;

  // Written and read again: the same basis.
  const std::optional<Progetto> riletto = progetto_da_json(progetto_in_json(*p), &errore);
  require(riletto && *riletto == *p, "a basis written as a file reads back otherwise", errore.toStdString());
  return 0;
}
