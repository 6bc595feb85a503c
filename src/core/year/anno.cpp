#include "core/year/anno.h"

#include <algorithm>
#include <cmath>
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
  LD F_risc = 0, F_raffr = 0;  // a room with mass: the ideal needs [Wh], positive

  // The ideal need of every hour of a room with mass, whatever its cycle did.
  void aggiungi_fabbisogno(const OraAnno& o) {
    if (!o.con_massa) return;
    if (o.fabbisogno > 0) {
      ++s.ore_fabbisogno_risc;
      F_risc += o.fabbisogno;
    } else if (o.fabbisogno < 0) {
      ++s.ore_fabbisogno_raffr;
      F_raffr -= o.fabbisogno;
    }
  }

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
    r.fabbisogno_risc_kWh = F_risc / 1000;
    r.fabbisogno_raffr_kWh = F_raffr / 1000;
    return r;
  }
};

// The larger value wins; the first hour that reached it keeps it.
void picco(Picco& p, double valore, const OraMeteo& ora) {
  // A null hour marks an empty peak, so the first value offered is taken even when it is zero.
  if (!p.ora || valore > p.valore) p = {valore, &ora};
}

// The hours of a room with mass under the year's weather: the outdoor air, the internal gains of the
// plant-on hours (no one in the room while it is off), the apertures' gain of every hour and the set-points
// of each hour's period, as the current condition tells its period. Forms the network into `risultato`;
// each hour's solar gain goes into `sole` [W].
std::vector<OraMassa> ore_della_massa(const RichiestaAnno& r, const Progetto& base, GuadagnoSolare& guadagno,
                                      RisultatoAnno& risultato, std::vector<double>& sole) {
  risultato.massa = r.massa;
  risultato.rete = rete_della_stanza(*r.massa, r.ingressi, base);
  risultato.rete->H_ve_unita = LD{r.ingressi.portata_ve} * 1000;
  std::vector<IngressoOraMassa> ore(r.meteo->ore.size());
  sole.assign(ore.size(), 0.0);
  for (std::size_t i = 0; i < ore.size(); ++i) {
    const OraMeteo& m = r.meteo->ore[i];
    IngressoOraMassa& h = ore[i];
    h.t_e = m.t_bs;
    h.acceso = impianto_acceso(base, m);
    h.phi_int = h.acceso ? r.ingressi.Q_int : 0.0;
    h.phi_sol = sole[i] = guadagno(m);
    const std::int32_t ora = m.ora - 1;
    const bool giorno_periodo = base.ora_inizio <= ora && ora < base.ora_fine;
    h.t_risc = giorno_periodo ? base.t_inv_giorno : base.t_inv_notte;
    h.t_raffr = giorno_periodo ? base.t_est_giorno : base.t_est_notte;
  }
  std::vector<OraMassa> anno = anno_massa(*risultato.rete, ore);
  fp_check();
  return anno;
}

}  // namespace

Rete5R1C rete_della_stanza(const Massa& massa, const Ingressi& ingressi, const Progetto& base) {
  const auto n = [](double v) { return forma_esatta(v); };
  if (LD{base.t_inv_giorno} > base.t_est_giorno)
    throw CalcError("the room's mass: the day's heating set-point (" + n(base.t_inv_giorno) +
                    " \u00B0C) is above its cooling one (" + n(base.t_est_giorno) + " \u00B0C)");
  if (LD{base.t_inv_notte} > base.t_est_notte)
    throw CalcError("the room's mass: the night's heating set-point (" + n(base.t_inv_notte) +
                    " \u00B0C) is above its cooling one (" + n(base.t_est_notte) + " \u00B0C)");
  const LD UA_opache = LD{ingressi.U_medio} * ingressi.sup_disp;
  return rete_5r1c(massa, static_cast<double>(UA_opache));
}

bool impianto_acceso(const Progetto& base, const OraMeteo& ora) {
  const bool giorno_attivo = (base.giorni_attivi >> ora.giorno_settimana) & 1u;
  if (!giorno_attivo) return false;
  if (base.funzionamento == Funzionamento::continuo) return true;
  // Hour 9 of the file is the one starting at 8: with ora_inizio 8 and ora_fine 18, hours 9 to 18
  // run.
  const std::int32_t h = ora.ora - 1;
  return base.ora_inizio <= h && h < base.ora_fine;
}

CondizioneEsterna condizione_dell_ora(const OraMeteo& ora, double rad_sol) {
  // The humidity as the field reading takes it: divided in extended precision, rounded once.
  const double urE = LD{ora.ur} / 100;
  return {ora.mese, ora.giorno, ora.ora - 1, ora.t_bs, urE, rad_sol};
}

SintesiCondizione ora_dell_anno(const Progetto& base, const Dimensionamento& dimensionamento,
                                const CondizioneEsterna& esterna, const Uscite& uscite,
                                const TenutaAria* tenuta) {
  SintesiCondizione h;
  esegui_con_rinvio(uscite, [&](const Uscite& u) {
    h = sintesi_condizione_attuale(base, dimensionamento, esterna, u, tenuta);
  });
  return h;
}

void controlla_condizione_dell_ora(const CondizioneEsterna& esterna) {
  // A value that is no finite number raises no floating-point flag of its own: the balance would carry it
  // to an infinite load that every check of the hour passes.
  const auto finito = [](double valore, const char* nome) {
    if (!std::isfinite(valore))
      throw CalcError(std::string("the hour's ") + nome + " is not a finite number");
  };
  finito(esterna.taex, "outdoor temperature");
  finito(esterna.urE, "outdoor humidity");
  finito(esterna.rad_sol, "solar gain");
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
    if (!impianto_acceso(base, m) || !std::isfinite(guadagni[i])) continue;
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
  const FloatingPointScope ambiente;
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

  // A room with mass lives every hour, the plant on or off: its network runs the whole year first.
  std::vector<OraMassa> ore_massa;
  std::vector<double> sole_massa;
  if (r.massa) {
    fp_clear();
    ore_massa = ore_della_massa(r, base, guadagno, risultato, sole_massa);
  }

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
    if (m.irradiazione_impossibile) ++risultato.ore_irradiazione_impossibile;
    // An hour with the plant off shows no solar gain: it has none.
    const bool acceso = impianto_acceso(base, m);
    const double rad_sol = guadagni[i];
    const CondizioneEsterna esterna = condizione_dell_ora(m, rad_sol);
    o.taex = esterna.taex;
    o.urE = esterna.urE;
    o.rad_sol = rad_sol;
    TenutaAria tenuta;
    if (r.massa) {
      const OraMassa& om = ore_massa[i];
      o.con_massa = true;
      o.rad_sol = sole_massa[i];  // the mass takes the sun of every hour
      o.t_aria = om.nodi.t_aria;
      o.t_massa = om.nodi.t_massa;
      o.fabbisogno = om.fabbisogno;
      tenuta = {om.nodi.t_aria, om.fabbisogno};
      if (om.fabbisogno > 0) picco(risultato.picco_fabbisogno_risc, om.fabbisogno, m);
      if (om.fabbisogno < 0) picco(risultato.picco_fabbisogno_raffr, -LD{om.fabbisogno}, m);
    }
    if (acceso) {
      try {
        controlla_condizione_dell_ora(esterna);
        const SintesiCondizione h = ora_dell_anno(base, d, esterna, uscite, r.massa ? &tenuta : nullptr);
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
    mesi[k].aggiungi_fabbisogno(o);
    anno.aggiungi_fabbisogno(o);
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
