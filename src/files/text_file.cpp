#include "files/text_file.h"

#include <array>

namespace quorvex {

namespace {

// Windows-1252 is Latin-1 but for 0x80 ... 0x9F, where Latin-1 has the C1 controls and Windows-1252 the
// euro sign, typographic quotes and dashes and a few letters. Its five unassigned bytes (0x81, 0x8D, 0x8F,
// 0x90, 0x9D) keep their Latin-1 code points, as Windows itself converts them. A table of its own rather
// than Qt's named codecs, which a Qt built without ICU does not have.
constexpr std::array<char16_t, 32> da_0x80{
    u'\u20AC', u'\u0081', u'\u201A', u'\u0192', u'\u201E', u'\u2026', u'\u2020', u'\u2021',
    u'\u02C6', u'\u2030', u'\u0160', u'\u2039', u'\u0152', u'\u008D', u'\u017D', u'\u008F',
    u'\u0090', u'\u2018', u'\u2019', u'\u201C', u'\u201D', u'\u2022', u'\u2013', u'\u2014',
    u'\u02DC', u'\u2122', u'\u0161', u'\u203A', u'\u0153', u'\u009D', u'\u017E', u'\u0178',
};

QByteArray da_windows_1252(const QByteArray& bytes) {
  QString testo = QString::fromLatin1(bytes);
  for (QChar& c : testo) {
    if (c.unicode() >= 0x80 && c.unicode() < 0xA0) c = QChar(da_0x80[c.unicode() - 0x80]);
  }
  return testo.toUtf8();
}

// The length of the character that starts with `c`: 1 for ASCII and for a byte no character starts with.
std::size_t lunghezza_da(unsigned char c) {
  if ((c & 0xE0) == 0xC0) return 2;
  if ((c & 0xF0) == 0xE0) return 3;
  if ((c & 0xF8) == 0xF0) return 4;
  return 1;
}

bool di_controllo(char32_t c) {
  return c < 0x20 || (c >= 0x7F && c < 0xA0);
}

}  // namespace

QString encoding_refusal(std::string_view start) {
  // The longer marks first: UTF-32 little-endian starts as UTF-16 little-endian does.
  struct Segno {
    std::string_view byte;
    const char* nome;
  };
  static constexpr Segno segni[] = {
      {std::string_view("\xFF\xFE\0\0", 4), "UTF-32 little-endian"},
      {std::string_view("\0\0\xFE\xFF", 4), "UTF-32 big-endian"},
      {std::string_view("\xFF\xFE", 2), "UTF-16 little-endian"},
      {std::string_view("\xFE\xFF", 2), "UTF-16 big-endian"},
  };
  for (const Segno& s : segni) {
    if (start.starts_with(s.byte)) {
      return QStringLiteral(
                 "the text is %1 (it starts with that byte-order mark), which is not read: save it as UTF-8")
          .arg(QLatin1String(s.nome));
    }
  }
  return {};
}

void Utf8Check::add(std::string_view piece) {
  if (!valid_ || piece.empty()) return;
  std::string unito;
  if (!resto_.empty()) {
    unito = resto_;
    unito += piece;
    piece = unito;
  }
  // What a character cut at the end leaves for the next piece: from its first byte, when the bytes after it
  // are fewer than it needs.
  std::size_t intero = piece.size();
  for (std::size_t k = 1; k <= 4 && k <= piece.size(); ++k) {
    const auto c = static_cast<unsigned char>(piece[piece.size() - k]);
    if ((c & 0xC0) == 0x80) continue;
    if (lunghezza_da(c) > k) intero = piece.size() - k;
    break;
  }
  valid_ = QByteArrayView(piece.data(), static_cast<qsizetype>(intero)).isValidUtf8();
  resto_.assign(piece.substr(intero));
}

std::string windows_1252_to_utf8(std::string_view bytes) {
  return da_windows_1252(QByteArray(bytes.data(), static_cast<qsizetype>(bytes.size()))).toStdString();
}

std::optional<QByteArray> utf8_text(QByteArray bytes, QString* error) {
  if (const QString rifiuto = encoding_refusal(std::string_view(bytes.constData(), bytes.size()));
      !rifiuto.isEmpty()) {
    *error = rifiuto;
    return std::nullopt;
  }
  // A file that starts with the UTF-8 mark but is no UTF-8 after it is still read as Windows-1252, without
  // the mark's three bytes as characters.
  if (bytes.startsWith("\xEF\xBB\xBF")) bytes.remove(0, 3);
  if (bytes.isValidUtf8()) return bytes;
  return da_windows_1252(bytes);
}

QString escape_controls(const QString& text) {
  QString s;
  s.reserve(text.size());
  for (const QChar c : text) {
    const char16_t u = c.unicode();
    if (u >= 0xDC80 && u <= 0xDCFF) {
      // A byte of a file's name that is no UTF-8 (file_names.h), shown as the byte it is.
      s += QStringLiteral("\\x%1").arg(static_cast<int>(u - 0xDC00), 2, 16, QLatin1Char('0'));
    } else if (!di_controllo(u)) {
      s += c;
    } else if (u == u'\t') {
      s += QLatin1String("\\t");
    } else if (u == u'\n') {
      s += QLatin1String("\\n");
    } else if (u == u'\r') {
      s += QLatin1String("\\r");
    } else if (u < 0x80) {
      s += QStringLiteral("\\x%1").arg(static_cast<int>(u), 2, 16, QLatin1Char('0'));
    } else {
      s += QStringLiteral("\\u%1").arg(static_cast<int>(u), 4, 16, QLatin1Char('0'));
    }
  }
  return s;
}

QString escape_controls(std::string_view text) {
  return escape_controls(QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())));
}

}  // namespace quorvex
