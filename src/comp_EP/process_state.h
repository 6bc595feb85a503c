// What outlives a calculation window: the console channel on standard output, the chart frame shared by the
// paint and the calculation, the calculation context whose process-wide variables carry over from window to
// window, the design file in use, and the files the command line asked the next window to open. Made once at
// start-up (quorvex's main) and handed to the windows; nothing else holds it.
#pragma once

#include <QString>

#include "core/calculation/calcolo.h"
#include "core/chart/frame.h"
#include "core/report/output.h"
#include "files/standard_descriptors.h"

namespace quorvex {

struct ProcessState {
  ProcessState() = default;
  ProcessState(const ProcessState&) = delete;  // the context refers to the frame and the channel
  ProcessState& operator=(const ProcessState&) = delete;

  StandardOutputSink stdout_sink;
  Output output{stdout_sink};
  Telaio telaio;
  Calcolo calcolo{telaio, output};
  // The file of the basis in use: like the calculation context, it outlives the window.
  QString file_progetto_in_uso;
  // Files named on the command line, opened by the next calculation window and then forgotten: a design
  // basis file and a one-room file (either may be empty). The start-up has checked that they read.
  QString progetto_all_avvio;
  QString dati_all_avvio;
};

}  // namespace quorvex
