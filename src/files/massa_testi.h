// The texts of a room's thermal mass for a year (the options --massa, --sup-pavimento, --ua-finestre,
// --ricambi, --volume, --sup-interne; the same columns of a rooms file; the same fields of the window), read
// into the mass the year takes.
#pragma once

#include <QLatin1String>
#include <QString>
#include <array>
#include <optional>
#include <string>

#include "core/report/conversions.h"
#include "core/year/massa.h"

namespace quorvex {

// Reads the six texts (massa, sup-pavimento, ua-finestre, ricambi, volume, sup-interne; a null text is not
// given), the k-th number with separatori[k] and no grouping: the room's mass into `massa`, none without a
// "massa" text. Returns the error when one is wrong, each name after `trattini` ("--" for options, "" for
// columns and fields): a value that is no number or out of its range, an unknown class, sup-pavimento
// missing, a text of the mass without massa, ricambi without volume or the other way round.
std::optional<QString> leggi_massa(const std::array<QString, 6>& testi,
                                   const std::array<Separators, 6>& separatori, QLatin1String trattini,
                                   std::optional<Massa>& massa);

// The same from a rooms file's cells (Campi::massa; an empty cell is not given), each number read with the
// decimal mark its cell holds.
std::optional<QString> leggi_celle_massa(const std::array<std::string, 6>& celle,
                                         std::optional<Massa>& massa);

// The same from the window's fields (an empty field is not given), read with the window's separators.
std::optional<QString> leggi_testi_massa(const std::array<std::string, 6>& testi,
                                         const Separators& separatori, std::optional<Massa>& massa);

}  // namespace quorvex
