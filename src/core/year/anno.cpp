#include "core/year/anno.h"

#include <algorithm>
#include <exception>

#include "core/calculation/rinvio.h"
#include "core/chart/canvas.h"
#include "core/chart/frame.h"
#include "core/moist_air/moist_air.h"
#include "core/report/calc_error.h"
#include "core/report/fp_fault.h"
#include "core/report/number_forms.h"

namespace quorvex {

namespace {

using LD = long double;

// Adds an hour to the sums of its month and of the year. Energies are summed in extended precision, hour by
// hour in the order of the year, and rounded once at the end (chiudi).
struct Accumulo {
  SommeAnno s;
  LD Q_BC = 0, Q_BF = 0, EP_BC = 0, EP_BF = 0, EPill = 0;  // [Wh]
  // The heating coil's parts: heating in the winter cycle, post-heating in the summer one [Wh].
  LD Q_BC_risc = 0, Q_BC_post = 0, EP_BC_risc = 0, EP_BC_post = 0;

  void aggiungi(const OraAnno& o, double pot_inst_pos_W, double pot_inst_neg_W, double portata_progetto) {
    if (o.esito == OraAnno::Esito::spento) return;
    ++s.ore_acceso;
    if (o.esito == OraAnno::Esito::fermo) {
      ++s.ore_fermate;
      return;
    }
    const bool post = o.ciclo == "estivo";
    if (o.pot_BC > 0) ++(post ? s.ore_post_riscaldamento : s.ore_riscaldamento);
    if (o.pot_BF < 0) ++s.ore_raffrescamento;
    if (o.pot_BC > pot_inst_pos_W) ++s.ore_oltre_riscaldamento;
    if (o.pot_BF < pot_inst_neg_W) ++s.ore_oltre_raffrescamento;
    if (o.portata_tot > portata_progetto) ++s.ore_oltre_portata;
    if (o.mandata_non_raggiungibile) ++s.ore_mandata_non_raggiungibile;
    Q_BC += o.pot_BC;
    (post ? Q_BC_post : Q_BC_risc) += o.pot_BC;
    Q_BF -= o.pot_BF;
    EP_BC += o.EP_BC;
    (post ? EP_BC_post : EP_BC_risc) += o.EP_BC;
    EP_BF += o.EP_BF;
    EPill += o.EPill;
  }
  SommeAnno chiudi() const {
    SommeAnno r = s;
    r.Q_BC_kWh = Q_BC / 1000;
    r.Q_BC_riscaldamento_kWh = Q_BC_risc / 1000;
    r.Q_BC_post_riscaldamento_kWh = Q_BC_post / 1000;
    r.Q_BF_kWh = Q_BF / 1000;
    r.EP_BC_kWh = EP_BC / 1000;
    r.EP_BC_riscaldamento_kWh = EP_BC_risc / 1000;
    r.EP_BC_post_riscaldamento_kWh = EP_BC_post / 1000;
    r.EP_BF_kWh = EP_BF / 1000;
    r.EPill_kWh = EPill / 1000;
    r.EP_kWh = (EP_BC + EP_BF + EPill) / 1000;
    return r;
  }
};

// The larger value wins; the first hour that reached it keeps it.
void picco(Picco& p, double valore, const OraMeteo& ora) {
  if (!p.ora || valore > p.valore) p = {valore, &ora};
}

}  // namespace

bool impianto_acceso(const Progetto& base, const OraMeteo& ora) {
  const bool giorno_attivo = (base.giorni_attivi >> ora.giorno_settimana) & 1u;
  if (!giorno_attivo) return false;
  if (base.funzionamento == Funzionamento::continuo) return true;
  const std::int32_t h = ora.ora - 1;
  return base.ora_inizio <= h && h < base.ora_fine;
}

CondizioneEsterna condizione_dell_ora(const OraMeteo& ora, double rad_sol) {
  // The humidity as the field reading takes it: divided in extended precision, rounded once.
  const double urE = LD{ora.ur} / 100;
  return {ora.mese, ora.giorno, ora.ora - 1, ora.t_bs, urE, rad_sol};
}

SintesiCondizione ora_dell_anno(const Progetto& base, const Dimensionamento& dimensionamento,
                                const CondizioneEsterna& esterna, const Uscite& uscite) {
  SintesiCondizione h;
  esegui_con_rinvio(
      uscite, [&](const Uscite& u) { h = sintesi_condizione_attuale(base, dimensionamento, esterna, u); });
  return h;
}

SitoAnno sito_dell_anno(const Progetto& base, const Stazione& stazione) {
  SitoAnno s;
  if (base.altitudine) {
    s.altitudine = *base.altitudine;
  } else {
    const ParametroProgetto& k = *trova_parametro("altitudine_m");
    if (!k.ammessi.contiene(stazione.altitudine))
      throw CalcError("the weather file gives the site an elevation of " + forma_esatta(stazione.altitudine) +
                      " m, outside the range " + k.ammessi.testo() +
                      " m of \"altitudine_m\": give \"altitudine_m\" in the design basis, which overrides "
                      "the weather file's elevation");
    s.altitudine = stazione.altitudine;
    s.fonte = FonteAltitudine::file_meteo;
  }
  s.p_atm = p_atm_altitudine(s.altitudine);
  return s;
}

Progetto base_dell_anno(const Progetto& base, const SitoAnno& sito) {
  Progetto b = base;
  b.altitudine = sito.altitudine;
  return b;
}

GuadagnoEstivo guadagno_estivo_dell_anno(const Progetto& base, bool con_aperture, const AnnoMeteo& meteo,
                                         const std::vector<double>& guadagni) {
  if (base.rad_sol_est) return {*base.rad_sol_est, nullptr, FonteGuadagnoEstivo::base};
  const GuadagnoEstivo predefinito{base.rad_sol_est_in_uso(), nullptr, FonteGuadagnoEstivo::predefinito};
  if (!con_aperture) return predefinito;
  // As the current condition tells its summer regime.
  const LD estate_da = LD{base.t_est_giorno} - base.banda_est;
  GuadagnoEstivo estivo{0, nullptr, FonteGuadagnoEstivo::ore_estive};
  GuadagnoEstivo acceso{0, nullptr, FonteGuadagnoEstivo::ore_accese};
  for (std::size_t i = 0; i < meteo.ore.size(); ++i) {
    const OraMeteo& m = meteo.ore[i];
    if (!impianto_acceso(base, m)) continue;
    const auto tieni = [&](GuadagnoEstivo& g) {
      if (!g.ora || guadagni[i] > g.valore) {
        g.valore = guadagni[i];
        g.ora = &m;
      }
    };
    tieni(acceso);
    if (estate_da < m.t_bs) tieni(estivo);
  }
  if (estivo.ora) return estivo;
  if (acceso.ora) return acceso;
  return predefinito;
}

RisultatoAnno esegui_anno(const RichiestaAnno& r, Output& out,
                          const std::function<void(const OraAnno&)>& ora) {
  // Whatever the thread that runs the year started from (a window's worker inherits its creator's state).
  const AmbienteCalcolo ambiente;
  RisultatoAnno risultato;
  risultato.sito = sito_dell_anno(r.base, r.meteo->stazione);
  Progetto base = base_dell_anno(r.base, risultato.sito);
  Telaio telaio;
  imposta_graf(telaio, r.W, r.H);
  DiscardCanvas nessuno;
  const Uscite uscite{telaio, out, nessuno};

  // The solar gain of every hour with the plant on, the only hours that show one: the summer design case may
  // be sized on the largest of them.
  GuadagnoSolare guadagno(r.aperture, r.meteo->stazione, base.albedo);
  std::vector<double> guadagni(r.meteo->ore.size(), 0.0);
  for (std::size_t i = 0; i < guadagni.size(); ++i) {
    if (impianto_acceso(base, r.meteo->ore[i])) guadagni[i] = guadagno(r.meteo->ore[i]);
  }
  risultato.guadagno_estivo = guadagno_estivo_dell_anno(base, !r.aperture.empty(), *r.meteo, guadagni);
  if (risultato.guadagno_estivo.ora) base.rad_sol_est = risultato.guadagno_estivo.valore;
  risultato.base = base;

  fp_clear();
  risultato.dimensionamento = dimensiona(r.ingressi, base, uscite);
  const Dimensionamento& d = risultato.dimensionamento;
  risultato.portata_progetto = std::max(d.dopo_estivo.portata_tot, d.dopo_invernale.portata_tot);
  const double pot_inst_pos_W = LD{d.pot_inst_pos} * 1000;
  const double pot_inst_neg_W = LD{d.pot_inst_neg} * 1000;

  std::array<Accumulo, 12> mesi;
  Accumulo anno;
  for (std::size_t i = 0; i < r.meteo->ore.size(); ++i) {
    const OraMeteo& m = r.meteo->ore[i];
    OraAnno o;
    o.meteo = &m;
    if (m.irradiazione_mancante) ++risultato.ore_irradiazione_mancante;
    // An hour with the plant off shows no solar gain: it has none.
    const bool acceso = impianto_acceso(base, m);
    const double rad_sol = guadagni[i];
    const CondizioneEsterna esterna = condizione_dell_ora(m, rad_sol);
    o.taex = esterna.taex;
    o.urE = esterna.urE;
    o.rad_sol = rad_sol;
    if (acceso) {
      try {
        const SintesiCondizione h = ora_dell_anno(base, d, esterna, uscite);
        o.esito = OraAnno::Esito::ok;
        o.regime = h.regime;  // literals, which outlive the hour
        o.ciclo = h.ciclo;
        o.mandata_non_raggiungibile = h.mandata_non_raggiungibile;
        o.portata_tot = h.portata_tot;
        o.carico_sens = h.carico_sens;
        o.pot_BC = h.pot_BC;
        o.pot_BF = h.pot_BF;
        o.EP_BC = h.EP_BC;
        o.EP_BF = h.EP_BF;
        o.EPill = h.EPill;
      } catch (const CalcError& e) {
        o.esito = OraAnno::Esito::fermo;
        o.messaggio = e.what();
      }
    }
    const std::size_t k = static_cast<std::size_t>(std::clamp(m.mese, 1, 12) - 1);
    mesi[k].aggiungi(o, pot_inst_pos_W, pot_inst_neg_W, risultato.portata_progetto);
    anno.aggiungi(o, pot_inst_pos_W, pot_inst_neg_W, risultato.portata_progetto);
    if (o.esito == OraAnno::Esito::ok) {
      picco(risultato.picco_BC, o.pot_BC, m);
      picco(risultato.picco_BF, -o.pot_BF, m);
      picco(risultato.picco_portata, o.portata_tot, m);
      if (o.mandata_non_raggiungibile) picco(risultato.picco_portata_non_raggiungibile, o.portata_tot, m);
    }
    if (ora) ora(o);
  }
  for (std::size_t k = 0; k < 12; ++k) risultato.mesi[k] = mesi[k].chiudi();
  risultato.anno = anno.chiudi();
  return risultato;
}

}  // namespace quorvex
