#include "paint/font_in_anticipo.h"

#include <fontconfig/fontconfig.h>

#include <atomic>
#include <clocale>
#include <cstdlib>

#include "paint/detached_thread.h"

namespace quorvex {

namespace {

// Whoever moves the state from `da_fare` sets fontconfig up; the others wait for `fatto`. `lasciato`: the
// run ended before the thread began, which then leaves at once.
enum Stato : int { da_fare, in_corso, fatto, lasciato };
std::atomic<int> stato{da_fare};

// The configuration FcInit() would load, less its last step: a scan of every file in fontconfig's folder of
// configurations not in use, which reads their descriptions for a tool that lists them and changes nothing
// in use (some forty files, a third of the set-up's time). Whatever is out of the ordinary (no
// configuration that loads, no folder for the caches, fontconfig's debugging asked for) goes through
// FcInit() itself.
void imposta() {
  if (std::getenv("FC_DEBUG") == nullptr) {
    if (FcConfig* const config = FcConfigCreate()) {
      bool ok = FcConfigParseAndLoad(config, nullptr, FcTrue) != FcFalse;
      if (ok) {
        FcStrList* const cartelle = FcConfigGetCacheDirs(config);
        ok = cartelle != nullptr && FcStrListNext(cartelle) != nullptr;
        if (cartelle) FcStrListDone(cartelle);
      }
      // Made current, the configuration is held by fontconfig, which takes a reference of its own from
      // version 2.14 on: this one is then given back. An older version keeps this one as its own.
      if (ok && FcConfigBuildFonts(config) && FcConfigSetCurrent(config)) {
        if (FcGetVersion() >= 21400) FcConfigDestroy(config);
        return;
      }
      FcConfigDestroy(config);
    }
  }
  FcInit();
}

void prepara() {
  int atteso = da_fare;
  if (!stato.compare_exchange_strong(atteso, in_corso)) return;
  imposta();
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
  start_detached_thread(prepara);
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
