// Reading a shipped weather file (1.7 MB, 8760 hours), as every year run does before its first hour: the
// whole file from disk, then the same bytes already in memory.
#include <benchmark/benchmark.h>

#include <QFile>
#include <QString>

#include "files/weather.h"

namespace {

const QString venezia = QStringLiteral(QUORVEX_EXAMPLES "/ITA_Venezia-Tessera.161050_IGDG.epw");

void BM_LeggiMeteo(benchmark::State& state) {
  for (auto _ : state) {
    QString errore;
    const auto anno = quorvex::leggi_meteo(venezia, &errore);
    if (!anno) state.SkipWithError(qPrintable(errore));
    benchmark::DoNotOptimize(anno);
  }
}
BENCHMARK(BM_LeggiMeteo)->Unit(benchmark::kMillisecond);

void BM_MeteoDaTesto(benchmark::State& state) {
  QFile f(venezia);
  if (!f.open(QIODevice::ReadOnly)) state.SkipWithError("the weather file cannot be opened");
  const QByteArray testo = f.readAll();
  for (auto _ : state) {
    QString errore;
    const auto anno = quorvex::meteo_da_testo(testo, venezia, &errore);
    if (!anno) state.SkipWithError(qPrintable(errore));
    benchmark::DoNotOptimize(anno);
  }
}
BENCHMARK(BM_MeteoDaTesto)->Unit(benchmark::kMillisecond);

}  // namespace
