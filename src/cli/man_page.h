// The manual page of quorvex-calc, built from the text that its --help prints, so that the two cannot
// tell different stories.
#pragma once

#include <string>
#include <string_view>

namespace quorvex {

// Returns the roff (man macros) page for the command `name`, section 1, from `help`: the text laid out by
// Qt's command-line parser ("Usage: ..." line, description paragraphs, "Options:" with one option per line
// and wrapped description lines indented below it). The NAME line is the description's text before its
// first ':'; each description paragraph becomes a paragraph of DESCRIPTION (lines indented by two spaces or
// more are kept as they are, for examples); each option becomes an entry of OPTIONS. `version` and `date`
// (YYYY-MM-DD) go into the page header. Text is escaped for roff; the degree sign becomes \(de.
std::string man_page(std::string_view name, std::string_view help, std::string_view version,
                     std::string_view date);

}  // namespace quorvex
