// The core time of the benchmark rooms, one "Calcola" after another on one thread, each on a fresh context
// with its report formatted and dropped: what one core can do at best, against which the rooms runner and
// quorvex-calc --rooms are measured.
#include <benchmark/benchmark.h>

#include <vector>

#include "cases.h"
#include "core/calculation/calcolo.h"
#include "core/calculation/stanze.h"
#include "core/chart/recording_canvas.h"
#include "core/report/output.h"
#include "rooms.h"

namespace {

constexpr std::size_t kStanze = 1000;

void BM_StanzeCore(benchmark::State& state) {
  std::vector<quorvex::Campi> campi;
  for (std::size_t i = 0; i < kStanze; ++i) campi.push_back(quorvex_bench::stanza(i));
  quorvex::DiscardSink scarta;
  for (auto _ : state) {
    for (const quorvex::Campi& c : campi) {
      quorvex::Output out(scarta);
      quorvex::Telaio telaio;
      quorvex::Calcolo calcolo(telaio, out);
      quorvex::RecordingCanvas canvas;
      calcolo.calcolaClick(c, 748, 761, quorvex_bench::kSeparatori, canvas);
      benchmark::DoNotOptimize(calcolo.EP_BC);
    }
  }
  state.counters["us_per_room"] =
      benchmark::Counter(static_cast<double>(state.iterations() * kStanze),
                         benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_StanzeCore)->Unit(benchmark::kMillisecond);

// The same rooms through the rooms runner on one thread: its own share (threads, records) on top of the core.
void BM_StanzeRunner(benchmark::State& state) {
  std::vector<quorvex::Campi> campi;
  for (std::size_t i = 0; i < kStanze; ++i) campi.push_back(quorvex_bench::stanza(i));
  const quorvex::Progetto base;
  std::vector<quorvex::LavoroStanza> lavori;
  for (const quorvex::Campi& c : campi) lavori.push_back({&c, &base});
  quorvex::OpzioniStanze opzioni;
  opzioni.separatori = quorvex_bench::kSeparatori;
  for (auto _ : state) {
    const auto esiti = quorvex::calcola_stanze(lavori, opzioni);
    benchmark::DoNotOptimize(esiti.data());
  }
}
BENCHMARK(BM_StanzeRunner)->Unit(benchmark::kMillisecond);

}  // namespace
