// The whole "Calcola" on arbitrary field texts and client sizes: the paint of the window at that size, then
// one click on a recording canvas with the report in memory.
//
// Input: lines separated by "\n". The first line chooses the window: up to three numbers (any other byte
// separates them) give the client width and height, each folded into 1 ... 4000 px (748 x 761 when missing),
// and the regional symbols (by the third number modulo 3: 0 the point with "," grouping, 1 the comma with "."
// grouping, 2 the comma with a narrow no-break space as grouping, as the French locale has).
// The next seven lines are Edit1 ... Edit7; the seventh takes the rest of the input, newlines included; a
// missing field is empty.
//
// Invariants:
// - the click ends normally or stops with one of the system's messages; no other exception, no sanitizer
//   report; the paint never throws;
// - neither the report nor any text drawn spells a NaN or an infinity, nor does the stop message;
// - the report is a run of complete lines (empty, or ending in CR LF), also when the run stops, except the
//   items written before a value that stopped the run; a run that ends normally ends with the lighting line
//   of the demand and has drawn the seven rows of the results;
// - nothing that earlier clicks left changes a click: a context that has run every earlier input gives the
//   same report, drawing and stop as a fresh one;
// - the click with every check at its statement gives the same report, drawing and stop as the click with
//   its statement checks deferred.
// The time bound is libFuzzer's -timeout.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "core/calculation/rinvio.h"
#include "core/calculation/sequenza.h"
#include "core/chart/recording_canvas.h"
#include "core/moist_air/moist_air.h"
#include "core/report/calc_error.h"
#include "core/report/output.h"
#include "fuzz_invariants.h"
#include "paint/client_area.h"

