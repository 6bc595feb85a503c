// What goes on the calculation sheet of one run, taken from the record of a "Calcola" that ended, and
// formatted for the page.
#pragma once

#include <QString>
#include <string>

#include "core/calculation/corsa.h"
#include "core/year/anno.h"
#include "files/year_out.h"
#include "paint/year_pictures.h"
#include "sheet/intestazione.h"
#include "sheet/sheet.h"

namespace quorvex {

// A real in its shortest form that reads back as the same double, with `decimale` as the decimal symbol.
QString numero_esatto(double v, const std::string& decimale);

// A real with `decimali` digits after the decimal symbol `decimale`; a dash for one that is not finite (the
// relative humidity outside the range of the saturation pressure).
QString numero_fisso(double v, int decimali, const std::string& decimale);

// The sheet's name and unit of a design parameter: "Temperatura esterna di progetto, estate" and "°C" for
// t_prog_est_C (the name is the parameter table's). A relative humidity (a key ending in _frac) is shown as a
// percentage (unit "%").
struct NomeParametro {
  QString nome;
  QString unita;
  bool percento = false;
};
NomeParametro nome_parametro(const ParametroProgetto& p);

// The sheet of `corsa`, a run that ended: its fields as converted with the symbols they were read with, its
// design basis, the method, its results with the chart of its cycle, the design cases that choose the unit,
// and, when the title block asks for it, its report (the appendix; the run must have kept it).
DatiFoglio componi_foglio(const IntestazioneFoglio& intestazione, const Corsa& corsa);

// The sheet of a room's year of hours, which has no current condition: the title block, the fields the year
// takes (the outdoor condition and the typed solar gain are the weather's) and the apertures, the design
// basis, the method, the design cases that choose the unit, and the page "Fabbisogno annuo": the weather
// file and its place, the plant's schedule, the monthly tables, the year's energies, its peaks with their
// date, the hours stopped or beyond the installed powers and the design flow, and the three pictures. Numbers
// with `decimale` as the decimal symbol. The pictures are drawn from `anno` and `ore` when the sheet is
// painted: both must outlive the sheet. No appendix: the report of a year is its hours.
DatiFoglio componi_foglio_anno(const IntestazioneFoglio& intestazione, const DescrizioneAnno& descrizione,
                               const RisultatoAnno& anno, const OreAnno& ore, const std::string& decimale);

}  // namespace quorvex
