// The counts behind the lower bounds of the benchmarks: for each load case of the Calcola benchmark, for one
// grid paint and for the hours of the year, how many extended exponentials, logarithms and arc tangents the
// core calls, how many floating-point flag tests it makes, and how much report it writes (23-character real
// forms and the label text around them). bench/run.sh multiplies them by the single costs that quorvex_bench
// measures.
//
// The counts come from the linker (--wrap), so this program is built apart from the timed ones and the
// core's code runs unchanged. A flag test is a call of fp_check; the C library's own flag functions are
// counted beside it (fenv=), so that a check that reaches the library shows. One line per run:
//   calcola NAME expl= logl= atanl= checks= clears= fenv= reals= label_bytes= passes=
//   paint WxH expl= expl_distinct= logl= atanl= atanl_distinct= ops= points= checks=
//   ora NAME hours= expl= logl= atanl= checks= clears= fenv= (each per hour with the plant on)
//   floor calcola NAME run_us= replay_us=
//   floor ora NAME run_us= replay_us= (per hour with the plant on)
// The floors: each run timed beside a replay, in this same process, of what it cannot do without: its
// extended exponentials, logarithms and arc tangents with the same arguments in the same order, then (for a
// Calcola) its report made again from the same labels and real forms of the same values. Run and replay take
// turns, and each figure is the median of its turns. The runs carry this program's counting wrappers (a
// counter and a test per call), the replay does not: the ratio is, if anything, the harder for it.
// A paint needs one exponential per saturation pressure and one arc tangent per label slope however often
// its code asks for them: the distinct arguments are what the picture needs. Its points are the positions of
// its operations that are not the previous operation's end point (a line that goes on from where the last
// one ended needs no position of its own).
#include <QString>
#include <algorithm>
#include <cctype>
#include <cfenv>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "cases.h"
#include "core/calculation/sequenza.h"
#include "core/chart/canvas.h"
#include "core/chart/frame.h"
#include "core/chart/recording_canvas.h"
#include "core/moist_air/moist_air.h"
#include "core/report/number_forms.h"
#include "core/report/output.h"
#include "ore.h"
#include "paint/client_area.h"

namespace {
long n_expl = 0;
long n_logl = 0;
long n_atanl = 0;
long n_check = 0;
long n_clear = 0;
long n_fenv = 0;
// The arguments, while a paint is counted.
bool argomenti = false;
std::vector<long double> arg_expl, arg_atanl;
// Every extended call in order, while a run is recorded for its replay.
enum class Funzione : unsigned char { expl, logl, atanl };
bool registra = false;
std::vector<std::pair<Funzione, long double>> chiamate;
}  // namespace

extern "C" {
// The linker's --wrap gives these names; they cannot be others.
// NOLINTBEGIN(bugprone-reserved-identifier)
long double __real_expl(long double);
long double __real_logl(long double);
long double __real_atanl(long double);
void __real__ZN7quorvex8fp_checkEv();
void __real__ZN7quorvex8fp_clearEv();
int __real_fetestexcept(int);
int __real_feclearexcept(int);
int __real_fegetenv(fenv_t*);
int __real_fesetenv(const fenv_t*);
int __real_fegetexceptflag(fexcept_t*, int);
int __real_fesetexceptflag(const fexcept_t*, int);

long double __wrap_expl(long double x) {
  ++n_expl;
  if (argomenti) arg_expl.push_back(x);
  if (registra) chiamate.emplace_back(Funzione::expl, x);
  return __real_expl(x);
}
long double __wrap_logl(long double x) {
  ++n_logl;
  if (registra) chiamate.emplace_back(Funzione::logl, x);
  return __real_logl(x);
}
long double __wrap_atanl(long double x) {
  ++n_atanl;
  if (argomenti) arg_atanl.push_back(x);
  if (registra) chiamate.emplace_back(Funzione::atanl, x);
  return __real_atanl(x);
}
// quorvex::fp_check() and quorvex::fp_clear().
void __wrap__ZN7quorvex8fp_checkEv() {
  ++n_check;
  __real__ZN7quorvex8fp_checkEv();
}
void __wrap__ZN7quorvex8fp_clearEv() {
  ++n_clear;
  __real__ZN7quorvex8fp_clearEv();
}
int __wrap_fetestexcept(int e) {
  ++n_fenv;
  return __real_fetestexcept(e);
}
int __wrap_feclearexcept(int e) {
  ++n_fenv;
  return __real_feclearexcept(e);
}
int __wrap_fegetenv(fenv_t* e) {
  ++n_fenv;
  return __real_fegetenv(e);
}
int __wrap_fesetenv(const fenv_t* e) {
  ++n_fenv;
  return __real_fesetenv(e);
}
int __wrap_fegetexceptflag(fexcept_t* f, int e) {
  ++n_fenv;
  return __real_fegetexceptflag(f, e);
}
int __wrap_fesetexceptflag(const fexcept_t* f, int e) {
  ++n_fenv;
  return __real_fesetexceptflag(f, e);
}
// NOLINTEND(bugprone-reserved-identifier)
}

