#!/usr/bin/env bash
# The project's clang-tidy configuration does what the test command relies on: a few small sources, laid
# out in a copy of the folders' .clang-tidy files, each line that must be found saying so with
# `// finds: CHECK`; every other line must be found by nothing. A configuration that no longer parses,
# drops a check, loses a folder's size limit or an exception of the naming rule fails here, instead of
# letting the tidy step pass in silence.
#   check_tidy_config.sh SOURCE_ROOT
set -euo pipefail
root=$1
command -v clang-tidy >/dev/null ||
  { echo "SKIPPED: clang-tidy is not installed (scripts/quorvex.sh install brings it)"; exit 77; }

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cp "$root/.clang-tidy" "$work/"
for d in src/cli src/comp_EP src/sheet; do
  mkdir -p "$work/$d"
  cp "$root/$d/.clang-tidy" "$work/$d/"
done
mkdir -p "$work/src/core"

# A function of `righe` lines as clang-tidy counts them: after the line of its opening brace, to its closing
# brace.
function_of() {
  local name=$1 righe=$2 marker=${3:-} i
  echo "int $name() {${marker:+  // finds: $marker}"
  echo "  int n = 0;"
  for ((i = 3; i < righe; ++i)); do echo "  ++n;"; done
  echo "  return n;"
  echo "}"
}

# The size limit: 80 lines in the front-end folders, none in the core.
for d in cli comp_EP sheet; do
  {
    function_of ottanta 80
    function_of ottantuno 81 readability-function-size
  } >"$work/src/$d/lunghe.cpp"
done
function_of lunghissima 300 >"$work/src/core/lunghe.cpp"

cat >"$work/src/core/nomi.cpp" <<'EOF'
#define QUORVEX_PROVA 1
#define prova_minuscola 1  // finds: readability-identifier-naming
namespace quorvex {
namespace DentroMaiuscolo {}  // finds: readability-identifier-naming
class Tcomp_EP_ {
 public:
  int Edit1 = 0;  // the quantities' and the controls' symbols keep their case
  void calcolaClick();
  void salvaRisultatiClick();
  void FormPaint();
  void FormActivate();
  void Button1Click();
  void AltroMetodo();  // finds: readability-identifier-naming
  double L() const;
  double A() const;
  double W() const;  // finds: readability-identifier-naming

 private:
  int campo_ = 0;
  int senza_trattino = 0;  // finds: readability-identifier-naming
};
class altra_classe {};  // finds: readability-identifier-naming
struct Stato {
  double pot_BC = 0;
};
enum class Esito { riga, kFine };
using Elenco = int;
using elenco_minuscolo = int;  // finds: readability-identifier-naming
template <typename Next>
void run_in_order(Next next);
template <typename lavoro>  // finds: readability-identifier-naming
void esegui(lavoro l);
void calcolaClick();
void FormPaint();
double H_tr_1(double H_ve);
double Ciclo();  // finds: readability-identifier-naming
}  // namespace quorvex
extern "C" int LLVMFuzzerTestOneInput(const unsigned char* data, unsigned long size);
extern "C" long double __wrap_expl(long double);  // finds: bugprone-reserved-identifier
void PrintTo(const quorvex::Stato& s, void* os);
void BM_Calcola(int& state);
EOF

cat >"$work/src/core/bugprone.cpp" <<'EOF'
// Assigning an extended expression to a double is the report's rounding, and functions take several
// quantities of one type: neither is a finding. The integer mistakes are.
double stato(double t, double ur, double x) {
  const long double h = 1.006L * t + x * (2501.0L + 1.86L * t) + ur;
  const double arrotondato = h;
  return arrotondato;
}
double media(int somma, int n) {
  return somma / n * 1.0;  // finds: bugprone-integer-division
}
int giro(unsigned long n) {
  int i = n;  // finds: bugprone-narrowing-conversions
  return i;
}
long prodotto(int a) {
  return static_cast<long>(a * 1000);  // finds: bugprone-misplaced-widening-cast
}
const char* const righe[] = {"uno", "due", "tre", "quattro", "cinque",
                             "sei" "sette", "otto", "nove", "dieci"};  // finds: bugprone-suspicious-missing-comma
EOF

cd "$work"
sources=$(find src -name '*.cpp' | sort)
expected=$(grep -n -o '// finds: [a-z.-]*' $sources | sed -E 's|^([^:]*:[0-9]*):// finds: (.*)|\1 \2|' | sort)
# One run a source, as the tidy step does.
found=$(for f in $sources; do clang-tidy --quiet "$f" -- -std=c++20 2>/dev/null; done |
  sed -nE "s|^$work/([^:]*:[0-9]*):[0-9]*: (warning\|error): .*\[([a-z.,-]*)\]$|\1 \3|p" | sort -u)
if [ "$found" != "$expected" ]; then
  echo "clang-tidy's findings differ from the lines that expect them (< expected, > found):" >&2
  diff <(echo "$expected") <(echo "$found") >&2 || true
  exit 1
fi
echo "clang-tidy found the $(wc -l <<<"$expected") expected findings and nothing else"
