// A year of hourly weather as plain values: the station, the design conditions its header gives, and one
// record per hour. The weather file is read at the edge (src/files/weather.h); the core only takes these.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace quorvex {

// Where the weather was measured.
struct Stazione {
  std::string citta;       // UTF-8
  std::string regione;     // state or province
  std::string paese;       // country code
  std::string fonte;       // the data source as the file names it ("IGDG", "TMY3" ...)
  std::string wmo;         // station number
  double latitudine = 0;   // [deg] + north
  double longitudine = 0;  // [deg] + east
  double fuso = 0;         // [h] time zone, hours from UTC, + east
  double altitudine = 0;   // [m]
};

// The design conditions of the header, where it gives them.
struct CondizioniProgettoMeteo {
  double t_inv_996 = 0;  // [°C] heating dry bulb, 99.6 %
  double t_est_04 = 0;   // [°C] cooling dry bulb, 0.4 %
  double t_bu_04 = 0;    // [°C] mean coincident wet bulb of the cooling 0.4 % dry bulb
};

// One hourly record.
struct OraMeteo {
  std::int32_t mese = 0;         // 1 ... 12
  std::int32_t giorno = 0;       // day of the month, 1 ... 31
  std::int32_t ora = 0;          // hour of the file, 1 ... 24: hour 1 is 00:01 ... 01:00 local standard time
  std::int32_t giorno_anno = 0;  // 1 on 1 January, counting 29 February where the file has it
  std::int32_t giorno_settimana = 0;  // 0 Monday ... 6 Sunday
  double t_bs = 0;                    // [°C] dry bulb
  double ur = 0;                      // [%] relative humidity as the file gives it, above 100 cut to 100
  double ghi =
      0;  // [W/m2] global horizontal irradiation over the hour (Wh/m2), missing, negative or impossible: 0
  double dni = 0;                      // [W/m2] direct normal
  double dhi = 0;                      // [W/m2] diffuse horizontal
  bool irradiazione_mancante = false;  // one of the three was missing or negative, and counts as 0
  // One of the three was above what the sky can give at the hour's highest sun (the physically possible
  // limits of irradiazione_possibile): it counts as missing (irradiazione_mancante, and 0) too.
  bool irradiazione_impossibile = false;
};

struct AnnoMeteo {
  Stazione stazione;
  std::optional<CondizioniProgettoMeteo> progetto;  // none for "DESIGN CONDITIONS,0"
  std::vector<OraMeteo> ore;                        // 8760, or 8784 with 29 February
};

}  // namespace quorvex
