// The year of the year benchmarks and of the call counts: the worked example's room (2 occupants, U 0.5
// W/(m2 K) over 100 m2, no other sources, apertures S=2 E=1) over the Venezia weather year with the built-in
// basis, as `quorvex-calc --weather` runs it. Beside the year's request: the design cases run once and the
// outdoor condition of every hour with the plant on, so that an hour can be timed and counted alone.
#pragma once

#include <QString>
#include <optional>
#include <vector>

#include "core/calculation/sequenza.h"
#include "core/year/anno.h"
#include "core/year/aperture.h"
#include "files/weather.h"

namespace quorvex_bench {

struct AnnoDiProva {
  quorvex::AnnoMeteo meteo;
  quorvex::RichiestaAnno richiesta;                // meteo points into this record: do not copy it
  quorvex::Dimensionamento dimensionamento;        // what esegui_anno computes first
  std::vector<quorvex::CondizioneEsterna> accese;  // the hours with the plant on, in the order of the year
};

// Fills `a` (which must stay where it is: the request points into it); false with `errore` set when the
// weather file or the room cannot be read.
inline bool prepara_anno(AnnoDiProva& a, QString* errore) {
  std::optional<quorvex::AnnoMeteo> meteo =
      quorvex::leggi_meteo(QStringLiteral(QUORVEX_EXAMPLES "/ITA_Venezia-Tessera.161050_IGDG.epw"), errore);
  if (!meteo) return false;
  a.meteo = std::move(*meteo);
  quorvex::RichiestaAnno& r = a.richiesta;
  r.meteo = &a.meteo;
  std::string problema;
  const std::optional<std::vector<quorvex::Apertura>> aperture =
      quorvex::leggi_aperture("S=2 E=1", quorvex::Separators{}, &problema);
  if (!aperture) {
    *errore = QString::fromStdString(problema);
    return false;
  }
  r.aperture = *aperture;
  quorvex::DiscardSink scarta;
  quorvex::Output out(scarta);
  r.ingressi = quorvex::leggi_ingressi({"2", "", "", "0.5", "100", "", "0"}, quorvex::Separators{}, r.base,
                                       out, false);

  quorvex::Telaio telaio;
  quorvex::imposta_graf(telaio, r.W, r.H);
  quorvex::DiscardCanvas nessuno;
  a.dimensionamento = quorvex::dimensiona(r.ingressi, r.base, {telaio, out, nessuno});
  for (const quorvex::OraMeteo& m : a.meteo.ore) {
    if (!quorvex::impianto_acceso(r.base, m)) continue;
    const double rad_sol = quorvex::guadagno_solare(r.aperture, m, a.meteo.stazione, r.base.albedo);
    a.accese.push_back(quorvex::condizione_dell_ora(m, rad_sol));
  }
  return true;
}

}  // namespace quorvex_bench
