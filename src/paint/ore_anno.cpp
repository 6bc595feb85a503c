/*
 * Copies each hour into a plain record that keeps no pointer to its weather data.
 */
#include "paint/ore_anno.h"

#include <algorithm>

#include "core/year/meteo.h"

namespace quorvex {

void OreAnno::aggiungi(const OraAnno& o) {
  const OraMeteo& m = *o.meteo;
  const int giorno = m.giorno_anno - 1;
  ore.push_back({o.pot_BC, o.pot_BF, static_cast<std::int16_t>(giorno), static_cast<std::int8_t>(m.ora - 1),
                 static_cast<std::int8_t>(m.mese), o.esito, o.ciclo == "estivo", o.con_massa, o.fabbisogno});
  // Day index 364 gives 365 columns, whatever order the hours come in.
  giorni = std::max(giorni, giorno + 1);
}

}  // namespace quorvex
