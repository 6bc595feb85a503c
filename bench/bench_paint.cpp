// The core's share of one paint: the whole grid computed and recorded, as every repaint of the window does.
// The recording keeps its capacity between iterations, so the figure is the grid's arithmetic and the
// operations, not the allocator. Beside it the single costs of its bound: one recorded operation and one
// window position rounded from its extended value.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "core/chart/frame.h"
#include "core/chart/recording_canvas.h"
#include "core/moist_air/moist_air.h"
#include "paint/client_area.h"

namespace {

void BM_FormPaint(benchmark::State& state) {
  const int W = static_cast<int>(state.range(0));
  const int H = static_cast<int>(state.range(1));
  quorvex::Telaio g;
  quorvex::RecordingCanvas canvas;
  for (auto _ : state) {
    canvas.clear();
    quorvex::FormPaint(g, canvas, W, H, ",", quorvex::p_atm_standard);
    benchmark::DoNotOptimize(canvas.ops().data());
  }
  state.counters["ops"] = static_cast<double>(canvas.ops().size());
}
// The design size (the goal: well under 300 µs) and a 4K client area.
BENCHMARK(BM_FormPaint)->Args({748, 761})->Args({3840, 2160})->Unit(benchmark::kMicrosecond);

// The --ops listing of one paint.
void BM_PaintListing(benchmark::State& state) {
  quorvex::Telaio g;
  quorvex::RecordingCanvas canvas;
  quorvex::FormPaint(g, canvas, 748, 761, ",", quorvex::p_atm_standard);
  std::string out;
  for (auto _ : state) {
    out.clear();
    int escapement = 0;
    canvas.append_text(out, escapement);
    benchmark::DoNotOptimize(out.data());
  }
}
BENCHMARK(BM_PaintListing)->Unit(benchmark::kMicrosecond);

// One operation recorded, as a paint of some four thousand records them (the recording cleared, capacity
// kept, every 4096 operations).
void BM_RecordOp(benchmark::State& state) {
  quorvex::RecordingCanvas canvas;
  int k = 0;
  for (auto _ : state) {
    if ((++k & 4095) == 0) canvas.clear();
    canvas.line_to(k & 1023, 500 - (k & 255));
  }
  benchmark::DoNotOptimize(canvas.ops().data());
}
BENCHMARK(BM_RecordOp);

// One window coordinate rounded from its extended value, over positions like those of a chart.
void BM_ArrotondaPx(benchmark::State& state) {
  std::vector<long double> v(1024);
  for (std::size_t i = 0; i < v.size(); ++i) v[i] = 37.4L + 0.731L * static_cast<long double>(i);
  std::size_t i = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(quorvex::arrotonda_px(v[i]));
    i = (i + 1) & 1023;
  }
}
BENCHMARK(BM_ArrotondaPx);

}  // namespace
