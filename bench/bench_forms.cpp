// Per-call cost of the number forms and the input conversions. A report writes a few hundred reals, so the
// default real form should stay near a microsecond or less; the conversions run seven times per click.
#include <benchmark/benchmark.h>

#include <cfloat>
#include <string>
#include <vector>

#include "core/report/calc_error.h"
#include "core/report/conversions.h"
#include "core/report/number_forms.h"

namespace {

// Values like those of a report: flows, temperatures, humidity ratios, powers, and an extended result.
const std::vector<long double> kReportValues = {
    101325.0L, 1.0L / 3, 0.0079, -5.0, 26.0, 1e-7, 12345.678, 0.622L, -0.0, 2.5e-3,
};

void BM_FormaReale(benchmark::State& state) {
  std::size_t i = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(quorvex::forma_reale(kReportValues[i]));
    i = (i + 1) % kReportValues.size();
  }
}
BENCHMARK(BM_FormaReale);

// The same into a line that already has room: no allocation.
void BM_AppendFormaReale(benchmark::State& state) {
  std::string line;
  line.reserve(256);
  std::size_t i = 0;
  for (auto _ : state) {
    line.clear();
    quorvex::append_forma_reale(line, kReportValues[i]);
    benchmark::DoNotOptimize(line.data());
    i = (i + 1) % kReportValues.size();
  }
}
BENCHMARK(BM_AppendFormaReale);

// Extremes of the exponent range, where printf works with the longest numbers.
void BM_FormaRealeExtremes(benchmark::State& state) {
  const long double values[] = {LDBL_MAX, 0x1p-16445L, 1e-4000L, 1e4000L};
  std::size_t i = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(quorvex::forma_reale(values[i]));
    i = (i + 1) % 4;
  }
}
BENCHMARK(BM_FormaRealeExtremes);

void BM_FormaRealeGenerale(benchmark::State& state) {
  std::size_t i = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(quorvex::forma_reale_generale(0.01L * static_cast<long double>(i), ","));
    i = (i + 1) % 7;
  }
}
BENCHMARK(BM_FormaRealeGenerale);

const quorvex::Separators kComma{",", "."};

void BM_ConvertiReale(benchmark::State& state) {
  const std::string texts[] = {"30", "60", "0,5", "1.234,5", "-5", "2,5e-3"};
  std::size_t i = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(quorvex::converti_reale(texts[i], kComma));
    i = (i + 1) % std::size(texts);
  }
}
BENCHMARK(BM_ConvertiReale);

void BM_ConvertiIntero(benchmark::State& state) {
  const std::string texts[] = {"2", "150", "2,5", "$FF", "True"};
  std::size_t i = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(quorvex::converti_intero(texts[i], kComma));
    i = (i + 1) % std::size(texts);
  }
}
BENCHMARK(BM_ConvertiIntero);

// A field that is no number: every stage runs, then the error is thrown.
void BM_ConvertiInteroRejected(benchmark::State& state) {
  for (auto _ : state) {
    try {
      benchmark::DoNotOptimize(quorvex::converti_intero("Edit1", kComma));
    } catch (const quorvex::CalcError& error) {
      benchmark::DoNotOptimize(error.what());
    }
  }
}
BENCHMARK(BM_ConvertiInteroRejected);

}  // namespace
