// The text of quorvex-calc's tables (rooms, rooms' years): columns laid out in characters, not bytes, so
// that names with accents keep the columns straight.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace quorvex::cli {

// Characters of a UTF-8 text: its bytes that do not continue a character.
std::size_t caratteri(std::string_view t);

// Appends `t` padded on the right to `larghezza` characters (not bytes); a control character (a line break
// in a quoted name) becomes a space, so that each room keeps to its line.
void pad_right(std::string& s, std::string_view t, std::size_t larghezza);

// Appends `testo` right-aligned in `larghezza` characters.
void pad_left(std::string& s, std::string_view testo, std::size_t larghezza);

}  // namespace quorvex::cli
