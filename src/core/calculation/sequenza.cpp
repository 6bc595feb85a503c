// The stages of a "Calcola" and their composition.
#include "core/calculation/sequenza.h"

#include "core/calculation/rinvio.h"
#include "core/chart/fault_checking_canvas.h"
#include "core/moist_air/moist_air.h"
#include "core/report/fp_fault.h"

namespace quorvex {

namespace {

using LD = long double;

// A context for one stage, on the ways out it is handed, with the basis in use.
struct Stadio {
  Stadio(const Progetto& base, const Uscite& uscite) : k(uscite.telaio, uscite.out) {
    k.usa_progetto(base);
    k.usa_canvas(uscite.canvas);
  }
  Motore k;
};

// The cycle the case's air needs, once its balance has run: outdoor air more humid than the room air must be
// dried, which only the summer cycle does; otherwise the winter cycle. Returns the cycle's name.
std::string_view ciclo_per_umidita(Motore& k) {
  if (k.sceglie_estivo()) {
    k.ciclo_estivo();
    return "estivo";
  }
  k.ciclo_invernale();
  return "invernale";
}

}  // namespace

Ingressi leggi_ingressi(const Campi& campi, const SeparatoriCampi& separators, const Progetto& base,
                        Output& out, bool condizione) {
  Telaio nessuno;  // the reading maps nothing
  Motore k(nessuno, out);
  k.usa_progetto(base);
  return k.leggi_input(campi, separators, condizione);
}

// Reads the inputs and the basis; writes the context of each design case and the installed powers.
Dimensionamento dimensiona(const Ingressi& ingressi, const Progetto& base, const Uscite& uscite) {
  Stadio s(base, uscite);
  Motore& k = s.k;
  k.altitudine = base.altitudine_in_uso();
  k.p_atm = p_atm_progetto(base);
  k.imposta_ingressi(ingressi);
  Dimensionamento d;

  // Summer design case: the installed cooling power.
  k.out().writeln("calcolo pot_inst_neg con t_prog_est ", k.t_prog_est);
  k.tA = k.t_est_giorno;
  k.urA = base.urA;
  k.urE = base.ur_prog_est;
  k.bilancio(k.t_prog_est, k.rad_sol_est);
  d.ciclo_estivo = ciclo_per_umidita(k);
  k.pot_inst_neg = k.pot_BF;
  k.out().writeln("pot_inst_neg = ", k.pot_inst_neg, "  <<<<<<<<<<<");
  k.pot_BC_estivo = k.pot_BC;
  // A plant's own cooling power replaces the design case's (held negative, as the cycles give it).
  if (base.pot_inst_raffr_kW) {
    k.pot_inst_neg = -LD{*base.pot_inst_raffr_kW};
    k.pot_inst_neg_dato = true;
    k.out().writeln("pot_inst_neg (base di progetto) = ", k.pot_inst_neg, "  <<<<<<<<<<<");
  }
  d.dopo_estivo = k;
  // The fixed parameters set both coil powers to zero before this case, so what it leaves is its own.
  d.caso_estivo = caso_progetto_di(k, k.t_prog_est, d.ciclo_estivo, k.pot_BC, k.pot_BF);

  // Winter design case: the installed heating power. pot_BC and pot_BF carry over from the summer case.
  k.tA = k.t_inv_giorno;
  k.urA = base.urA;
  k.urE = base.ur_prog_inv;
  k.bilancio(k.t_prog_inv, k.rad_sol_inv);
  // The winter cycle writes pot_BF only when its coil cools, and then a value below zero: with pot_BF zero
  // before it, what it holds after is this case's own cooling power. Nothing in the cycle reads pot_BF, and
  // the summer case's value goes back where the cycle left it, so the context ends as it always did.
  const double pot_BF_estivo = k.pot_BF;
  k.pot_BF = 0;
  k.ciclo_invernale();
  const double pot_BF_invernale = k.pot_BF;
  if (!(pot_BF_invernale < 0)) k.pot_BF = pot_BF_estivo;
  k.pot_inst_pos = k.pot_BC;
  k.out().writeln("pot_inst_pos = ", k.pot_inst_pos, "  <<<<<<<<<<<");
  // A plant's own heating power replaces the design case's, and with it the post-heating rule of the demand.
  if (base.pot_inst_risc_kW) {
    k.pot_inst_pos = *base.pot_inst_risc_kW;
    k.pot_inst_pos_dato = true;
    k.out().writeln("pot_inst_pos (base di progetto) = ", k.pot_inst_pos, "  <<<<<<<<<<<");
  }
  d.dopo_invernale = k;
  d.caso_invernale = caso_progetto_di(k, k.t_prog_inv, "invernale", k.pot_BC, pot_BF_invernale);

  d.pot_inst_neg = k.pot_inst_neg;
  d.pot_inst_pos = k.pot_inst_pos;
  return d;
}

CondizioneEsterna condizione_dei_campi(const Ingressi& ingressi, const Progetto& base) {
  return {0, 0, base.ora, ingressi.taex, ingressi.ur_est, ingressi.rad_sol};
}

namespace {

struct RegimeCiclo {
  std::string_view regime;
  std::string_view ciclo;
};

// The regime and cycle of an hour of a room with mass: its need chooses them.
RegimeCiclo regime_con_massa(Motore& k, const Progetto& base, const TenutaAria& t) {
  k.tA = t.t_aria;
  k.urA = base.urA;
  std::string_view regime;
  if (t.fabbisogno > 0) {
    k.out().writeln(k.mese, ' ', k.giorno, ' ', k.ora, "  Regime Invernale (massa: fabbisogno ideale [W] ",
                    t.fabbisogno, " a t aria ", k.tA, ") taex = ", k.taex);
    regime = "invernale";
  } else if (t.fabbisogno < 0) {
    k.out().writeln(k.mese, ' ', k.giorno, ' ', k.ora, "  Regime Estivo (massa: fabbisogno ideale [W] ",
                    t.fabbisogno, " a t aria ", k.tA, ") taex = ", k.taex);
    regime = "estivo";
  } else {
    k.out().writeln(k.mese, ' ', k.giorno, ' ', k.ora, "  Regime Libero (massa: nessun fabbisogno, t aria ",
                    k.tA, ") taex = ", k.taex);
    regime = "libero";
  }
  k.bilancio_fabbisogno(k.taex, t.fabbisogno);
  return {regime, ciclo_per_umidita(k)};
}

// Reads the context the design cases left and the outdoor condition; writes the current condition's
// context in k and returns its regime and cycle (with `tenuta`, those of its need).
RegimeCiclo studia_condizione(Motore& k, const Progetto& base, const Dimensionamento& dimensionamento,
                              const CondizioneEsterna& esterna, const TenutaAria* tenuta = nullptr) {
  static_cast<Contesto&>(k) = dimensionamento.dopo_invernale;

  // The design cases are over: the coil powers start again from zero.
  k.progetto = false;
  k.pot_BF = 0;
  k.pot_BC = 0;

  k.mese = esterna.mese;
  k.giorno = esterna.giorno;
  k.ora = esterna.ora;
  k.t_est_mese[k.mese] = esterna.taex;
  k.taex = k.t_est_mese[k.mese];
  k.ur_est_mese[k.mese] = esterna.urE;
  k.rad_sol = esterna.rad_sol;

  // A humidity typed above 100 % is read as a vapour pressure in Pa.
  k.urE = k.ur_est_mese[k.mese];
  if (k.urE > 1) {
    k.out().writeln("taex: ", k.taex, "  ps(taex): ", [&k] { return ps(k.taex); });
    k.urE = LD{k.urE} / ps(k.taex);
  }
  if (tenuta) {
    const RegimeCiclo rc = regime_con_massa(k, base, *tenuta);
    k.pot_BC = LD{k.pot_BC} * 1000;
    k.pot_BF = LD{k.pot_BF} * 1000;
    k.domanda_ep(k.pot_BC, k.pot_BF, k.EP_BC, k.EP_BF, k.EPill);
    return rc;
  }
  const bool giorno_periodo = k.ora_inizio <= k.ora && k.ora < k.ora_fine;
  // The bounds are formed in extended precision: 26 - 2 is exact, 20 + 0.2 lies just above the double 20.2.
  const bool estivo = LD{k.t_est_giorno} - k.banda_est < k.t_est_mese[k.mese];
  const bool invernale = LD{k.t_inv_giorno} + k.banda_inv > k.t_est_mese[k.mese];
  std::string_view regime;
  std::string_view ciclo;
  if (estivo) {
    k.out().writeln(k.mese, ' ', k.giorno, ' ', k.ora, "  Regime Estivo. taex = ", k.taex);
    regime = "estivo";
    k.tA = giorno_periodo ? k.t_est_giorno : k.t_est_notte;
    k.urA = base.urA;
    k.bilancio(k.taex, k.rad_sol);
    ciclo = ciclo_per_umidita(k);
  }
  if (invernale) {
    k.out().writeln(k.mese, ' ', k.giorno, ' ', k.ora, "  Regime Invernale taex = ", k.taex);
    regime = "invernale";
    k.tA = giorno_periodo ? k.t_inv_giorno : k.t_inv_notte;
    k.urA = base.urA;
    k.bilancio(k.taex, k.rad_sol);
    // Winter outdoor air more humid than the room's: the winter cycle cannot dry it, and its humidity
    // correction would move the supply beyond the room state on the room's process line (heating a room
    // that must be cooled). The room keeps its winter set-point.
    ciclo = ciclo_per_umidita(k);
  }
  if (!estivo && !invernale) {
    k.out().writeln("Regime Intermedio");
    regime = "intermedio";
    ciclo = "estivo";
    k.tA = k.taex;
    k.urA = base.urA;
    k.bilancio(k.taex, k.rad_sol);
    k.ciclo_estivo();
  }

  k.pot_BC = LD{k.pot_BC} * 1000;
  k.pot_BF = LD{k.pot_BF} * 1000;
  k.domanda_ep(k.pot_BC, k.pot_BF, k.EP_BC, k.EP_BF, k.EPill);
  return {regime, ciclo};
}

}  // namespace

Risultati condizione_attuale(const Progetto& base, const Dimensionamento& dimensionamento,
                             const CondizioneEsterna& esterna, const Uscite& uscite) {
  Stadio s(base, uscite);
  const RegimeCiclo r = studia_condizione(s.k, base, dimensionamento, esterna);
  return risultati_di(s.k, r.regime, r.ciclo);
}

// The record only reads the context and keeps the flags as they were, so leaving it out changes nothing
// else.
SintesiCondizione sintesi_condizione_attuale(const Progetto& base, const Dimensionamento& dimensionamento,
                                             const CondizioneEsterna& esterna, const Uscite& uscite,
                                             const TenutaAria* tenuta) {
  Stadio s(base, uscite);
  const Motore& k = s.k;
  const RegimeCiclo r = studia_condizione(s.k, base, dimensionamento, esterna, tenuta);
  return {.regime = r.regime,
          .ciclo = r.ciclo,
          .mandata_non_raggiungibile = mandata_non_raggiungibile(k, r.ciclo),
          .portata_tot = k.portata_tot,
          .carico_sens = k.carico_sens,
          .pot_BC = k.pot_BC,
          .pot_BF = k.pot_BF,
          .EP_BC = k.EP_BC,
          .EP_BF = k.EP_BF,
          .EPill = k.EPill};
}

RigheRisultati righe_risultati(const Risultati& r) {
  return {{
      {"portata di ventilazione [g/s]: ", LD{r.portata_ve} * 1000},
      {"portata totale [g/s]: ", LD{r.portata_tot} * 1000},
      {"carico sens. [W]: ", r.carico_sens},
      {"potenza BC [W]: ", r.pot_BC},
      {"potenza BF [W]: ", r.pot_BF},
      {"EP per BC [W]: ", r.EP_BC},
      {"EP per BF [W]: ", r.EP_BF},
  }};
}

void esegui_sequenza(const Campi& campi, const SeparatoriCampi& separators, const Progetto& base, int W,
                     int H, const Uscite& uscite, Stadi& fatto, MostraRisultati mostra) {
  const FloatingPointScope ambiente;
  esegui_con_rinvio(uscite, [&](const Uscite& u) {
    fatto = {};
    imposta_graf(u.telaio, W, H);
    const Ingressi& in = fatto.ingressi.emplace(leggi_ingressi(campi, separators, base, u.out));
    const Dimensionamento& d = fatto.dimensionamento.emplace(dimensiona(in, base, u));
    const Risultati& r =
        fatto.risultati.emplace(condizione_attuale(base, d, condizione_dei_campi(in, base), u));
    if (mostra) {
      FaultCheckingCanvas c;
      c.decorate(u.canvas);
      mostra(righe_risultati(r), c);
    }
    fp_check();
  });
}

}  // namespace quorvex
