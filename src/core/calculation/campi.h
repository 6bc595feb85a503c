// The seven input fields, listed once: the window's labels, the command-line options (also the rooms file's
// columns) with their help, the conversion of the texts and the sheet's rows of inputs all read this table,
// in the order Edit1 ... Edit7. A field's position in it is the index an ErroreCampo names.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>

#include "core/report/conversions.h"

namespace quorvex {

// The texts of the seven input fields, as typed.
struct Campi {
  Campi() = default;
  Campi(std::string e1, std::string e2, std::string e3, std::string e4, std::string e5, std::string e6,
        std::string e7, std::string a = {})
      : occupanti(std::move(e1)),
        t_esterna(std::move(e2)),
        ur_esterna(std::move(e3)),
        u_medio(std::move(e4)),
        sup_disp(std::move(e5)),
        rad_sol(std::move(e6)),
        altre_fonti(std::move(e7)),
        aperture(std::move(a)) {}

  std::string occupanti = "Edit1";    // number of occupants
  std::string t_esterna = "Edit2";    // outdoor temperature [°C]
  std::string ur_esterna = "Edit3";   // outdoor relative humidity [%]
  std::string u_medio = "Edit4";      // mean envelope transmittance [W/(m2 K)]
  std::string sup_disp = "Edit5";     // dispersing envelope area [m2]
  std::string rad_sol = "Edit6";      // solar gain entering the room [W]
  std::string altre_fonti = "Edit7";  // other internal gains [W]
  // The room's solar apertures for a year of hours ("S=2.5 E/90=1"); a Calcola does not read it.
  std::string aperture;
  // The texts of the room's thermal mass for a year, as a rooms file's cells give them (massa,
  // sup-pavimento, ua-finestre, ricambi, volume, sup-interne; empty: not given); a Calcola does not read
  // them.
  std::array<std::string, 6> massa;
};

// The fields by name: their positions in Campi and in campi_descritti (campo::t_esterna is Edit2's).
namespace campo {
enum : std::size_t { occupanti, t_esterna, ur_esterna, u_medio, sup_disp, rad_sol, altre_fonti };
}  // namespace campo

// The seven fields as the calculation converted them, with the quantities that follow from them and the
// design basis at once (the occupants' flows and gains).
struct Ingressi {
  std::int32_t n_occupanti = 0;  // occupants (Edit1)
  double taex = 0;               // [°C] outdoor temperature (Edit2)
  double ur_campo = 0;     // [%] outdoor relative humidity as typed (Edit3; above 100 a vapour pressure)
  double U_medio = 0;      // [W/(m2 K)] (Edit4)
  double sup_disp = 0;     // [m2] (Edit5)
  double rad_sol = 0;      // [W] solar gain (Edit6)
  double altre_fonti = 0;  // [W] other internal sources (Edit7)
  double ur_est = 0;       // [fraction] the humidity field / 100
  double portata_ve = 0;   // [kg/s] outdoor air flow (1e-7 with no occupants)
  double portata_H2O = 0;  // [kg/s] vapour released in the room
  double Q_int = 0;        // [W] other sources plus the occupants' heat
};

struct DescrizioneCampo {
  std::string Campi::*membro;
  const char* etichetta;    // the window's label beside the field (UTF-8)
  const char* opzione;      // the command-line option without its dashes, and the rooms file's column
  const char* valore;       // the option's value in --help
  const char* descrizione;  // what --help says of it (UTF-8)
  const char* voce;         // the sheet's name of the input (UTF-8)
  const char* unita;        // the sheet's unit (UTF-8), empty for a count
  bool intero;              // converted as a whole number (the others as reals)
  double (*convertito)(const Ingressi&);  // the field's value as converted
  // What the calculation says of a negative value, which this field cannot hold: in English (the command
  // line, the files) and Italian (the window), each followed by the value in parentheses; nullptr where a
  // negative value is meaningful (a temperature, a heat sink among the other sources).
  const char* negativo;
  const char* negativo_it;
};

inline constexpr std::array<DescrizioneCampo, 7> campi_descritti{{
    {&Campi::occupanti, "n. occupanti", "occupanti", "N",
     "Number of occupants, a whole number from 0 (a fraction is rounded, a half to the even number); each "
     "brings, by default, 15 m3/h of outdoor air, 90 g/h of vapour and 65 W of heat.",
     "n. occupanti", "", true, [](const Ingressi& i) -> double { return i.n_occupanti; },
     "The number of occupants cannot be negative", "Il numero di occupanti non pu\xC3\xB2 essere negativo"},
    {&Campi::t_esterna,
     "t esterna [\xC2\xB0"
     "C]",
     "t-esterna", "TEMP",
     "Outdoor air temperature [\xC2\xB0"
     "C], from \xE2\x88\x92"
     "50 to 50: by default above 24 the summer regime, below 20.2 the winter regime, in between the "
     "intermediate one.",
     "t esterna",
     "\xC2\xB0"
     "C",
     false, [](const Ingressi& i) { return i.taex; }, nullptr, nullptr},
    {&Campi::ur_esterna, "UR esterna [%]", "ur-esterna", "UR",
     "Outdoor relative humidity [%]; above 100: a vapour pressure, the value / 100 in Pa.", "UR esterna", "%",
     false, [](const Ingressi& i) { return i.ur_campo; }, "The outdoor relative humidity cannot be negative",
     "L'umidit\xC3\xA0 relativa esterna non pu\xC3\xB2 essere negativa"},
    {&Campi::u_medio, "U medio involucro [W/(m2 K)]", "u-medio", "U",
     "Mean thermal transmittance of the room's dispersing envelope [W/(m2 K)], 0 or more.",
     "U medio involucro", "W/(m2 K)", false, [](const Ingressi& i) { return i.U_medio; },
     "The mean transmittance cannot be negative", "La trasmittanza media non pu\xC3\xB2 essere negativa"},
    {&Campi::sup_disp, "Sup. disp. [m2]", "sup-disp", "AREA",
     "Area of the room's dispersing envelope [m2], 0 or more.", "Sup. disp.", "m2", false,
     [](const Ingressi& i) { return i.sup_disp; }, "The dispersing area cannot be negative",
     "La superficie disperdente non pu\xC3\xB2 essere negativa"},
    {&Campi::rad_sol, "Radiazione Solare entrante [W]", "rad-sol", "POWER",
     "Solar gain entering the room [W] in the current condition (the design cases take 300 W in summer, "
     "none in winter, by default).",
     "Radiazione solare entrante", "W", false, [](const Ingressi& i) { return i.rad_sol; },
     "The solar gain cannot be negative", "La radiazione solare non pu\xC3\xB2 essere negativa"},
    {&Campi::altre_fonti, "potenza altre fonti interne [W]:", "altre-fonti", "POWER",
     "Heat of the room's other internal sources [W], besides the occupants'.", "Potenza altre fonti interne",
     "W", false, [](const Ingressi& i) { return i.altre_fonti; }, nullptr, nullptr},
}};

// The symbols each field is read with, in the order of campi_descritti: the same regional ones for all seven
// in the window and on the command line; in a rooms file each cell's own.
using SeparatoriCampi = std::array<Separators, 7>;

inline SeparatoriCampi per_ogni_campo(const Separators& s) {
  return {s, s, s, s, s, s, s};
}

static_assert(campi_descritti[campo::occupanti].intero &&
                  campi_descritti[campo::altre_fonti].membro == &Campi::altre_fonti,
              "campi_descritti lists the fields in the order of Campo");

}  // namespace quorvex
