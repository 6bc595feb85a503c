// The calculation window's client area as every device shows it (the window, its pictures, the listing of
// its drawing operations): the chart grid in the frame of the client size, the window's paint, and the
// results table that a "Calcola" writes at the right of the band below the chart. It draws through the
// core's canvas only and needs no Qt, so it is a header: a program that lists the drawing as text uses it
// without linking the painting library.
#pragma once

#include <cstdint>
#include <string_view>
#include <tuple>

#include "core/calculation/sequenza.h"
#include "core/chart/canvas.h"
#include "core/chart/frame.h"
#include "core/chart/grid.h"
#include "core/report/number_forms.h"

namespace quorvex {

// Where the results table stands in the client area, whatever its size [px]: each row's label from x
// tabella_x_etichette and its value from x tabella_x_valori, the rows' tops from y tabella_y_prima_riga one
// every tabella_passo_righe. The window keeps that part of the band free of controls.
inline constexpr int tabella_x_etichette = 470;
inline constexpr int tabella_x_valori = 610;
inline constexpr int tabella_y_prima_riga = 580;
inline constexpr int tabella_passo_righe = 25;
inline constexpr int tabella_righe = std::tuple_size_v<RigheRisultati>;

// The paint of the calculation window: the frame from the client size W x H [px], then the whole grid on
// `canvas` at the atmospheric pressure p_atm [Pa], its humidity-ratio labels with `decimal_separator`. A
// client area 200 px high or less has no chart: the frame is still set, nothing is drawn. Never throws for
// any size.
inline void FormPaint(Telaio& g, Canvas& canvas, int W, int H, std::string_view decimal_separator,
                      double p_atm) {
  imposta_graf(g, W, H);
  disegna_griglia(g, canvas, decimal_separator, p_atm);
}

// The results table of the window (a MostraRisultati): each row's label, then its value as a whole number
// (arrotonda: the nearest, a half to the even neighbour), on `canvas`. A value beyond the 64-bit range
// raises the invalid-operation flag, which a fault-checking canvas finds before the value is drawn.
inline void tabella_risultati(const RigheRisultati& righe, Canvas& canvas) {
  int y = tabella_y_prima_riga;  // 580, 605 ... 730
  for (const RigaRisultato& riga : righe) {
    canvas.text_out(tabella_x_etichette, y, riga.etichetta);
    const std::int64_t valore = arrotonda(riga.valore);
    canvas.text_out(tabella_x_valori, y, forma_intera(valore));
    y += tabella_passo_righe;
  }
}

}  // namespace quorvex