namespace {

using namespace quorvex;
using quorvex::fuzz::require;

struct Finestra {
  int W = 748;
  int H = 761;
  Separators separatori;
};

int lato(std::uint64_t n) {
  return n == 0 ? 1 : static_cast<int>(1 + (n - 1) % 4000);
}

Finestra leggi_finestra(std::string_view line) {
  std::uint64_t numeri[3] = {748, 761, 0};
  int trovati = 0;
  std::size_t i = 0;
  while (i < line.size() && trovati < 3) {
    if (line[i] < '0' || line[i] > '9') {
      ++i;
      continue;
    }
    std::uint64_t n = 0;
    for (; i < line.size() && line[i] >= '0' && line[i] <= '9'; ++i) {
      if (n < 1'000'000'000) n = n * 10 + static_cast<std::uint64_t>(line[i] - '0');
    }
    numeri[trovati++] = n;
  }
  static const Separators simboli[] = {{".", ","}, {",", "."}, {",", "\xE2\x80\xAF"}};
  return Finestra{lato(numeri[0]), lato(numeri[1]), simboli[numeri[2] % 3]};
}

struct Esito {
  std::string report;
  std::vector<CanvasOp> ops;
  bool fermato = false;
  std::string messaggio;
};

bool same_ops(const std::vector<CanvasOp>& a, const std::vector<CanvasOp>& b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    const CanvasOp& x = a[i];
    const CanvasOp& y = b[i];
    if (x.kind != y.kind || x.a != y.a || x.b != y.b || x.c != y.c || x.d != y.d || x.text != y.text)
      return false;
  }
  return true;
}

// The paint at the window's size, then one click, as the window and quorvex-calc run them.
Esito clic(Output& out, StringSink& sink, Telaio& telaio, const Campi& campi, const Finestra& f,
           const Separators& s) {
  RecordingCanvas paint;
  FormPaint(telaio, paint, f.W, f.H, s.decimal, p_atm_standard);
  for (const CanvasOp& op : paint.ops()) {
    require(!fuzz::spells_non_finite(op.text), "the paint drew a non-finite label", op.text);
  }
  sink.text.clear();
  RecordingCanvas disegno;
  Esito e;
  try {
    Stadi fatto;
    esegui_sequenza(campi, s, Progetto{}, f.W, f.H, Uscite{telaio, out, disegno}, fatto, tabella_risultati);
  } catch (const CalcError& error) {
    e.fermato = true;
    e.messaggio = error.what();
  } catch (const std::exception& error) {
    fuzz::violation("an exception other than CalcError escaped the click", error.what());
  }
  e.report = std::move(sink.text);
  e.ops = disegno.ops();
  return e;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string_view input(reinterpret_cast<const char*>(data), size);
  std::vector<std::string_view> righe;
  while (righe.size() < 7) {
    const std::size_t a_capo = input.find('\n');
    if (a_capo == std::string_view::npos) break;
    righe.push_back(input.substr(0, a_capo));
    input.remove_prefix(a_capo + 1);
  }
  righe.push_back(input);  // the last field (or the window line) takes the rest
  righe.resize(8);

  const Finestra finestra = leggi_finestra(righe[0]);
  const Campi campi{std::string(righe[1]), std::string(righe[2]), std::string(righe[3]),
                    std::string(righe[4]), std::string(righe[5]), std::string(righe[6]),
                    std::string(righe[7])};
  const Separators& separatori = finestra.separatori;

  // A frame and a channel that live through every input of the run, like the window's.
  static StringSink sink_vissuto;
  static Output out_vissuto(sink_vissuto);
  static Telaio telaio_vissuto;
  const Esito e = clic(out_vissuto, sink_vissuto, telaio_vissuto, campi, finestra, separatori);

  require(!e.fermato || fuzz::known_calcola_stop(e.messaggio), "the click stopped with an unknown message",
          e.messaggio);
  require(!fuzz::spells_non_finite(e.messaggio), "the stop message spells a non-finite value", e.messaggio);
  require(!fuzz::spells_non_finite(e.report), "the report spells a non-finite value", e.report);
  for (const CanvasOp& op : e.ops) {
    require(!fuzz::spells_non_finite(op.text), "the click drew a non-finite text", op.text);
  }
  require(fuzz::complete_lines(e.report, e.fermato), "the report ends inside a line", e.report);
  if (!e.fermato) {
    const std::size_t ultima = e.report.rfind("\r\n", e.report.size() - 3);
    const std::string_view ultima_riga =
        std::string_view(e.report).substr(ultima == std::string::npos ? 0 : ultima + 2);
    require(ultima_riga.starts_with("potenza da lampade: "), "a complete run does not end with the demand",
            ultima_riga);
    // The results table is the last thing drawn: per row a label at x 470 and a value at x 610.
    require(e.ops.size() >= 14, "a complete run did not draw the results");
    const CanvasOp* tabella = e.ops.data() + e.ops.size() - 14;
    for (int riga = 0; riga < 7; ++riga) {
      for (int colonna = 0; colonna < 2; ++colonna) {
        const CanvasOp& op = tabella[2 * riga + colonna];
        require(op.kind == CanvasOp::Kind::text_out && op.a == (colonna == 0 ? 470 : 610) &&
                    op.b == 580 + 25 * riga,
                "a complete run did not end with the seven rows of the results", op.text);
      }
    }
  }

  StringSink sink_nuovo;
  Output out_nuovo(sink_nuovo);
  Telaio telaio_nuovo;
  const Esito n = clic(out_nuovo, sink_nuovo, telaio_nuovo, campi, finestra, separatori);
  require(n.fermato == e.fermato && n.messaggio == e.messaggio, "an earlier click changed how this one stops",
          e.messaggio + " vs fresh " + n.messaggio);
  require(n.report == e.report, "an earlier click changed this one's report");
  require(same_ops(n.ops, e.ops), "an earlier click changed this one's drawing");

  // The click with every check at its statement: the deferred checks must not change a byte of it.
  StringSink sink_puntuale;
  Output out_puntuale(sink_puntuale);
  Telaio telaio_puntuale;
  const SoloControlliPuntuali puntuali;
  const Esito p = clic(out_puntuale, sink_puntuale, telaio_puntuale, campi, finestra, separatori);
  require(p.fermato == e.fermato && p.messaggio == e.messaggio,
          "the click with every check stops otherwise than with deferred checks",
          e.messaggio + " vs " + p.messaggio);
  require(p.report == e.report, "the click with every check reports otherwise than with deferred checks");
  require(same_ops(p.ops, e.ops), "the click with every check draws otherwise than with deferred checks");
  return 0;
}
