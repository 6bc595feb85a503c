/*
 * Lays out table text by appending to the caller's string, names padded by characters so that
 * accented ones stay aligned.
 */
#include "cli/table_text.h"

namespace quorvex::cli {

std::size_t char_count(std::string_view t) {
  std::size_t n = 0;
  // Continuation bytes are 10xxxxxx: "è" (C3 A8) counts 1.
  for (const char c : t) n += (static_cast<unsigned char>(c) & 0xC0) != 0x80;
  return n;
}

void pad_right(std::string& s, std::string_view t, std::size_t larghezza) {
  // Without the cast, where char is signed, accented letters' bytes would be negative and become
  // spaces.
  for (const char c : t) s += static_cast<unsigned char>(c) < 0x20 ? ' ' : c;
  const std::size_t n = char_count(t);
  // A longer text stays whole.
  if (n < larghezza) s.append(larghezza - n, ' ');
}

void pad_left(std::string& s, std::string_view testo, std::size_t larghezza) {
  if (testo.size() < larghezza) s.append(larghezza - testo.size(), ' ');
  s += testo;
}

std::string table_header(std::size_t name_width, const std::vector<TableColumn>& columns) {
  std::string s;
  pad_right(s, "nome", name_width);
  s += "  ";
  pad_right(s, "esito", 6);
  for (const TableColumn& c : columns) {
    s += "  ";
    s += c.title;
  }
  s += '\n';
  return s;
}

}  // namespace quorvex::cli
