// Many rooms in one process: each room is one "Calcola" on its own fresh context, frame, report channel and
// canvas, exactly as a single run of it would be, and the rooms run side by side on several threads. The
// outcomes come back in input order, the same for any number of threads.
#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <vector>

#include "core/calculation/calcolo.h"
#include "core/calculation/progetto.h"
#include "core/calculation/risultati.h"
#include "core/chart/recording_canvas.h"
#include "core/report/conversions.h"

namespace quorvex {

// What one room's "Calcola" came to.
struct EsitoStanza {
  bool ok = false;
  std::string messaggio;  // the stop message, when it did not end
  Risultati risultati;    // when it ended
};

// One room to run: its field texts and its design basis (both must outlive the run).
struct LavoroStanza {
  const Campi* campi = nullptr;
  const Progetto* base = nullptr;
};

struct OpzioniStanze {
  int W = 748;  // client size of the calculation window [px]
  int H = 761;
  Separators separatori;
  int lavoratori = 1;   // threads; at most one per room
  bool report = false;  // hand each room's report to the consumer (otherwise it is formatted and dropped)
};

// Called on the thread that ran room `i`, right after it, with its outcome, its report (empty unless asked)
// and its drawing. Several threads call it at once, each for another room.
using ConsegnaStanza = std::function<void(std::size_t i, const EsitoStanza& esito, const std::string& report,
                                          const RecordingCanvas& disegno)>;

// Runs every room; returns the outcomes in the order of `lavori`. An exception that the consumer throws is
// thrown again here, after every thread has stopped.
std::vector<EsitoStanza> calcola_stanze(const std::vector<LavoroStanza>& lavori, const OpzioniStanze& opzioni,
                                        const ConsegnaStanza& consegna = {});

}  // namespace quorvex
