// The core time of the benchmark rooms, one "Calcola" after another on one thread, each on a fresh context:
// what one core can do at best, against which the rooms runner and quorvex-calc --rooms are measured. The
// report of a room nobody reads goes to the discarding sink, which formats nothing; the same rooms with the
// report formatted and dropped show what that saves.
#include <benchmark/benchmark.h>

#include <vector>

#include "cases.h"
#include "core/calculation/corsa.h"
#include "core/calculation/sequenza.h"
#include "core/chart/recording_canvas.h"
#include "core/report/output.h"
#include "core/runner/ordered_runner.h"
#include "paint/client_area.h"
#include "rooms.h"

namespace {

constexpr std::size_t kStanze = 1000;

// A sink that takes every byte and keeps none: the channel formats for it, as for a file, and the bytes
// are dropped.
class FormatAndDropSink : public quorvex::OutputSink {
 public:
  int write(std::string_view bytes) override {
    benchmark::DoNotOptimize(bytes.data());
    return 0;
  }
};

template <class Sink>
void stanze_core(benchmark::State& state) {
  std::vector<quorvex::Campi> campi;
  for (std::size_t i = 0; i < kStanze; ++i) campi.push_back(quorvex_bench::stanza(i));
  Sink sink;
  const quorvex::Progetto base;
  for (auto _ : state) {
    for (const quorvex::Campi& c : campi) {
      quorvex::Output out(sink);
      quorvex::Telaio telaio;
      quorvex::RecordingCanvas canvas;
      quorvex::Stadi fatto;
      quorvex::esegui_sequenza(c, quorvex_bench::kSeparatori, base, 748, 761, {telaio, out, canvas}, fatto,
                               quorvex::tabella_risultati);
      benchmark::DoNotOptimize(fatto.risultati->EP_BC);
    }
  }
  state.counters["rooms_per_s"] =
      benchmark::Counter(static_cast<double>(state.iterations() * kStanze), benchmark::Counter::kIsRate);
  state.counters["us_per_room"] =
      benchmark::Counter(static_cast<double>(state.iterations() * kStanze),
                         benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

// The report not formatted at all (the discarding sink) ...
void BM_StanzeCore(benchmark::State& state) {
  stanze_core<quorvex::DiscardSink>(state);
}
BENCHMARK(BM_StanzeCore)->Unit(benchmark::kMillisecond);

// ... and formatted, then dropped: the difference is what the discarding sink saves.
void BM_StanzeCoreFormatted(benchmark::State& state) {
  stanze_core<FormatAndDropSink>(state);
}
BENCHMARK(BM_StanzeCoreFormatted)->Unit(benchmark::kMillisecond);

// The same rooms through the ordered runner on 1, 8 and 15 threads, each a finished-run record: its own share
// (threads, records, order) on top of the core, and how it scales (wall-clock time).
void BM_StanzeRunner(benchmark::State& state) {
  const int jobs = static_cast<int>(state.range(0));
  std::vector<quorvex::RichiestaCorsa> richieste;
  for (std::size_t i = 0; i < kStanze; ++i) {
    quorvex::RichiestaCorsa r;
    r.campi = quorvex_bench::stanza(i);
    r.separatori = quorvex_bench::kSeparatori;
    richieste.push_back(r);
  }
  for (auto _ : state) {
    std::size_t prossima = 0;
    double somma = 0;
    quorvex::run_in_order<std::size_t, double>(
        jobs, 4 * static_cast<std::size_t>(jobs),
        [&](std::size_t& i) {
          if (prossima == richieste.size()) return false;
          i = prossima++;
          return true;
        },
        [&](std::size_t i) {
          quorvex::DiscardSink scarta;
          quorvex::Telaio telaio;
          const quorvex::Corsa c = quorvex::esegui_corsa(richieste[i], scarta, false, telaio);
          return c.conclusa ? c.risultati().EP_BC : 0.0;
        },
        [&](double v) { somma += v; });
    benchmark::DoNotOptimize(somma);
  }
  state.counters["rooms_per_s"] =
      benchmark::Counter(static_cast<double>(state.iterations() * kStanze), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_StanzeRunner)->Arg(1)->Arg(8)->Arg(15)->UseRealTime()->Unit(benchmark::kMillisecond);

}  // namespace
