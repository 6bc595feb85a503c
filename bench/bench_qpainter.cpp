// One full picture of the client area on a QImage: the grid through the QPainter canvas, as the window and
// the PNG export paint it.
#include <benchmark/benchmark.h>

#include <QGuiApplication>
#include <QImage>
#include <QPainter>

#include "core/chart/recording_canvas.h"
#include "core/moist_air/moist_air.h"
#include "paint/picture.h"

namespace {

// Painting onto one reused image: the cost of a repaint.
void BM_PaintImage(benchmark::State& state) {
  const int W = static_cast<int>(state.range(0));
  const int H = static_cast<int>(state.range(1));
  quorvex::Telaio g;
  const quorvex::RecordingCanvas kept;
  QImage image(W, H, QImage::Format_RGB32);
  for (auto _ : state) {
    image.fill(Qt::white);
    QPainter painter(&image);
    quorvex::paint_client_area(painter, g, W, H, ",", quorvex::p_atm_standard, kept);
    painter.end();
    benchmark::DoNotOptimize(image.constBits());
  }
}
BENCHMARK(BM_PaintImage)->Args({748, 761})->Args({3840, 2160})->Unit(benchmark::kMillisecond);

// A new image each time, as the PNG export makes it.
void BM_RenderClientArea(benchmark::State& state) {
  quorvex::Telaio g;
  const quorvex::RecordingCanvas kept;
  for (auto _ : state) {
    QImage image = quorvex::render_client_area(g, 748, 761, ",", quorvex::p_atm_standard, kept);
    benchmark::DoNotOptimize(image.constBits());
  }
}
BENCHMARK(BM_RenderClientArea)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QGuiApplication app(argc, argv);
  ::benchmark::Initialize(&argc, argv);
  ::benchmark::RunSpecifiedBenchmarks();
  ::benchmark::Shutdown();
  return 0;
}
