// The year of hours: one hour's current condition alone, as the year runs it for every hour with the plant
// on (a copy of the design cases' context, the discarding sink, a canvas that drops everything), the whole
// year around it (the schedule, the solar gain of each hour, the sums and the peaks), and the year's lower
// bound: the design cases once, then the current conditions of its hours in a tight loop.
#include <benchmark/benchmark.h>

#include <QString>

#include "core/chart/canvas.h"
#include "core/chart/frame.h"
#include "core/report/output.h"
#include "ore.h"

namespace {

quorvex_bench::AnnoDiProva& anno() {
  static quorvex_bench::AnnoDiProva a;
  static const bool pronto = [] {
    QString errore;
    if (quorvex_bench::prepara_anno(a, &errore)) return true;
    qFatal("%s", qPrintable(errore));
  }();
  (void)pronto;
  return a;
}

// One iteration is one hour: the hours of the year with the plant on, one after the other, again and again.
void BM_Ora(benchmark::State& state) {
  const quorvex_bench::AnnoDiProva& a = anno();
  quorvex::Telaio telaio;
  quorvex::imposta_graf(telaio, a.richiesta.W, a.richiesta.H);
  quorvex::DiscardSink scarta;
  quorvex::Output out(scarta);
  quorvex::DiscardCanvas nessuno;
  const quorvex::Uscite uscite{telaio, out, nessuno};
  std::size_t k = 0;
  for (auto _ : state) {
    const quorvex::SintesiCondizione r =
        quorvex::ora_dell_anno(a.richiesta.base, a.dimensionamento, a.accese[k], uscite);
    benchmark::DoNotOptimize(r.EP_BC);
    if (++k == a.accese.size()) k = 0;
  }
  state.counters["hours_on"] = static_cast<double>(a.accese.size());
}
BENCHMARK(BM_Ora);

// The whole year with its report discarded; us_per_hour_on is the year's time over its hours with the plant
// on.
void BM_Anno(benchmark::State& state) {
  const quorvex_bench::AnnoDiProva& a = anno();
  quorvex::DiscardSink scarta;
  quorvex::Output out(scarta);
  for (auto _ : state) {
    const quorvex::RisultatoAnno r = quorvex::esegui_anno(a.richiesta, out);
    benchmark::DoNotOptimize(r.anno.EP_kWh);
  }
  state.counters["us_per_hour_on"] =
      benchmark::Counter(static_cast<double>(state.iterations() * a.accese.size()),
                         benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
  state.counters["hours_on"] = static_cast<double>(a.accese.size());
}
BENCHMARK(BM_Anno)->Unit(benchmark::kMillisecond);

// The lower bound of the year: the design cases once, then each hour that the year runs, as it runs it, its
// outdoor condition and solar gain computed beforehand.
void BM_AnnoLimite(benchmark::State& state) {
  const quorvex_bench::AnnoDiProva& a = anno();
  const quorvex::RichiestaAnno& r = a.richiesta;
  quorvex::DiscardSink scarta;
  quorvex::DiscardCanvas nessuno;
  for (auto _ : state) {
    quorvex::Output out(scarta);
    quorvex::Telaio telaio;
    quorvex::imposta_graf(telaio, r.W, r.H);
    const quorvex::Uscite uscite{telaio, out, nessuno};
    const quorvex::Dimensionamento d = quorvex::dimensiona(r.ingressi, r.base, uscite);
    double somma = 0;
    for (const quorvex::CondizioneEsterna& c : a.accese)
      somma += quorvex::ora_dell_anno(r.base, d, c, uscite).EP_BC;
    benchmark::DoNotOptimize(somma);
  }
  state.counters["hours_on"] = static_cast<double>(a.accese.size());
}
BENCHMARK(BM_AnnoLimite)->Unit(benchmark::kMillisecond);

}  // namespace
