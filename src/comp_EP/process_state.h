// What outlives a calculation window: standard output, where every click's report goes, the chart frame
// shared by the paint and the calculation, the design basis in use and its file, and the files the command
// line asked the next window to open. Made once at start-up (quorvex's main) and handed to the windows;
// nothing else holds it.
#pragma once

#include <QString>

#include "core/calculation/progetto.h"
#include "core/chart/frame.h"
#include "files/standard_descriptors.h"

namespace quorvex {

struct ProcessState {
  ProcessState() = default;
  ProcessState(const ProcessState&) = delete;  // one per process
  ProcessState& operator=(const ProcessState&) = delete;

  StandardOutputSink stdout_sink;
  Telaio telaio;
  // The design basis the clicks take (the built-in one until a file is loaded) and its file.
  Progetto progetto_in_uso;
  QString file_progetto_in_uso;
  // Files named on the command line, opened by the next calculation window and then forgotten: a design
  // basis file and a one-room file (either may be empty). The start-up has checked that they read.
  QString progetto_all_avvio;
  QString dati_all_avvio;
};

}  // namespace quorvex
