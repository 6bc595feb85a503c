// The rooms of the rooms benchmarks: a building's worth of different rooms, the same for the core timing and
// for the rooms file that quorvex-calc reads, so both speak of the same calculations.
#pragma once

#include <cstddef>
#include <string>

#include "core/calculation/calcolo.h"

namespace quorvex_bench {

// Room i: outdoor temperatures over all three regimes (-5 ... 35 °C in steps of 0.5), humidities 35 ... 75 %,
// 1 to 8 occupants and envelopes, sun and other gains of ordinary rooms. Every one of them ends normally.
inline quorvex::Campi stanza(std::size_t i) {
  const auto testo = [](double v) {
    std::string s = std::to_string(v);
    s.erase(s.find_last_not_of('0') + 1);
    if (s.back() == '.') s.pop_back();
    return s;
  };
  quorvex::Campi c;
  c.occupanti = std::to_string(1 + i % 8);
  c.t_esterna = testo(-5 + 0.5 * static_cast<double>(i % 81));
  c.ur_esterna = std::to_string(35 + 10 * (i / 81 % 5));
  c.u_medio = testo(0.3 + 0.1 * static_cast<double>(i % 10));
  c.sup_disp = std::to_string(50 + 25 * (i % 11));
  c.rad_sol = std::to_string(100 * (i % 7));
  c.altre_fonti = std::to_string(50 * (i % 5));
  return c;
}

// Room i as a row of the rooms file that quorvex_bench_rooms_csv writes, with its line end, after the header
// `intestazione_csv`.
inline constexpr const char* intestazione_csv =
    "nome,occupanti,t-esterna,ur-esterna,u-medio,sup-disp,rad-sol,altre-fonti\n";
inline std::string riga_csv(std::size_t i) {
  const quorvex::Campi c = stanza(i);
  std::string r = "stanza ";
  r += std::to_string(i + 1);
  for (const std::string* t :
       {&c.occupanti, &c.t_esterna, &c.ur_esterna, &c.u_medio, &c.sup_disp, &c.rad_sol, &c.altre_fonti}) {
    r += ',';
    r += *t;
  }
  r += '\n';
  return r;
}

}  // namespace quorvex_bench
