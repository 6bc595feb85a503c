// The apertures field of a room: the text that lists its solar apertures, read into surfaces and areas.
//
// The text is a list of items separated by spaces, each ORIENTATION[/TILT]=AREA:
// - ORIENTATION is a compass point in Italian or English letters, in any case (N NE E SE S SO SW O W NO NW),
//   or the bearing of the outward normal in degrees, clockwise from north, 0 ... 360;
// - TILT is the angle from horizontal in degrees, 0 ... 180 (90 when left out: a facade; 0 a roof light);
// - AREA is the effective collecting area [m2], 0 ... 10000.
// Every number is read with the regional decimal symbol, never with grouping: the space separates items, and
// "S=1,5" under a decimal "." is an error rather than 15.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/report/conversions.h"
#include "core/year/sole.h"

namespace quorvex {

// The apertures of `testo`, in the order written; an empty text (or only spaces) is no aperture. On a bad
// item: nullopt, and *errore (when given) says what is wrong, naming the item:
//   aperture: "S2" is not ORIENTATION[/TILT]=AREA
//   aperture: unknown orientation "XY" in "XY=2"
//   aperture: bearing 400 in "400=2" is outside 0 ... 360
//   aperture: tilt "x" in "S/x=2" is not a number
//   aperture: tilt 200 in "S/200=2" is outside 0 ... 180
//   aperture: area "1,5" in "S=1,5" is not a number
//   aperture: negative area in "S=-1"
//   aperture: area 1e5 in "S=1e5" is above 10000 m2
// Numbers are quoted as written. Never throws for a bad text.
std::optional<std::vector<Apertura>> leggi_aperture(std::string_view testo, const Separators& separatori,
                                                    std::string* errore);

}  // namespace quorvex
