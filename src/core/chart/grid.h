// The Mollier chart grid: frame, humidity-ratio scale, isotherms with the temperature scale, enthalpy lines
// with their rotated labels, relative-humidity curves from 10 % to 100 %.
#pragma once

#include <string_view>

#include "core/chart/canvas.h"
#include "core/chart/frame.h"

namespace quorvex {

// Draws the whole grid on `canvas` in the frame `g` as imposta_graf set it, its relative-humidity curves at
// the atmospheric pressure p_atm [Pa] (the basis's, p_atm_progetto). The humidity-ratio labels use
// `decimal_separator`. Leaves the frame's tracing scratch (x_curva) at the end of the last curve. A frame
// without height or width has no chart: nothing is drawn. Never throws for any frame imposta_graf gives.
void disegna_griglia(Telaio& g, Canvas& canvas, std::string_view decimal_separator, double p_atm);

}  // namespace quorvex
