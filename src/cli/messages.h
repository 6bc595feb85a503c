// How quorvex-calc speaks: its messages on standard error after its name, and every byte of standard output
// through the one sink that fails on a closed or full standard output.
#pragma once

#include <QByteArray>
#include <QString>
#include <cstddef>
#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/calculation/campi.h"
#include "core/report/calc_error.h"
#include "files/file_write.h"
#include "files/input_file.h"
#include "files/standard_descriptors.h"

namespace quorvex::cli {

// Writes "quorvex-calc: " `message`, its control characters escaped (escape_controls), and a line end on
// standard error.
void report_error(const QString& message);

// What a rooms run (or a merge of its shards) says on standard error once its table is out: the rooms whose
// outdoor humidity was read as a vapour pressure, the rooms that stopped and, for years, the rooms with hours
// that stopped; each list the first ones, then how many more. Whether the run ends with exit 1 for them is
// the caller's.
struct FineStanze {
  bool anni = false;       // rooms' years
  std::size_t stanze = 0;  // the rooms run
  std::size_t n_vapore = 0;
  const std::vector<QString>* vapore = nullptr;
  std::size_t n_fermate = 0;
  const std::vector<QString>* fermate = nullptr;
  bool fogli = false;  // sheets were asked for each room
  std::size_t con_ore_fermate = 0;
};
void riporta_fine_stanze(const FineStanze& f);

// Writes `text` (`what`: "the help text", "the table" ...) on standard output through `out`. False, with
// the reason on standard error ("cannot write the table to standard output: Bad file descriptor"), when a
// byte did not go out.
bool write_standard_output(StandardOutputSink& out, const char* what, std::string_view text);

// The message of a run whose report or summary did not reach standard output, which therefore writes none of
// the files it was asked for: a result without the report it belongs to would pass for a whole run.
QString no_output_without_report();

// Says `why` on standard error when there is one (an output refused: RunInputs::refused_outputs): whether
// there was.
bool refused(const QString& why);

// The end of a run over the rooms of a file (rooms, rooms' years): the result file `uscita` (to `out`)
// ends with `fine` and goes in place, unless the rooms file changed while they ran (`guasto`: then no
// result file at all); then the per-room files that could not be written, the first `problemi` of
// `n_problemi`. Each said on standard error; false when any of it failed.
bool finish_rooms_file(const QString& guasto, std::optional<WholeFileStream>& uscita, const QString& out,
                       const QByteArray& fine, const std::vector<QString>& problemi, std::size_t n_problemi);

// The outdoor humidity a run read as a vapour pressure: a field above 100 is the vapour pressure / 100 in Pa,
// as the calculation has always read it. "--ur-esterna 150 is read as a vapour pressure of 1.5 Pa" (for a
// rooms file's cell, "ur-esterna 150 ..."); none for 100 or less.
// What follows the message of a field refused as no number, so that the user sees what was read: " (the
// text is 'abc')", or " (not given: the field keeps its initial text 'Edit5')"; empty for another refusal
// or no field. The text is shown escaped.
std::string testo_rifiutato(const Campi& campi, int campo, ErroreCampo::Motivo motivo);

std::optional<QString> nota_pressione_vapore(const Campi& campi, const Ingressi& ingressi, bool colonna);

}  // namespace quorvex::cli
