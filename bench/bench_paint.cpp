// The core's share of one paint: the whole grid computed and recorded, as every repaint of the window does.
// The recording keeps its capacity between iterations, so the figure is the grid's arithmetic and the
// operations, not the allocator.
#include <benchmark/benchmark.h>

#include <string>

#include "core/chart/grid.h"
#include "core/chart/recording_canvas.h"

namespace {

void BM_FormPaint(benchmark::State& state) {
  const int W = static_cast<int>(state.range(0));
  const int H = static_cast<int>(state.range(1));
  quorvex::Telaio g;
  quorvex::RecordingCanvas canvas;
  for (auto _ : state) {
    canvas.clear();
    quorvex::FormPaint(g, canvas, W, H, ",");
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
  quorvex::FormPaint(g, canvas, 748, 761, ",");
  std::string out;
  for (auto _ : state) {
    out.clear();
    int escapement = 0;
    canvas.append_text(out, escapement);
    benchmark::DoNotOptimize(out.data());
  }
}
BENCHMARK(BM_PaintListing)->Unit(benchmark::kMicrosecond);

}  // namespace
