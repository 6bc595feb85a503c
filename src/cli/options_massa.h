// The options of a room's thermal mass in a year: --massa, --sup-pavimento, --ua-finestre, --ricambi,
// --volume, --sup-interne.
#pragma once

#include <QString>
#include <array>
#include <optional>
#include <string>

#include "cli/options.h"

namespace quorvex::cli {

// Reads the mass options' texts of `a` into a.massa_stanza (none without --massa). Each number is read with
// the regional decimal symbol and no grouping. Returns the usage error when one is wrong: a value that is
// no number or out of its range, an unknown class, --sup-pavimento missing, an option of the mass without
// --massa, --ricambi without --volume or the other way round.
std::optional<QString> leggi_opzioni_massa(Argomenti& a);

// The same from a rooms file's cells of the mass (Stanza::massa, colonne_massa's order; an empty cell is not
// given), each number read with the decimal mark its cell holds: the room's mass, none without a "massa"
// cell, or the error naming the column.
std::optional<QString> leggi_celle_massa(const std::array<std::string, 6>& celle,
                                         std::optional<Massa>& massa);

}  // namespace quorvex::cli
