// quorvex-calc's front end on arbitrary option values: the program's own main() (built into this target
// under another name) runs with --size, the seven field options and --ops, and what it writes is held to an
// independent reading of the same input and to a direct run of the core.
//
// Input: lines separated by "\n". The first line is the value of --size, the next seven the values of
// --occupanti ... --altre-fonti (the seventh takes the rest of the input); each value is passed as the
// argument after its option, cut at its first NUL byte as a command line would. Sizes are accepted up to
// 16384 x 16384, so the paint and the calculation run at every accepted size.
//
// Invariants:
// - the exit status is 2 exactly when the --size value is not "W x H" with 1 to 6 ASCII digits a side and
//   sides from 1 to 16384 (ASCII white space allowed around each number), read here by a regular
//   expression; then nothing is reported and no --ops file is written;
// - otherwise the status is 0 or 1, and the report on standard output, the stop message on standard error
//   (after the note of a humidity above 100 read as a vapour pressure) and the exit status are those of the
//   core run directly on the same field texts at the same size: the option values reach the fields
//   unchanged;
// - the --ops file reads back, line by line, into exactly the paint of the window at that size and the
//   drawing of that run: "# paint", its operations, "# calcola", the calculation's, each text with the
//   rotation in force when it was drawn.
// The time bound is libFuzzer's -timeout.
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <regex>
#include <string>
#include <string_view>
#include <vector>

#include "cli/messages.h"
#include "core/calculation/sequenza.h"
#include "core/chart/recording_canvas.h"
#include "core/moist_air/moist_air.h"
#include "core/report/calc_error.h"
#include "core/report/number_forms.h"
#include "core/report/output.h"
#include "core/report/visible_text.h"
#include "files/regional.h"
#include "fuzz_invariants.h"
#include "paint/client_area.h"

int quorvex_calc_main(int argc, char** argv);