namespace {

void azzera() {
  n_expl = n_logl = n_atanl = n_check = n_clear = n_fenv = 0;
  arg_expl.clear();
  arg_atanl.clear();
}

std::size_t distinti(std::vector<long double> v) {
  std::sort(v.begin(), v.end());
  return static_cast<std::size_t>(std::unique(v.begin(), v.end()) - v.begin());
}

// Default real forms in the report: a sign position, d.dddddddddddddd, "E", a sign and four digits.
long forme_reali(std::string_view t) {
  constexpr std::size_t kWidth = 23;
  const auto cifre = [&t](std::size_t from, std::size_t count) {
    for (std::size_t k = from; k < from + count; ++k) {
      if (!std::isdigit(static_cast<unsigned char>(t[k]))) return false;
    }
    return true;
  };
  long n = 0;
  for (std::size_t i = 0; i + kWidth <= t.size();) {
    if ((t[i] == ' ' || t[i] == '-') && cifre(i + 1, 1) && t[i + 2] == '.' && cifre(i + 3, 14) &&
        t[i + 17] == 'E' && (t[i + 18] == '+' || t[i + 18] == '-') && cifre(i + 19, 4)) {
      ++n;
      i += kWidth;
    } else {
      ++i;
    }
  }
  return n;
}

// A report cut into the text between its real forms and the values the forms give, for its replay: the
// text after the last form is a label with no value.
struct Pezzo {
  std::string etichetta;
  bool ha_valore = false;
  long double valore = 0;
};
std::vector<Pezzo> pezzi_del_rapporto(const std::string& t) {
  constexpr std::size_t kWidth = 23;
  const auto cifre = [&t](std::size_t from, std::size_t count) {
    for (std::size_t k = from; k < from + count; ++k) {
      if (!std::isdigit(static_cast<unsigned char>(t[k]))) return false;
    }
    return true;
  };
  std::vector<Pezzo> pezzi(1);
  for (std::size_t i = 0; i < t.size();) {
    if (i + kWidth <= t.size() && (t[i] == ' ' || t[i] == '-') && cifre(i + 1, 1) && t[i + 2] == '.' &&
        cifre(i + 3, 14) && t[i + 17] == 'E' && (t[i + 18] == '+' || t[i + 18] == '-') && cifre(i + 19, 4)) {
      pezzi.back().ha_valore = true;
      pezzi.back().valore = std::strtold(t.substr(i, kWidth).c_str(), nullptr);
      pezzi.emplace_back();
      i += kWidth;
    } else {
      pezzi.back().etichetta += t[i++];
    }
  }
  return pezzi;
}

// The recorded calls, made again; their results summed, so that none can be left out.
long double rifai_chiamate() {
  long double somma = 0;
  for (const auto& [f, x] : chiamate) {
    switch (f) {
      case Funzione::expl:
        somma += __real_expl(x);
        break;
      case Funzione::logl:
        somma += __real_logl(x);
        break;
      case Funzione::atanl:
        somma += __real_atanl(x);
        break;
    }
  }
  return somma;
}

double microsecondi_da(std::chrono::steady_clock::time_point t0) {
  return std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - t0).count();
}

double mediana(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v.size() % 2 ? v[v.size() / 2] : (v[v.size() / 2 - 1] + v[v.size() / 2]) / 2;
}

volatile long double pozzo;  // keeps the replays' results
volatile std::size_t pozzo_testo;

// The positions a recording needs: every operation with a position, except a move to the point where the
// line before it ended.
long punti(const std::vector<quorvex::CanvasOp>& ops) {
  using K = quorvex::CanvasOp::Kind;
  long n = 0;
  bool fine = false;  // the previous operation was a line, ending at (x, y)
  int x = 0, y = 0;
  for (const quorvex::CanvasOp& op : ops) {
    switch (op.kind) {
      case K::move_to:
        if (!(fine && op.a == x && op.b == y)) ++n;
        fine = false;
        break;
      case K::line_to:
        ++n;
        fine = true;
        x = op.a;
        y = op.b;
        break;
      case K::ellipse:
        n += 2;
        fine = false;
        break;
      case K::text_out:
        ++n;
        fine = false;
        break;
      default:
        break;
    }
  }
  return n;
}

}  // namespace

