// A finished run of one "Calcola", whatever asked for it: the window's button, quorvex-calc, a room of a
// rooms file. One record says what was asked (fields, symbols, basis, client size), what the run drew and
// reported, and how it ended; every consumer (the window, the result files, the pictures, the calculation
// sheet) reads this record, and one function makes it.
#pragma once

#include <optional>
#include <string>

#include "core/calculation/campi.h"
#include "core/calculation/progetto.h"
#include "core/calculation/sequenza.h"
#include "core/chart/frame.h"
#include "core/chart/recording_canvas.h"
#include "core/report/calc_error.h"
#include "core/report/conversions.h"
#include "core/report/output.h"

namespace quorvex {

// What a run is asked to do.
struct RichiestaCorsa {
  Campi campi;            // the seven fields as typed
  Separators separatori;  // the regional symbols: the fields are read and the sheet's numbers shown with them
  Progetto base;          // the design basis
  int W = 748;            // [px] the client area the chart is mapped in
  int H = 761;
  // Each field's own symbols, when they differ from field to field (a rooms file's cells).
  std::optional<SeparatoriCampi> separatori_campi;
  // The states' relative humidities, dew points and wet bulbs in the records of a run that ends: the result
  // files and the sheet show them; a table of rooms does not, and they cost more than the run itself.
  bool umidita_degli_stati = true;
  // The drawing kept in the record: the window, the pictures and the sheet show it; a table of rooms does
  // not, and a run that keeps none draws on a canvas that drops it.
  bool disegno = true;
  // How the run shows its results: the window's table, which the shell lays out. A run that keeps no
  // drawing still shows them, on the canvas that drops them, where a value the table cannot hold stops it
  // as it stops a run that draws. None: not shown, and no such stop.
  MostraRisultati mostra = nullptr;
};

struct Corsa {
  RichiestaCorsa richiesta;
  RecordingCanvas disegno;  // what the run drew, up to its end or its stop (empty unless asked for)
  std::string rapporto;     // its report, when it was kept
  bool conclusa = false;    // the run ended normally
  std::string messaggio;    // otherwise the stop's message
  int campo = -1;           // and, for a refused field, its index (campi_descritti), else -1,
  ErroreCampo::Motivo motivo = ErroreCampo::Motivo::non_numero;  // why the field was refused
  std::string valore_campo;  // the refused value as the message shows it (a negative one)
  Stadi stadi;               // the stages' values as far as it came; the records of the current condition
                             // and of the design cases, with the states' humidities when it ended
                             // and they were asked for

  // The values of a run that ended.
  const Ingressi& ingressi() const { return *stadi.ingressi; }
  const Dimensionamento& dimensionamento() const { return *stadi.dimensionamento; }
  const Risultati& risultati() const { return *stadi.risultati; }
};

// Runs one "Calcola" as asked, in the frame `telaio`, its report to `destinazione` (a copy kept in
// `rapporto` when `conserva_rapporto`). A stop (a field that is no number, a floating-point fault, a failed
// report write, any other error of the run) is recorded, not thrown.
Corsa esegui_corsa(RichiestaCorsa richiesta, OutputSink& destinazione, bool conserva_rapporto,
                   Telaio& telaio);

}  // namespace quorvex