namespace {

using namespace quorvex;
using quorvex::fuzz::require;

constexpr int max_lato = 16384;

// The size as the interface describes it, read independently of the program's hand-written reader.
std::optional<std::pair<int, int>> dimensione_attesa(const std::string& testo) {
  // The white space class holds the six characters themselves (a POSIX bracket takes no escapes).
  static const std::string spazio = "[ \t\n\v\f\r]*";
  static const std::regex forma(
      "^" + spazio + "([0-9]{1,6})" + spazio + "[xX]" + spazio + "([0-9]{1,6})" + spazio + "$",
      std::regex::extended);
  std::smatch m;
  if (!std::regex_match(testo, m, forma)) return std::nullopt;
  const auto lato = [](const std::string& cifre) {
    int v = 0;
    std::from_chars(cifre.data(), cifre.data() + cifre.size(), v);
    return v;
  };
  const int w = lato(m[1].str());
  const int h = lato(m[2].str());
  if (w < 1 || h < 1 || w > max_lato || h > max_lato) return std::nullopt;
  return std::make_pair(w, h);
}

// An in-memory file with a name that the program can open (/proc/self/fd/N).
struct FileInMemoria {
  int fd = ::memfd_create("quorvex-fuzz", MFD_CLOEXEC);
  std::string nome() const { return "/proc/self/fd/" + std::to_string(fd); }
  void svuota() const {
    require(::ftruncate(fd, 0) == 0, "cannot empty an in-memory file");
    ::lseek(fd, 0, SEEK_SET);
  }
  std::string contenuto() const {
    std::string s;
    char buf[65536];
    off_t pos = 0;
    for (ssize_t n; (n = ::pread(fd, buf, sizeof buf, pos)) > 0; pos += n)
      s.append(buf, static_cast<std::size_t>(n));
    return s;
  }
};

struct EsitoProgramma {
  int status = -1;
  std::string report;
  std::string errori;
  std::string ops;
};

// Runs the program's main() with standard output and standard error captured.
EsitoProgramma esegui(std::vector<std::string> args, const FileInMemoria& uscita, const FileInMemoria& ops) {
  uscita.svuota();
  ops.svuota();
  std::vector<char*> argv;
  for (std::string& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  int argc = static_cast<int>(args.size());

  char* errori = nullptr;
  std::size_t lunghezza = 0;
  std::FILE* memoria = ::open_memstream(&errori, &lunghezza);
  std::FILE* stderr_prima = stderr;
  stderr = memoria;  // the program's messages go through stdio; sanitizer reports still reach descriptor 2
  const int stdout_prima = ::dup(1);
  ::dup2(uscita.fd, 1);
  EsitoProgramma e;
  e.status = quorvex_calc_main(argc, argv.data());
  ::dup2(stdout_prima, 1);
  ::close(stdout_prima);
  stderr = stderr_prima;
  std::fclose(memoria);
  e.errori.assign(errori, lunghezza);
  std::free(errori);
  e.report = uscita.contenuto();
  e.ops = ops.contenuto();
  return e;
}

// The --ops listing read back into operations. Escapement changes do not appear in the listing: each text
// carries the rotation in force, which the comparison below takes from the recorded changes.
struct OpLetta {
  CanvasOp op;
  int escapement = 0;
};

std::optional<std::vector<OpLetta>> leggi_ops(std::string_view testo, std::string_view inizio,
                                              std::string_view fine, std::size_t& pos) {
  std::vector<OpLetta> ops;
  const auto riga = [&]() -> std::optional<std::string_view> {
    if (pos >= testo.size()) return std::nullopt;
    const std::size_t a_capo = testo.find('\n', pos);
    if (a_capo == std::string_view::npos) return std::nullopt;  // every line ends with a line feed
    const std::string_view r = testo.substr(pos, a_capo - pos);
    pos = a_capo + 1;
    return r;
  };
  if (riga() != inizio) return std::nullopt;
  for (;;) {
    const std::size_t prima = pos;
    const auto r = riga();
    if (!r) {
      pos = prima;
      return fine.empty() ? std::optional(ops) : std::nullopt;
    }
    if (!fine.empty() && *r == fine) {
      pos = prima;
      return ops;
    }
    // Words: the kind, then integers; a text's string is the rest of the line after three integers.
    std::string_view resto = *r;
    const auto parola = [&]() {
      const std::size_t spazio = resto.find(' ');
      const std::string_view p = resto.substr(0, spazio);
      resto = spazio == std::string_view::npos ? std::string_view() : resto.substr(spazio + 1);
      return p;
    };
    const auto intero = [&](int& v) {
      const std::string_view p = parola();
      const auto [fine_num, ec] = std::from_chars(p.data(), p.data() + p.size(), v);
      return ec == std::errc() && fine_num == p.data() + p.size() && !p.empty();
    };
    OpLetta l;
    const std::string_view tipo = parola();
    bool ok = true;
    if (tipo == "pen") {
      l.op.kind = CanvasOp::Kind::pen_color;
      ok = intero(l.op.a) && intero(l.op.b) && intero(l.op.c) && resto.empty();
    } else if (tipo == "style") {
      l.op.kind = CanvasOp::Kind::pen_style;
      ok = resto == "solid" || resto == "dot";
      l.op.a = resto == "dot" ? 1 : 0;
    } else if (tipo == "move" || tipo == "line") {
      l.op.kind = tipo == "move" ? CanvasOp::Kind::move_to : CanvasOp::Kind::line_to;
      ok = intero(l.op.a) && intero(l.op.b) && resto.empty();
    } else if (tipo == "ellipse") {
      l.op.kind = CanvasOp::Kind::ellipse;
      ok = intero(l.op.a) && intero(l.op.b) && intero(l.op.c) && intero(l.op.d) && resto.empty();
    } else if (tipo == "text") {
      l.op.kind = CanvasOp::Kind::text_out;
      // "text X Y ESC " and the string, which may itself hold spaces or be empty.
      ok = intero(l.op.a) && intero(l.op.b);
      const std::size_t spazio = resto.find(' ');
      ok = ok && spazio != std::string_view::npos;
      if (ok) {
        const std::string_view esc = resto.substr(0, spazio);
        const auto [fine_num, ec] = std::from_chars(esc.data(), esc.data() + esc.size(), l.escapement);
        ok = ec == std::errc() && fine_num == esc.data() + esc.size() && !esc.empty();
        l.op.text = std::string(resto.substr(spazio + 1));
      }
    } else {
      ok = false;
    }
    if (!ok) return std::nullopt;
    ops.push_back(std::move(l));
  }
}

// The listed operations against the recorded ones; `escapement` is the rotation in force before the first.
bool stesse_ops(const std::vector<OpLetta>& lette, const std::vector<CanvasOp>& registrate, int& escapement) {
  std::size_t i = 0;
  for (const CanvasOp& op : registrate) {
    if (op.kind == CanvasOp::Kind::font_escapement) {
      escapement = op.a;
      continue;
    }
    if (i >= lette.size()) return false;
    const OpLetta& l = lette[i++];
    if (l.op.kind != op.kind || l.op.text != op.text) return false;
    switch (op.kind) {
      case CanvasOp::Kind::pen_color:
        if (l.op.a != op.a || l.op.b != op.b || l.op.c != op.c) return false;
        break;
      case CanvasOp::Kind::pen_style:
        if ((l.op.a == 1) != (op.a == 1)) return false;
        break;
      case CanvasOp::Kind::move_to:
      case CanvasOp::Kind::line_to:
        if (l.op.a != op.a || l.op.b != op.b) return false;
        break;
      case CanvasOp::Kind::ellipse:
        if (l.op.a != op.a || l.op.b != op.b || l.op.c != op.c || l.op.d != op.d) return false;
        break;
      case CanvasOp::Kind::text_out:
        if (l.op.a != op.a || l.op.b != op.b || l.escapement != escapement) return false;
        break;
      case CanvasOp::Kind::font_escapement:
        break;
    }
  }
  return i == lette.size();
}

const char* const opzioni_campi[] = {"--occupanti", "--t-esterna", "--ur-esterna", "--u-medio",
                                     "--sup-disp",  "--rad-sol",   "--altre-fonti"};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string_view input(reinterpret_cast<const char*>(data), size);
  std::vector<std::string> righe;
  while (righe.size() < 7) {
    const std::size_t a_capo = input.find('\n');
    if (a_capo == std::string_view::npos) break;
    righe.emplace_back(input.substr(0, a_capo));
    input.remove_prefix(a_capo + 1);
  }
  righe.emplace_back(input);
  righe.resize(8);
  for (std::string& r : righe) r = r.substr(0, r.find('\0'));  // what a command line can carry

  static const FileInMemoria uscita;
  static const FileInMemoria ops;
  require(uscita.fd >= 0 && ops.fd >= 0, "no in-memory files");
  std::vector<std::string> args = {"quorvex-calc", "--size", righe[0]};
  for (int i = 0; i < 7; ++i) {
    args.push_back(opzioni_campi[i]);
    args.push_back(righe[1 + i]);
  }
  args.push_back("--ops");
  args.push_back(ops.nome());
  const EsitoProgramma e = esegui(args, uscita, ops);

  const auto dimensione = dimensione_attesa(righe[0]);
  if (!dimensione) {
    require(e.status == 2, "an invalid --size was not a usage error", righe[0] + "\n" + e.errori);
    require(e.report.empty() && e.ops.empty(), "a usage error wrote a report or an --ops file");
    return 0;
  }
  require(e.status == 0 || e.status == 1, "a valid --size ended with another status",
          righe[0] + "\n" + std::to_string(e.status) + " " + e.errori);
  const auto [W, H] = *dimensione;

  // The core directly, on the same texts at the same size.
  const Separators separatori = separatori_regionali();
  StringSink sink;
  Output out(sink);
  Telaio telaio;
  RecordingCanvas paint;
  FormPaint(telaio, paint, W, H, separatori.decimal, p_atm_standard);
  RecordingCanvas disegno;
  std::string stop;
  Stadi fatto;
  bool testo_detto = false;  // the stop names the refused field's text
  const Campi campi{righe[1], righe[2], righe[3], righe[4], righe[5], righe[6], righe[7]};
  try {
    esegui_sequenza(campi, separatori, Progetto{}, W, H, Uscite{telaio, out, disegno}, fatto,
                    tabella_risultati);
  } catch (const ErroreCampo& error) {
    // A field that is no number: the message follows the option that carried the text, and the text it
    // (as the program received it: the arguments' bytes may reach it otherwise than here).
    stop = opzioni_campi[error.campo()] + std::string(": ") + error.what();
    testo_detto = !quorvex::cli::testo_rifiutato(campi, error.campo(), error.motivo()).empty();
  } catch (const CalcError& error) {
    stop = error.what();
  }
  require(e.report == sink.text, "the program's report differs from the core's on the same fields", e.report);
  require(e.status == (stop.empty() ? 0 : 1), "the exit status does not follow the calculation's end",
          std::to_string(e.status) + " " + stop);
  // A humidity above 100, read as a vapour pressure (the value / 100 in Pa), is said first.
  std::string nota;
  if (fatto.ingressi && fatto.ingressi->ur_est > 1)
    nota = "quorvex-calc: --ur-esterna " + visible_text(righe[3]) + " is read as a vapour pressure of " +
           forma_esatta(fatto.ingressi->ur_est) + " Pa\n";
  std::string errori = e.errori;
  if (testo_detto) {
    // Right after the stop message, " (the text is '...')" or " (not given: ...)", then the line's end.
    const std::size_t n = nota.size() + std::string_view("quorvex-calc: ").size() + stop.size();
    const std::string_view resto = std::string_view(errori).substr(std::min(n, errori.size()));
    require((resto.starts_with(" (the text is '") || resto.starts_with(" (not given: ")) &&
                resto.ends_with(")\n"),
            "a field refused as no number says its text", errori);
    errori.erase(n, errori.size() - 1 - n);
  }
  require(errori == nota + (stop.empty() ? std::string() : "quorvex-calc: " + stop + "\n"),
          "standard error does not carry exactly the stop message", e.errori);

  std::size_t pos = 0;
  const auto lette_paint = leggi_ops(e.ops, "# paint", "# calcola", pos);
  require(lette_paint.has_value(), "the --ops paint section does not read back", e.ops.substr(0, 2000));
  const auto lette_calcola = leggi_ops(e.ops, "# calcola", "", pos);
  require(lette_calcola.has_value() && pos == e.ops.size(),
          "the --ops calculation section does not read back", e.ops.substr(0, 2000));
  int escapement = 0;
  require(stesse_ops(*lette_paint, paint.ops(), escapement), "the --ops paint is not the paint at --size");
  require(stesse_ops(*lette_calcola, disegno.ops(), escapement),
          "the --ops drawing is not the run's drawing");
  return 0;
}
