// Each thread takes the next room from a shared counter and writes only that room's outcome slot, so the
// threads share nothing else. The floating-point environment is per thread: each starts from the default one
// (round to nearest, extended precision for long double, no traps), as the program's main thread runs.
#include "core/calculation/stanze.h"

#include <algorithm>
#include <atomic>
#include <cfenv>
#include <exception>
#include <mutex>
#include <thread>

#include "core/report/output.h"

namespace quorvex {

std::vector<EsitoStanza> calcola_stanze(const std::vector<LavoroStanza>& lavori, const OpzioniStanze& opzioni,
                                        const ConsegnaStanza& consegna) {
  std::vector<EsitoStanza> esiti(lavori.size());
  std::atomic<std::size_t> prossima{0};
  std::mutex errore_mutex;
  std::exception_ptr errore_consegna;

  const auto lavoratore = [&] {
    std::fesetenv(FE_DFL_ENV);
    StringSink testo;
    DiscardSink scarta;
    // The channel and the recording keep only their buffers from one room to the next.
    Output out(opzioni.report ? static_cast<OutputSink&>(testo) : static_cast<OutputSink&>(scarta));
    RecordingCanvas disegno;
    for (;;) {
      const std::size_t i = prossima.fetch_add(1);
      if (i >= lavori.size()) break;
      testo.text.clear();
      disegno.clear();
      // A fresh context and frame for every room: what a room shows cannot depend on the room before it.
      Telaio telaio;
      Calcolo calcolo(telaio, out);
      calcolo.usa_progetto(*lavori[i].base);
      EsitoStanza& esito = esiti[i];
      try {
        calcolo.calcolaClick(*lavori[i].campi, opzioni.W, opzioni.H, opzioni.separatori, disegno);
        esito.ok = true;
        esito.risultati = risultati_di(calcolo);
      } catch (const std::exception& e) {
        esito.ok = false;
        esito.messaggio = e.what();
      }
      if (consegna) {
        try {
          consegna(i, esito, testo.text, disegno);
        } catch (...) {
          const std::lock_guard<std::mutex> lock(errore_mutex);
          if (!errore_consegna) errore_consegna = std::current_exception();
          prossima = lavori.size();  // no more rooms
        }
      }
    }
  };

  const std::size_t n = std::clamp<std::size_t>(static_cast<std::size_t>(std::max(opzioni.lavoratori, 1)), 1,
                                                std::max<std::size_t>(lavori.size(), 1));
  {
    std::vector<std::jthread> thread;
    thread.reserve(n);
    for (std::size_t k = 0; k < n; ++k) thread.emplace_back(lavoratore);
  }
  if (errore_consegna) std::rethrow_exception(errore_consegna);
  return esiti;
}

}  // namespace quorvex
