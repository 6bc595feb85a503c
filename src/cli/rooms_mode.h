// quorvex-calc --rooms: every room of a rooms file, one "Calcola" each, on several threads; a table on
// standard output, and the result files and per-room reports and pictures that were asked for.
#pragma once

#include <QString>
#include <optional>

#include "core/calculation/calcolo.h"
#include "core/calculation/progetto.h"
#include "core/report/conversions.h"
#include "sheet/contenuto.h"

namespace quorvex {

struct OpzioniRooms {
  QString rooms;                  // the rooms file
  Campi predefiniti;              // the field options given, else the fields' initial texts
  std::optional<QString> design;  // --design, when given
  Progetto base;                  // its basis (the built-in one without --design)
  int W = 748;
  int H = 761;
  Separators separatori;
  int jobs = 1;
  QString out;  // --out FILE.csv or FILE.json, empty for none
  QString report_dir, png_dir, svg_dir;
  QString sheet_dir;                // a calculation sheet per room that ends, empty for none
  IntestazioneFoglio intestazione;  // the sheets' project, author, version and date; the room is its nome
};

// Writes `message` on standard error after the tool's name, as every message of quorvex-calc.
void errore(const QString& message);

// Runs the rooms; returns the exit status: 0 when every room ended, 1 when any stopped or an output could not
// be written, 2 when the rooms file or a design file it names cannot be used.
int esegui_rooms(const OpzioniRooms& o);

}  // namespace quorvex
