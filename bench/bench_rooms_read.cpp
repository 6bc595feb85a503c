// Reading a rooms file in a running process: a million of the benchmark rooms (37 MB), on one thread, from
// the file's bytes to the rooms (the text decoding, the CSV grammar, the columns and the cells' marks).
#include <benchmark/benchmark.h>

#include <QByteArray>
#include <QString>
#include <string>

#include "files/rooms_csv.h"
#include "rooms.h"

namespace {

void BM_LeggiStanze(benchmark::State& state) {
  const auto n = static_cast<std::size_t>(state.range(0));
  std::string testo = quorvex_bench::intestazione_csv;
  for (std::size_t i = 0; i < n; ++i) testo += quorvex_bench::riga_csv(i);
  const QByteArray file = QByteArray::fromStdString(testo);
  for (auto _ : state) {
    QString errore;
    auto stanze = quorvex::stanze_da_csv(file, quorvex::Campi{}, &errore);
    if (!stanze || stanze->size() != n) state.SkipWithError("the rooms do not read");
    benchmark::DoNotOptimize(stanze);
    // Freeing the rooms is not part of the reading.
    state.PauseTiming();
    stanze.reset();
    state.ResumeTiming();
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * file.size());
}
BENCHMARK(BM_LeggiStanze)->Arg(1'000'000)->Unit(benchmark::kMillisecond);

}  // namespace
