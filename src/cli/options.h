// quorvex-calc's command line as one table: every option with its value, its help and the modes that take
// it. The parser, the checks of options that a mode does not take and --help all follow from the table.
#pragma once

#include <QString>
#include <optional>
#include <string>
#include <vector>

#include "core/calculation/campi.h"
#include "core/calculation/progetto.h"
#include "core/report/conversions.h"
#include "core/year/massa.h"
#include "files/results_out.h"

namespace quorvex::cli {

// What the tool is asked to do.
enum Modo : unsigned {
  singola = 1u << 0,  // one "Calcola" on the field options
  stanze = 1u << 1,   // every room of a rooms file (--rooms)
  anno = 1u << 2,     // a year of hours of one room (--weather)
  anni = 1u << 3,     // a year of hours of every room of a rooms file (--weather with --rooms)
  fusione = 1u << 4,  // the shards of a rooms run made one (--merge)
};

// The exit statuses.
inline constexpr int exit_ok = 0;
inline constexpr int exit_error = 1;
inline constexpr int exit_usage = 2;

// The command line as read and checked.
struct Argomenti {
  Modo modo = singola;
  int W = 748;  // [px] the client area (--size)
  int H = 761;
  Campi campi;  // the field options given; a field not given keeps its initial text
  Separators separatori;
  Progetto base;                  // the basis of --design, else the built-in one
  std::optional<QString> design;  // --design, when given
  // Files and folders asked for; empty when not given.
  QString png, svg, ops, results, sheet;
  QString rooms, out, report_dir, png_dir, svg_dir, sheet_dir;
  QString project_name, room_name, author;
  bool sheet_appendix = false;  // --sheet-appendix: the sheets end with the report
  int jobs = 1;                 // --jobs, else the number of processors
  // A year of hours.
  QString weather, hourly, report, hourly_dir;
  QString year_png, year_svg, year_png_dir, year_svg_dir;  // its pictures
  bool design_from_weather = false;
  // The keys the --design file gave, which the weather's design conditions do not override.
  std::vector<std::string> chiavi_design;
  // A shard of a rooms run (--shard): the k-th of n blocks of the rows, from 1; 0 for the whole file. `out`
  // is then the shard's own result file, `out_intero` the --out given, the whole run's.
  int shard_k = 0, shard_n = 0;
  QString out_intero;
  // --merge: the shards' result files, manifests or folders named.
  std::vector<QString> shard_da_unire;
  // The room's thermal mass of a year (options_massa.cpp): the options' texts, and what they give.
  QString massa, sup_pavimento, ua_finestre, ricambi, volume, sup_interne;
  std::optional<Massa> massa_stanza;
  // --csv: how every CSV file is written; not given, as each file's own rule says.
  std::optional<CsvConvention> csv;
};

// The outcome of reading the command line: the arguments to run, or a text to print and an exit status
// (--help, --version, a usage error, whose message is already on standard error).
struct Lettura {
  std::optional<Argomenti> argomenti;
  int status = exit_ok;
};

// Reads and checks `argv` (the program's name first). Prints --help and --version on standard output, a
// usage error on standard error.
Lettura leggi_riga_di_comando(int argc, char** argv);

// What the application object must offer for what `argv` asks, read before it exists from the option names
// alone: pictures and sheets need the font machinery of a GUI application, and the pictures of a year (also
// on a year's sheet) Qt Charts, which draws through Qt Widgets.
enum class Applicazione { core, gui, widgets };
Applicazione applicazione_necessaria(int argc, char** argv);

}  // namespace quorvex::cli
