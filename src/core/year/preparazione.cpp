/*
 * Turns a room's typed inputs and a weather table into the request for a year's calculation, or
 * into a single refusal that says where it stopped. Control runs in one fixed order and returns at
 * the first failure, so later steps may rely on earlier results: the pressure found with the site
 * feeds the design humidity. Design conditions come from the header's values or, without them,
 * from the hours. Both routes write into the basis just the keys the design file left out, and
 * build the summary text alongside.
 */
#include "core/year/preparazione.h"

#include <algorithm>
#include <utility>

#include "core/calculation/sequenza.h"
#include "core/moist_air/moist_air.h"
#include "core/report/fp_fault.h"
#include "core/report/number_forms.h"
#include "core/year/aperture.h"
#include "core/year/progetto_ore.h"

namespace quorvex {

namespace {

bool data(const std::vector<std::string>& date, std::string_view chiave) {
  return std::find(date.begin(), date.end(), chiave) != date.end();
}

std::string unite(const std::vector<std::string>& parti) {
  std::string s;
  for (const std::string& p : parti) {
    if (!s.empty()) s += ", ";
    s += p;
  }
  return s;
}

// Returned as a success, with the basis untouched, when the design file already holds all three
// keys.
const char* const kNulla = "nulla: --design d\u00E0 ogni chiave";

// The design conditions of a weather file without DESIGN CONDITIONS, from its hours.
std::optional<std::string> dalle_ore(const AnnoMeteo& meteo, const std::vector<std::string>& date,
                                     Progetto& base, std::string* errore) {
  // Computed before the keys are looked at, so a table without hours is refused even if the design
  // file gives all three.
  const std::optional<ProgettoDalleOre> p = progetto_dalle_ore(meteo.ore);
  if (!p) {
    *errore = "--design-from-weather: the weather file has no hours";
    return std::nullopt;
  }
  std::vector<std::string> prese;
  if (!data(date, "t_prog_inv_C")) {
    base.t_prog_inv = p->t_inv;
    prese.push_back("t_prog_inv_C " + forma_esatta(p->t_inv) + " (lo 0.4 % delle ore \u00E8 sotto)");
  }
  if (!data(date, "t_prog_est_C")) {
    base.t_prog_est = p->t_est;
    prese.push_back("t_prog_est_C " + forma_esatta(p->t_est) + " (lo 0.4 % delle ore \u00E8 sopra)");
  }
  if (!data(date, "ur_prog_est_frac")) {
    // Written as a negated range so that a NaN is refused as well. By now the temperatures may
    // already be in base, so after a refusal the caller must not use it.
    if (!(p->ur_est > 0 && p->ur_est <= 1)) {
      *errore = "--design-from-weather: the " + std::to_string(p->ore_calde) + " hours from " +
                forma_esatta(p->t_est) + " \u00B0C up have a mean relative humidity of " +
                forma_esatta(p->ur_est) + ", outside (0, 1]";
      return std::nullopt;
    }
    base.ur_prog_est = p->ur_est;
    prese.push_back("ur_prog_est_frac " + forma_fissa(p->ur_est, 4) + " (media delle " +
                    std::to_string(p->ore_calde) + " ore da " + forma_esatta(p->t_est) + " \u00B0C in su)");
  }
  if (prese.empty()) return kNulla;
  return "ricavate dalle " + std::to_string(p->ore) +
         " ore (il file non d\u00E0 condizioni di progetto): " + unite(prese);
}

}  // namespace

std::optional<std::string> progetto_da_meteo(const AnnoMeteo& meteo, const std::vector<std::string>& date,
                                             double p_atm, Progetto& base, std::string* errore) {
  const FloatingPointScope ambiente;
  if (!meteo.progetto) return dalle_ore(meteo, date, base, errore);
  const CondizioniProgettoMeteo& c = *meteo.progetto;
  std::vector<std::string> prese;
  if (!data(date, "t_prog_inv_C")) {
    base.t_prog_inv = c.t_inv_996;
    prese.push_back("t_prog_inv_C " + forma_esatta(c.t_inv_996) + " (riscaldamento 99.6 %)");
  }
  if (!data(date, "t_prog_est_C")) {
    base.t_prog_est = c.t_est_04;
    prese.push_back("t_prog_est_C " + forma_esatta(c.t_est_04) + " (raffrescamento 0.4 %)");
  }
  if (!data(date, "ur_prog_est_frac")) {
    // The wet bulb belongs to the header's own dry bulb, so the humidity is worked out at that
    // temperature even where the design file gave a different t_prog_est_C.
    const double t = c.t_est_04, t_w = c.t_bu_04;
    try {
      const double ur = ur_bulbo_umido(t, t_w, p_atm);
      if (!(ur > 0 && ur <= 1)) {
        *errore = "--design-from-weather: the design wet bulb " + forma_esatta(t_w) + " \u00B0C at " +
                  forma_esatta(t) + " \u00B0C gives a relative humidity of " + forma_esatta(ur) +
                  ", outside (0, 1]";
        return std::nullopt;
      }
      base.ur_prog_est = ur;
      prese.push_back("ur_prog_est_frac " + forma_fissa(ur, 4) + " (da " + forma_esatta(t) +
                      " \u00B0C e bulbo umido " + forma_esatta(t_w) + " \u00B0C)");
    } catch (const CalcError& e) {
      *errore = std::string("--design-from-weather: ") + e.what();
      return std::nullopt;
    }
  }
  return prese.empty() ? std::string(kNulla) : unite(prese);
}

std::optional<AnnoPreparato> prepara_anno(const DomandaPreparazione& domanda, Output& out,
                                          const std::function<const AnnoMeteo*(std::string*)>& meteo,
                                          RifiutoPreparazione* rifiuto) {
  const FloatingPointScope ambiente;
  using Dove = RifiutoPreparazione::Dove;
  // Resets the whole refusal before filling it, so campo is -1 and valore empty on this path;
  // returning nullopt lets each step below refuse in one statement.
  const auto rifiuta = [rifiuto](Dove dove, std::string messaggio) {
    *rifiuto = RifiutoPreparazione{};
    rifiuto->dove = dove;
    rifiuto->messaggio = std::move(messaggio);
    return std::nullopt;
  };
  AnnoPreparato a;
  RichiestaAnno& r = a.richiesta;
  r.W = domanda.W;
  r.H = domanda.H;
  // The fields first, in their order, as a "Calcola" finds them.
  try {
    r.ingressi = leggi_ingressi(domanda.campi, domanda.separatori, domanda.base, out, false);
  } catch (const ErroreCampo& e) {
    *rifiuto = {Dove::campo, e.what(), e.campo(), e.motivo(), e.valore()};
    return std::nullopt;
  } catch (const CalcError& e) {
    // A calculation error without a field's details still counts as a field refusal, with campo
    // left at -1.
    return rifiuta(Dove::campo, e.what());
  }
  std::string errore;
  std::optional<std::vector<Apertura>> aperture =
      leggi_aperture(domanda.campi.aperture, domanda.separatori_aperture, &errore);
  if (!aperture) return rifiuta(Dove::aperture, errore);
  r.aperture = std::move(*aperture);
  r.meteo = meteo(&errore);
  if (!r.meteo) return rifiuta(Dove::meteo, errore);
  // A copy: the weather's values go into the request, and domanda.base keeps what the caller gave.
  r.base = domanda.base;
  try {
    a.sito = sito_dell_anno(r.base, r.meteo->stazione);
  } catch (const CalcError& e) {
    return rifiuta(Dove::sito, e.what());
  }
  if (domanda.da_meteo) {
    const std::optional<std::string> prese =
        progetto_da_meteo(*r.meteo, domanda.date, a.sito.p_atm, r.base, &errore);
    if (!prese) return rifiuta(Dove::progetto_da_meteo, errore);
    a.da_meteo = *prese;
    // Each key the design file omitted has been filled once this point is reached, so the same
    // test recovers the list: a date holding t_prog_est_C alone leaves t_prog_inv_C and
    // ur_prog_est_frac.
    for (std::string_view k : chiavi_progetto_da_meteo)
      if (!data(domanda.date, k)) a.chiavi_da_meteo.emplace_back(k);
  }
  return a;
}

}  // namespace quorvex
