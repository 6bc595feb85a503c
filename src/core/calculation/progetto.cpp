// The table of the design basis's parameters.
#include "core/calculation/progetto.h"

#include <array>

namespace quorvex {

namespace {

using T = TipoParametro;
using P = Progetto;

constexpr std::string_view gradi =
    "\xC2\xB0"
    "C";

const std::array<ParametroProgetto, 22> tabella{{
    {"t_prog_est_C", gradi, "summer design outdoor temperature", T::reale, &P::t_prog_est},
    {"ur_prog_est_frac", "", "summer design outdoor relative humidity", T::frazione, &P::ur_prog_est},
    {"rad_sol_est_W", "W", "summer design solar gain", T::reale, &P::rad_sol_est},
    {"t_prog_inv_C", gradi, "winter design outdoor temperature", T::reale, &P::t_prog_inv},
    {"ur_prog_inv_frac", "", "winter design outdoor relative humidity", T::frazione, &P::ur_prog_inv},
    {"rad_sol_inv_W", "W", "winter design solar gain", T::reale, &P::rad_sol_inv},
    {"t_est_giorno_C", gradi, "summer room set-point, day", T::reale, &P::t_est_giorno},
    {"t_est_notte_C", gradi, "summer room set-point, night", T::reale, &P::t_est_notte},
    {"banda_est_K", "K", "band below the summer day set-point still summer", T::reale, &P::banda_est},
    {"t_inv_giorno_C", gradi, "winter room set-point, day", T::reale, &P::t_inv_giorno},
    {"t_inv_notte_C", gradi, "winter room set-point, night", T::reale, &P::t_inv_notte},
    {"banda_inv_K", "K", "band above the winter day set-point still winter", T::reale, &P::banda_inv},
    {"urA_frac", "", "room relative humidity", T::frazione, &P::urA},
    {"ora_h", "h", "hour of the current condition", T::intero, nullptr, &P::ora},
    {"ora_inizio_h", "h", "first hour of the day period", T::intero, nullptr, &P::ora_inizio},
    {"ora_fine_h", "h", "end of the day period", T::intero, nullptr, &P::ora_fine},
    {"rend_gen", "", "generator efficiency", T::reale, &P::rend_gen},
    {"cop_nom", "", "nominal chiller COP", T::reale, &P::cop_nom},
    {"pot_lampade_W", "W", "lamp power", T::intero, nullptr, &P::pot_lampade},
    {"aria_esterna_m3_h_per_occupante", "m3/h", "outdoor air per occupant", T::reale,
     &P::aria_esterna_m3_h_per_occupante},
    {"vapore_g_h_per_occupante", "g/h", "vapour released per occupant", T::reale,
     &P::vapore_g_h_per_occupante},
    {"calore_W_per_occupante", "W", "sensible gain per occupant", T::intero, nullptr,
     &P::calore_W_per_occupante},
}};

}  // namespace

std::span<const ParametroProgetto> parametri_progetto() {
  return tabella;
}

const ParametroProgetto* trova_parametro(std::string_view chiave) {
  for (const ParametroProgetto& p : tabella) {
    if (p.chiave == chiave) return &p;
  }
  return nullptr;
}

}  // namespace quorvex