int main() {
  for (const quorvex_bench::Caso& caso : quorvex_bench::kCasi) {
    quorvex::Telaio telaio;
    quorvex::StringSink sink;
    quorvex::Output out(sink);
    quorvex::RecordingCanvas canvas;
    quorvex::Stadi fatto;
    azzera();
    quorvex::esegui_sequenza(caso.campi(), quorvex_bench::kSeparatori, quorvex::Progetto{}, 748, 761,
                             {telaio, out, canvas}, fatto, quorvex::tabella_risultati);
    const long reals = forme_reali(sink.text);
    std::printf(
        "calcola %s expl=%ld logl=%ld atanl=%ld checks=%ld clears=%ld fenv=%ld reals=%ld label_bytes=%ld "
        "passes=%zu\n",
        caso.nome, n_expl, n_logl, n_atanl, n_check, n_clear, n_fenv, reals,
        static_cast<long>(sink.text.size()) - 23 * reals, quorvex_bench::passate(sink.text));
  }
  const int sizes[][2] = {{748, 761}, {3840, 2160}};
  for (const auto& s : sizes) {
    quorvex::Telaio telaio;
    quorvex::RecordingCanvas canvas;
    azzera();
    argomenti = true;
    quorvex::FormPaint(telaio, canvas, s[0], s[1], ",", quorvex::p_atm_standard);
    argomenti = false;
    std::printf(
        "paint %dx%d expl=%ld expl_distinct=%zu logl=%ld atanl=%ld atanl_distinct=%zu ops=%zu points=%ld "
        "checks=%ld\n",
        s[0], s[1], n_expl, distinti(arg_expl), n_logl, n_atanl, distinti(arg_atanl), canvas.ops().size(),
        punti(canvas.ops()), n_check);
  }

  // The floors of the Calcola cases: each run beside its replay, in turns.
  for (const quorvex_bench::Caso& caso : quorvex_bench::kCasi) {
    const auto esegui = [&](quorvex::StringSink& sink) {
      quorvex::Telaio telaio;
      quorvex::Output out(sink);
      quorvex::RecordingCanvas canvas;
      quorvex::Stadi fatto;
      quorvex::esegui_sequenza(caso.campi(), quorvex_bench::kSeparatori, quorvex::Progetto{}, 748, 761,
                               {telaio, out, canvas}, fatto, quorvex::tabella_risultati);
    };
    quorvex::StringSink prima;
    chiamate.clear();
    registra = true;
    esegui(prima);
    registra = false;
    const std::vector<Pezzo> pezzi = pezzi_del_rapporto(prima.text);
    std::vector<double> corse, repliche;
    const int turni = std::string_view(caso.nome).find("passate") != std::string_view::npos ? 31 : 301;
    std::string testo;
    for (int k = 0; k < turni; ++k) {
      auto t0 = std::chrono::steady_clock::now();
      quorvex::StringSink sink;
      esegui(sink);
      corse.push_back(microsecondi_da(t0));
      t0 = std::chrono::steady_clock::now();
      pozzo = rifai_chiamate();
      testo.clear();
      for (const Pezzo& p : pezzi) {
        testo += p.etichetta;
        if (p.ha_valore) quorvex::append_forma_reale(testo, p.valore);
      }
      pozzo_testo = testo.size();
      repliche.push_back(microsecondi_da(t0));
    }
    std::printf("floor calcola %s run_us=%.3f replay_us=%.3f\n", caso.nome, mediana(corse),
                mediana(repliche));
  }

  // The hours of the year, each as the year runs it; the counts are per hour with the plant on.
  quorvex_bench::AnnoDiProva a;
  QString errore;
  if (!quorvex_bench::prepara_anno(a, &errore)) {
    std::fprintf(stderr, "%s\n", qPrintable(errore));
    return 1;
  }
  quorvex::Telaio telaio;
  quorvex::imposta_graf(telaio, a.richiesta.W, a.richiesta.H);
  quorvex::DiscardSink scarta;
  quorvex::Output out(scarta);
  quorvex::DiscardCanvas nessuno;
  azzera();
  for (const quorvex::CondizioneEsterna& e : a.accese) {
    quorvex::ora_dell_anno(a.richiesta.base, a.dimensionamento, e, {telaio, out, nessuno});
  }
  const double n = static_cast<double>(a.accese.size());
  const auto per_ora = [n](long conte) { return static_cast<double>(conte) / n; };
  std::printf("ora venezia hours=%zu expl=%.3f logl=%.3f atanl=%.3f checks=%.3f clears=%.3f fenv=%.3f\n",
              a.accese.size(), per_ora(n_expl), per_ora(n_logl), per_ora(n_atanl), per_ora(n_check),
              per_ora(n_clear), per_ora(n_fenv));
  // The hours' floor: the same hours beside the replay of their calls (their report is dropped, so they form
  // no real form).
  const auto ore = [&] {
    for (const quorvex::CondizioneEsterna& e : a.accese) {
      quorvex::ora_dell_anno(a.richiesta.base, a.dimensionamento, e, {telaio, out, nessuno});
    }
  };
  chiamate.clear();
  registra = true;
  ore();
  registra = false;
  std::vector<double> corse, repliche;
  for (int k = 0; k < 9; ++k) {
    auto t0 = std::chrono::steady_clock::now();
    ore();
    corse.push_back(microsecondi_da(t0) / n);
    t0 = std::chrono::steady_clock::now();
    pozzo = rifai_chiamate();
    repliche.push_back(microsecondi_da(t0) / n);
  }
  std::printf("floor ora venezia run_us=%.4f replay_us=%.4f\n", mediana(corse), mediana(repliche));
  return 0;
}
