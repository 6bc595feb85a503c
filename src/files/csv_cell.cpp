/*
 * Quotes a CSV cell only when its text needs it; the appending form reuses the same result, so
 * both write identical cells.
 */
#include "files/csv_cell.h"

namespace quorvex {

std::string csv_cell(std::string_view testo, char delimitatore) {
  // The empty test comes first because front() and back() are undefined on empty text.
  const bool virgolette =
      testo.find_first_of(std::string{delimitatore, '"', '\n', '\r'}) != std::string::npos ||
      (!testo.empty() &&
       (testo.front() == ' ' || testo.back() == ' ' || testo.front() == '\t' || testo.back() == '\t'));
  if (!virgolette) return std::string(testo);
  std::string s = "\"";
  for (char c : testo) {
    // Doubles an inner quote: a"b becomes "a""b".
    if (c == '"') s += '"';
    s += c;
  }
  s += '"';
  return s;
}

void append_csv_cell(QByteArray& s, std::string_view testo, char delimitatore) {
  const std::string c = csv_cell(testo, delimitatore);
  s.append(c.data(), static_cast<qsizetype>(c.size()));
}

}  // namespace quorvex
