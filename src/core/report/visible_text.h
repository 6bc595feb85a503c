// A text as a message may show it: what a user typed or a file held, with every control character written
// as an escape, so that a message stays on its line and shows what is there.
#pragma once

#include <string>
#include <string_view>

namespace quorvex {

// `text` with \t, \n, \r, \\ kept visible as those two-character escapes and every other byte below 0x20,
// and 0x7F, as \xNN. Other bytes (UTF-8 included) pass unchanged.
std::string visible_text(std::string_view text);

}  // namespace quorvex
