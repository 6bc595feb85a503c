// UTF-8 read strictly (no overlong form, no surrogate, nothing above U+10FFFF), so that a name that decodes
// as text encodes back to the same bytes, and one byte of anything else as one lone low surrogate.
#include "files/file_names.h"

#include <cstddef>
#include <cstdint>

namespace quorvex {
namespace {

inline constexpr char16_t primo_byte_grezzo = 0xDC80;  // the carrier of byte 0x80; 0x80 ... 0xFF follow

// The length of the UTF-8 character at the start of `b` and its code point in `c`, or 0 when the bytes
// there are no character.
std::size_t carattere(QByteArrayView b, char32_t& c) {
  const auto u = [&](std::size_t i) { return static_cast<std::uint8_t>(b[static_cast<qsizetype>(i)]); };
  const std::size_t n = static_cast<std::size_t>(b.size());
  const std::uint8_t p = u(0);
  std::size_t lunghezza = 0;
  char32_t minimo = 0;
  if (p < 0x80) {
    c = p;
    return 1;
  }
  if (p >= 0xC2 && p <= 0xDF) {
    lunghezza = 2;
    c = p & 0x1F;
    minimo = 0x80;
  } else if (p >= 0xE0 && p <= 0xEF) {
    lunghezza = 3;
    c = p & 0x0F;
    minimo = 0x800;
  } else if (p >= 0xF0 && p <= 0xF4) {
    lunghezza = 4;
    c = p & 0x07;
    minimo = 0x10000;
  } else {
    return 0;
  }
  if (n < lunghezza) return 0;
  for (std::size_t i = 1; i < lunghezza; ++i) {
    if ((u(i) & 0xC0) != 0x80) return 0;
    c = (c << 6) | (u(i) & 0x3F);
  }
  if (c < minimo || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) return 0;
  return lunghezza;
}

void aggiungi_utf8(QByteArray& out, char32_t c) {
  if (c < 0x80) {
    out += static_cast<char>(c);
  } else if (c < 0x800) {
    out += static_cast<char>(0xC0 | (c >> 6));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    out += static_cast<char>(0xE0 | (c >> 12));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (c >> 18));
    out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  }
}

}  // namespace

QString nome_da_byte(QByteArrayView byte) {
  if (QUtf8StringView(byte.data(), byte.size()).isValidUtf8()) return QString::fromUtf8(byte);
  QString nome;
  nome.reserve(byte.size());
  while (!byte.empty()) {
    char32_t c = 0;
    const std::size_t n = carattere(byte, c);
    if (n == 0) {
      nome += QChar(static_cast<char16_t>(primo_byte_grezzo - 0x80 + static_cast<std::uint8_t>(byte[0])));
      byte = byte.sliced(1);
      continue;
    }
    nome += QString::fromUcs4(&c, 1);
    byte = byte.sliced(static_cast<qsizetype>(n));
  }
  return nome;
}

QByteArray byte_del_nome(const QString& nome) {
  QByteArray out;
  out.reserve(nome.size());
  for (qsizetype i = 0; i < nome.size(); ++i) {
    const char16_t u = nome[i].unicode();
    if (QChar::isHighSurrogate(u) && i + 1 < nome.size() && QChar::isLowSurrogate(nome[i + 1].unicode())) {
      aggiungi_utf8(out, QChar::surrogateToUcs4(u, nome[i + 1].unicode()));
      ++i;
    } else if (u >= primo_byte_grezzo && u <= primo_byte_grezzo + 0x7F) {
      out += static_cast<char>(u - primo_byte_grezzo + 0x80);
    } else if (QChar::isSurrogate(u)) {
      aggiungi_utf8(out, 0xFFFD);
    } else {
      aggiungi_utf8(out, u);
    }
  }
  return out;
}

}  // namespace quorvex
