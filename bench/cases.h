// The load cases that the benchmarks time and the call counts tool counts, so both speak of the same runs.
#pragma once

#include <string>
#include <string_view>

#include "core/calculation/calcolo.h"

namespace quorvex_bench {

struct Caso {
  const char* nome;
  const char* occupanti;
  const char* t_esterna;
  const char* ur_esterna;
  const char* u_medio;
  const char* sup_disp;
  const char* rad_sol;
  const char* altre_fonti;

  quorvex::Campi campi() const {
    quorvex::Campi c;
    c.occupanti = occupanti;
    c.t_esterna = t_esterna;
    c.ur_esterna = ur_esterna;
    c.u_medio = u_medio;
    c.sup_disp = sup_disp;
    c.rad_sol = rad_sol;
    c.altre_fonti = altre_fonti;
    return c;
  }
};

// The typical cases: a room of 100 m2 of envelope with two occupants, in the three regimes. Then loads large
// against the ventilation flow of one occupant: the summer searches grow the flow by 10 % per pass, so the
// pass count follows the logarithm of the load.
inline constexpr Caso kEstivo{"estivo", "2",   "30",  "60",
                              "0.5",    "100", "300", "0"};  // summer regime and cycle
inline constexpr Caso kInvernale{"invernale", "2", "10", "60", "0.5", "100", "300", "0"};
inline constexpr Caso kIntermedio{"intermedio", "2", "22", "50", "0.5", "100", "300", "0"};
inline constexpr Caso kMoltePassate{"molte_passate", "1", "30", "60", "1", "1000", "300", "0"};
inline constexpr Caso kMoltissimePassate{"moltissime_passate", "1", "30", "60", "1", "100000000", "300", "0"};

inline constexpr Caso kCasi[] = {kEstivo, kInvernale, kIntermedio, kMoltePassate, kMoltissimePassate};

// The decimal separator "." and grouping "," of the command-line examples.
inline const quorvex::Separators kSeparatori{".", ","};

// Passes of the summer supply searches: the report lines that start with "tI: ".
inline std::size_t passate(std::string_view report) {
  std::size_t n = report.starts_with("tI: ") ? 1 : 0;
  for (std::size_t p = report.find("\r\ntI: "); p != std::string_view::npos;
       p = report.find("\r\ntI: ", p + 2))
    ++n;
  return n;
}

}  // namespace quorvex_bench
