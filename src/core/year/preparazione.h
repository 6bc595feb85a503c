// The preparation of a year of hours, one step for every front end (the window, the command line, each room
// of a rooms file), so that the same inputs are refused at the same place with the same words: the room's
// fields, its apertures, the weather table, the year's site, and the design conditions of the weather where
// they are asked for. The weather table is read by the caller (the core reads no file), when the step asks
// for it: after the fields and the apertures, so that a field is refused before a file is opened.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/calculation/campi.h"
#include "core/calculation/progetto.h"
#include "core/report/calc_error.h"
#include "core/report/conversions.h"
#include "core/report/output.h"
#include "core/year/anno.h"
#include "core/year/meteo.h"

namespace quorvex {

// The basis `base` with the design conditions of the weather `meteo` in the keys that `date` (the keys the
// design file gave) does not hold: the winter design temperature the heating 99.6 % dry bulb, the summer one
// the cooling 0.4 % dry bulb, the summer design humidity that of the 0.4 % dry bulb with its mean coincident
// wet bulb at the site's pressure p_atm [Pa] (ur_bulbo_umido); a file without design conditions gives them
// from its hours (progetto_dalle_ore). Returns what was taken, in the words of the year's summary (UTF-8);
// nothing, with `errore` set ("--design-from-weather: ..."), when they cannot be taken.
std::optional<std::string> progetto_da_meteo(const AnnoMeteo& meteo, const std::vector<std::string>& date,
                                             double p_atm, Progetto& base, std::string* errore);

// The keys progetto_da_meteo may take from the weather.
inline constexpr std::string_view chiavi_progetto_da_meteo[] = {"t_prog_inv_C", "t_prog_est_C",
                                                                "ur_prog_est_frac"};

// What a year is prepared from.
struct DomandaPreparazione {
  Campi campi;                     // the seven fields and the apertures, as typed
  SeparatoriCampi separatori;      // the symbols each field is read with
  Separators separatori_aperture;  // those the apertures are read with
  Progetto base;
  bool da_meteo = false;          // the design conditions from the weather file
  std::vector<std::string> date;  // the keys the design file gave, which the weather does not replace
  int W = 748, H = 761;           // [px] the frame the report's positions are mapped in
};

// Why a year cannot start, in the order the step looks: a field (its index in campi_descritti, as
// ErroreCampo), the apertures, the weather table, the site (the weather file's elevation), the design
// conditions of the weather.
struct RifiutoPreparazione {
  enum class Dove { campo, aperture, meteo, sito, progetto_da_meteo } dove = Dove::meteo;
  std::string messaggio;  // the field's conversion message, or the whole message of the others
  int campo = -1;
  ErroreCampo::Motivo motivo = ErroreCampo::Motivo::non_numero;
  std::string valore;  // the refused value of a field, as ErroreCampo has it
};

// A year ready to run: the request (its `meteo` the table the caller handed, which must outlive it), the
// site, and what the weather gave the basis (empty without da_meteo).
struct AnnoPreparato {
  RichiestaAnno richiesta;
  SitoAnno sito;
  std::string da_meteo;                      // the summary's words
  std::vector<std::string> chiavi_da_meteo;  // the keys it took
};

// Prepares the year of `domanda`: reads the fields (their report lines on `out`, as a year reads them: no
// outdoor condition), then the apertures, then asks `meteo` for the weather table (nullptr with its message
// in the string when it cannot be read), then finds the site (sito_dell_anno) and takes the design conditions
// of the weather where asked. The first refusal is returned in `rifiuto`, and nothing else runs. Whatever
// floating-point state the caller left, the step runs in its own (FloatingPointScope).
std::optional<AnnoPreparato> prepara_anno(const DomandaPreparazione& domanda, Output& out,
                                          const std::function<const AnnoMeteo*(std::string*)>& meteo,
                                          RifiutoPreparazione* rifiuto);

}  // namespace quorvex
