// quorvex-calc's modes, one function each: it runs what the arguments ask and returns the exit status.
#pragma once

#include "cli/options.h"
#include "files/rooms_csv.h"

namespace quorvex {
struct IntestazioneFoglio;
}

namespace quorvex::cli {

// One "Calcola" on the field options: the report on standard output, the pictures, the drawing operations,
// the results and the sheet that were asked for. 0 when the calculation ended and every output was
// written, 1 otherwise.
int single_run_mode(const Argomenti& a);

// The title block of a one-room run's sheet (--sheet, a year's too): the options' project, room and author,
// the --design file (empty for the built-in basis), this version and the run's date; `appendice`: whether the
// sheet ends with the report.
IntestazioneFoglio intestazione_della_riga(const Argomenti& a, bool appendice);

// Every room of the rooms file: a table on standard output, the result file and the per-room files asked
// for. 0 when every room ended and every output was written, 1 when a room stopped or an output failed, 2
// when the rooms file or a design file it names cannot be used.
int rooms_mode(const Argomenti& a);

// The symbols each field of a room of a rooms file is read with: its cell's own decimal mark, the regional
// symbols for a field the file has no column for.
SeparatoriCampi separatori_della_stanza(const Stanza& stanza, const Separators& regionali);

// A year of hours of one room (--weather): the summary on standard output, the hourly table, the year's
// results and report that were asked for. 0 when every hour ran and every output was written, 1 when an
// hour stopped or an output failed, 2 when the weather file or the apertures cannot be used.
int year_mode(const Argomenti& a);

// A year of hours of every room (--weather with --rooms): a table of the rooms' years on standard output,
// the result file and the hourly tables asked for. Statuses as rooms_mode.
int rooms_year_mode(const Argomenti& a);

// The shards of a rooms run (--merge): the whole run's table on standard output, its result file and its
// status (0, or 1 when a room stopped or an output failed); 2 when the shards are not all those of one run,
// each done and as its manifest says.
int merge_mode(const Argomenti& a);

}  // namespace quorvex::cli
