// The hours of a year as its pictures take them, kept while the year runs: plain data in Qt Core's terms, so
// that a run keeps them without loading the drawing, which reads them only when a picture is asked for.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "core/year/anno.h"

namespace quorvex {

// One hour of the year as the pictures take it: where it stands in the carpet, its coil powers as the year
// computed them (0 unless it ran) and the cycle it ran.
struct OraFigura {
  double pot_BC = 0;        // [W] heating coil, >= 0: heating, or post-heating in the summer cycle
  double pot_BF = 0;        // [W] cooling coil, with the system's sign (<= 0 when it cools)
  std::int16_t giorno = 0;  // day of the year, 0 on 1 January
  std::int8_t ora = 0;      // hour of the day, 0 ... 23 (the file's hour H is H - 1)
  std::int8_t mese = 0;     // 1 ... 12
  OraAnno::Esito esito = OraAnno::Esito::spento;
  bool estivo = false;     // the summer cycle ran: its heating coil post-heats
  bool con_massa = false;  // a room with mass: the carpet shows its ideal need
  double fabbisogno = 0;   // [W] the ideal need, + heating, - cooling
};

// The hours of a year kept for its pictures, as esegui_anno hands them over.
struct OreAnno {
  std::vector<OraFigura> ore;
  int giorni = 0;  // days of the file: the carpet's columns

  void aggiungi(const OraAnno& ora);
};

// What the pictures of one year are drawn from; both must outlive every drawing made of them.
struct FigureAnno {
  const RisultatoAnno* anno = nullptr;
  const OreAnno* ore = nullptr;
  std::string decimale = ".";  // the decimal symbol of the numbers shown
};

}  // namespace quorvex
