// The counts behind the lower bounds of the benchmarks: for each load case of the Calcola benchmark and for
// one grid paint, how many extended exponentials, logarithms and arc tangents the core calls, and how much
// report it writes (23-character real forms and the label text around them). bench/run.sh multiplies them
// by the single costs that quorvex_bench measures.
//
// The counts come from the linker (--wrap), so this program is built apart from the timed ones and the
// core's code runs unchanged. One line per run: "calcola NAME expl= logl= atanl= reals= label_bytes=
// passes=" or "paint WxH expl= logl= atanl= ops=".
#include <cctype>
#include <cstdio>
#include <string_view>

#include "cases.h"
#include "core/calculation/sequenza.h"
#include "core/chart/frame.h"
#include "core/chart/grid.h"
#include "core/chart/recording_canvas.h"
#include "core/report/output.h"

namespace {
long n_expl = 0;
long n_logl = 0;
long n_atanl = 0;
}  // namespace

extern "C" {
long double __real_expl(long double);
long double __real_logl(long double);
long double __real_atanl(long double);
long double __wrap_expl(long double x) {
  ++n_expl;
  return __real_expl(x);
}
long double __wrap_logl(long double x) {
  ++n_logl;
  return __real_logl(x);
}
long double __wrap_atanl(long double x) {
  ++n_atanl;
  return __real_atanl(x);
}
}

namespace {

void azzera() {
  n_expl = n_logl = n_atanl = 0;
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

}  // namespace

int main() {
  for (const quorvex_bench::Caso& caso : quorvex_bench::kCasi) {
    quorvex::Telaio telaio;
    quorvex::StringSink sink;
    quorvex::Output out(sink);
    quorvex::RecordingCanvas canvas;
    quorvex::Calcola fatto;
    azzera();
    quorvex::calcolaClick(caso.campi(), quorvex_bench::kSeparatori, quorvex::Progetto{}, 748, 761,
                          {telaio, out, canvas}, fatto);
    const long reals = forme_reali(sink.text);
    std::printf("calcola %s expl=%ld logl=%ld atanl=%ld reals=%ld label_bytes=%ld passes=%zu\n", caso.nome,
                n_expl, n_logl, n_atanl, reals, static_cast<long>(sink.text.size()) - 23 * reals,
                quorvex_bench::passate(sink.text));
  }
  const int sizes[][2] = {{748, 761}, {3840, 2160}};
  for (const auto& s : sizes) {
    quorvex::Telaio telaio;
    quorvex::RecordingCanvas canvas;
    azzera();
    quorvex::FormPaint(telaio, canvas, s[0], s[1], ",");
    std::printf("paint %dx%d expl=%ld logl=%ld atanl=%ld ops=%zu\n", s[0], s[1], n_expl, n_logl, n_atanl,
                canvas.ops().size());
  }
  return 0;
}
