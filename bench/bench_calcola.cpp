// The core's share of one "Calcola": the whole sequence from the seven field texts to the results table, with
// the drawing recorded and the report kept in memory. Sink and recording keep their capacity between
// iterations, so the figure is the calculation, its report forms and its drawing operations.
//
// Each case states its pass count (one per pass of a summer supply search) and the report's size. The time
// per pass of the two many-pass cases shows whether the search scales linearly: then us_per_pass stays
// flat from one to the other while the pass count more than triples.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <string>

#include "cases.h"
#include "core/calculation/sequenza.h"
#include "core/chart/frame.h"
#include "core/chart/recording_canvas.h"
#include "core/report/fp_fault.h"
#include "core/report/output.h"
#include "paint/client_area.h"

namespace {

using quorvex_bench::Caso;

void BM_Calcola(benchmark::State& state, const Caso& caso) {
  const quorvex::Campi campi = caso.campi();
  quorvex::Telaio telaio;
  quorvex::StringSink sink;
  quorvex::Output out(sink);
  quorvex::RecordingCanvas canvas;
  const quorvex::Progetto base;
  quorvex::Stadi fatto;
  const auto inizio = std::chrono::steady_clock::now();
  for (auto _ : state) {
    sink.text.clear();
    canvas.clear();
    quorvex::esegui_sequenza(campi, quorvex_bench::kSeparatori, base, 748, 761, {telaio, out, canvas}, fatto,
                             quorvex::tabella_risultati);
    benchmark::DoNotOptimize(sink.text.data());
    benchmark::DoNotOptimize(canvas.ops().data());
  }
  const std::chrono::duration<double, std::micro> tempo = std::chrono::steady_clock::now() - inizio;

  const double n = static_cast<double>(quorvex_bench::passate(sink.text));
  state.counters["passes"] = n;
  state.counters["report_bytes"] = static_cast<double>(sink.text.size());
  state.counters["ops"] = static_cast<double>(canvas.ops().size());
  state.counters["us_per_pass"] = tempo.count() / static_cast<double>(state.iterations()) / n;
}
BENCHMARK_CAPTURE(BM_Calcola, estivo, quorvex_bench::kEstivo)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_Calcola, invernale, quorvex_bench::kInvernale)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_Calcola, intermedio, quorvex_bench::kIntermedio)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_Calcola, molte_passate, quorvex_bench::kMoltePassate)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_Calcola, moltissime_passate, quorvex_bench::kMoltissimePassate)
    ->Unit(benchmark::kMicrosecond);

// Single costs behind the lower bounds. The extended exponential, logarithm and arc tangent with arguments
// like those of the moist-air functions and the balance (a saturation pressure's exponent, a vapour pressure,
// a process-line slope). Each call depends on the previous one, so the figure is the latency of one call.
void BM_Expl(benchmark::State& state) {
  const long double x0 = 6.4147L + 17.438L * 26.0L / (239.78L + 26.0L);
  long double x = x0;
  for (auto _ : state) {
    const long double y = expl(x);
    benchmark::DoNotOptimize(y);
    x = x0 + (y - y);  // depends on y without changing the argument
  }
}
BENCHMARK(BM_Expl);

void BM_Logl(benchmark::State& state) {
  const long double x0 = 1681.48L;
  long double x = x0;
  for (auto _ : state) {
    const long double y = logl(x);
    benchmark::DoNotOptimize(y);
    x = x0 + (y - y);
  }
}
BENCHMARK(BM_Logl);

void BM_Atanl(benchmark::State& state) {
  const long double x0 = 2571.64L;
  long double x = x0;
  for (auto _ : state) {
    const long double y = atanl(x);
    benchmark::DoNotOptimize(y);
    x = x0 + (y - y);
  }
}
BENCHMARK(BM_Atanl);

// A floating-point flag test that finds no fault, as the report lines, the drawing operations and the passes
// of the searches make it, and a clearing of the flags.
void BM_FpCheck(benchmark::State& state) {
  quorvex::fp_clear();
  for (auto _ : state) quorvex::fp_check();
}
BENCHMARK(BM_FpCheck);

void BM_FpClear(benchmark::State& state) {
  for (auto _ : state) quorvex::fp_clear();
}
BENCHMARK(BM_FpClear);

// A report label copied into a line that has room, per character: the cost of the report's text that is
// not a number.
void BM_AppendLabel(benchmark::State& state) {
  const std::string_view label = "carico termico ambientale totale  [kW]:             ";
  std::string line;
  line.reserve(256);
  for (auto _ : state) {
    line.clear();
    line += label;
    benchmark::DoNotOptimize(line.data());
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * label.size()));
}
BENCHMARK(BM_AppendLabel);

}  // namespace
