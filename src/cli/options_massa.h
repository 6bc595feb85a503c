// The options of a room's thermal mass in a year: --massa, --sup-pavimento, --ua-finestre, --ricambi,
// --volume, --sup-interne.
#pragma once

#include <QString>
#include <optional>

#include "cli/options.h"

namespace quorvex::cli {

// Reads the mass options' texts of `a` into a.massa_stanza (none without --massa). Each number is read with
// the regional decimal symbol and no grouping. Returns the usage error when one is wrong: a value that is
// no number or out of its range, an unknown class, --sup-pavimento missing, an option of the mass without
// --massa, --ricambi without --volume or the other way round.
std::optional<QString> leggi_opzioni_massa(Argomenti& a);

}  // namespace quorvex::cli
