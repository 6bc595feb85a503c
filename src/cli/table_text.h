// The text of quorvex-calc's tables (rooms, rooms' years): columns laid out in characters, not bytes, so
// that names with accents keep the columns straight.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace quorvex::cli {

// Characters of a UTF-8 text: its bytes that do not continue a character.
std::size_t char_count(std::string_view t);

// Appends `t` padded on the right to `larghezza` characters (not bytes); a control character (a line break
// in a quoted name) becomes a space, so that each room keeps to its line.
void pad_right(std::string& s, std::string_view t, std::size_t larghezza);

// Appends `testo` right-aligned in `larghezza` characters.
void pad_left(std::string& s, std::string_view testo, std::size_t larghezza);

// A column of a table after the names and the outcomes: its title, which sets its width, and the decimals
// of its numbers.
struct TableColumn {
  std::string_view title;
  int decimals;
};

// A table's header line: "nome" padded to `name_width` characters, "esito" to 6, then each column's title
// after two spaces, and a line end.
std::string table_header(std::size_t name_width, const std::vector<TableColumn>& columns);

}  // namespace quorvex::cli
