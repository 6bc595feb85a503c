#include "paint/font_in_anticipo.h"

#include <fontconfig/fontconfig.h>

#include <atomic>
#include <clocale>

#include "paint/filo_staccato.h"

namespace quorvex {

namespace {

// Whoever moves the state from `da_fare` sets fontconfig up; the others wait for `fatto`. `lasciato`: the
// run ended before the thread began, which then leaves at once.
enum Stato : int { da_fare, in_corso, fatto, lasciato };
std::atomic<int> stato{da_fare};

void prepara() {
  int atteso = da_fare;
  if (!stato.compare_exchange_strong(atteso, in_corso)) return;
  FcInit();
  stato.store(fatto);
  stato.notify_all();
}

void attendi() {
  for (int s; (s = stato.load()) == in_corso;) stato.wait(s);
}

}  // namespace

FontInAnticipo::FontInAnticipo() {
  std::setlocale(LC_ALL, "");
  // Without a thread, fontconfig is set up when first needed, as it would be without this.
  avvia_filo_staccato(prepara);
}

FontInAnticipo::~FontInAnticipo() {
  int atteso = da_fare;
  if (!stato.compare_exchange_strong(atteso, lasciato)) attendi();
}

void font_pronti() {
  prepara();
  attendi();
}

}  // namespace quorvex
