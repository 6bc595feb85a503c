// The Mollier chart grid: frame, humidity-ratio scale, isotherms with the temperature scale, enthalpy lines
// with their rotated labels, relative-humidity curves from 10 % to 100 %.
#pragma once

#include <string_view>

#include "core/chart/canvas.h"
#include "core/chart/frame.h"

namespace quorvex {

// The paint of the calculation window: recomputes the frame from the client size W x H [px] and draws the
// whole grid on `canvas`, its relative-humidity curves at the atmospheric pressure p_atm [Pa] (the basis's,
// p_atm_progetto). The humidity-ratio labels use `decimal_separator`. A client area 200 px high or less has
// no chart: the frame is still set, nothing is drawn. Never throws for any size.
void FormPaint(Telaio& g, Canvas& canvas, int W, int H, std::string_view decimal_separator, double p_atm);

}  // namespace quorvex
