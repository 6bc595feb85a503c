// A year of hours of one room: the whole year (the design cases once, then every hour of the weather file
// with its schedule, its sun and its sums), against its lower bound, the same current conditions in a tight
// loop of the core with the discarding sink and nothing else. The weather file is read once, outside both.
#include <benchmark/benchmark.h>

#include <QString>
#include <optional>
#include <vector>

#include "core/calculation/sequenza.h"
#include "core/chart/canvas.h"
#include "core/year/anno.h"
#include "core/year/aperture.h"
#include "files/weather.h"

namespace {

const QString venezia = QStringLiteral(QUORVEX_EXAMPLES "/ITA_Venezia-Tessera.161050_IGDG.epw");

// The worked example's room with two facades of glass, and the Venezia year.
struct Esempio {
  Esempio() {
    QString errore;
    meteo = quorvex::leggi_meteo(venezia, &errore);
    quorvex::DiscardSink scarta;
    quorvex::Output out(scarta);
    richiesta.ingressi = quorvex::leggi_ingressi({"2", "", "", "0.5", "100", "", "0"}, quorvex::Separators{},
                                                 richiesta.base, out, false);
    richiesta.aperture = *quorvex::leggi_aperture("S=2 E=1", quorvex::Separators{}, nullptr);
    richiesta.meteo = meteo ? &*meteo : nullptr;
  }
  std::optional<quorvex::AnnoMeteo> meteo;
  quorvex::RichiestaAnno richiesta;
};

void BM_AnnoStanza(benchmark::State& state) {
  const Esempio e;
  if (!e.meteo) return state.SkipWithError("the weather file cannot be read");
  quorvex::DiscardSink scarta;
  for (auto _ : state) {
    quorvex::Output out(scarta);
    const quorvex::RisultatoAnno r = quorvex::esegui_anno(e.richiesta, out);
    benchmark::DoNotOptimize(r.anno.EP_kWh);
  }
  state.counters["hours"] = static_cast<double>(e.meteo->ore.size());
}
BENCHMARK(BM_AnnoStanza)->Unit(benchmark::kMillisecond);

// The lower bound: the design cases once, then the current condition of each hour that the year runs, its
// outdoor condition and solar gain computed beforehand.
void BM_AnnoLimite(benchmark::State& state) {
  const Esempio e;
  if (!e.meteo) return state.SkipWithError("the weather file cannot be read");
  const quorvex::RichiestaAnno& r = e.richiesta;
  std::vector<quorvex::CondizioneEsterna> ore;
  for (const quorvex::OraMeteo& m : e.meteo->ore) {
    if (!quorvex::impianto_acceso(r.base, m)) continue;
    ore.push_back(quorvex::condizione_dell_ora(
        m, quorvex::guadagno_solare(r.aperture, m, e.meteo->stazione, r.base.albedo)));
  }
  quorvex::DiscardSink scarta;
  quorvex::DiscardCanvas nessuno;
  for (auto _ : state) {
    quorvex::Output out(scarta);
    quorvex::Telaio telaio;
    quorvex::imposta_graf(telaio, 748, 761);
    const quorvex::Uscite uscite{telaio, out, nessuno};
    const quorvex::Dimensionamento d = quorvex::dimensiona(r.ingressi, r.base, uscite);
    double somma = 0;
    for (const quorvex::CondizioneEsterna& c : ore)
      somma += quorvex::condizione_attuale(r.base, d, c, uscite).EP_BC;
    benchmark::DoNotOptimize(somma);
  }
  state.counters["hours_on"] = static_cast<double>(ore.size());
}
BENCHMARK(BM_AnnoLimite)->Unit(benchmark::kMillisecond);

}  // namespace
