// One "Calcola" for the core's tests: the report in memory, the drawing recorded, and what each stage
// computed kept for the test to read.
#pragma once

#include "core/calculation/sequenza.h"
#include "core/chart/recording_canvas.h"
#include "core/report/output.h"
#include "paint/client_area.h"

namespace quorvex {

struct Clic {
  explicit Clic(const Progetto& b = {}) : base(b) {}
  // Runs one click on the fields (throws as the click does; what the stages reached stays in `fatto`).
  void calcola(const Campi& campi, int W = 748, int H = 761, const Separators& separatori = {}) {
    esegui_sequenza(campi, separatori, base, W, H, Uscite{telaio, out, canvas}, fatto, tabella_risultati);
  }
  const Risultati& risultati() const { return *fatto.risultati; }
  const Dimensionamento& dimensionamento() const { return *fatto.dimensionamento; }

  StringSink sink;
  Output out{sink};
  Telaio telaio;
  RecordingCanvas canvas;
  Progetto base;
  Stadi fatto;
};

}  // namespace quorvex
