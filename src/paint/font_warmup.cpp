#include "paint/font_warmup.h"

#include <fontconfig/fontconfig.h>

#include <atomic>
#include <clocale>
#include <cstdlib>

#include "paint/detached_thread.h"

namespace quorvex {

namespace {

// Whoever moves the state from `to_do` sets fontconfig up; the others wait for `done`. `given_up`: the
// run ended before the thread began, which then leaves at once.
enum State : int { to_do, in_progress, done, given_up };
std::atomic<int> state{to_do};

// The configuration FcInit() would load, less its last step: a scan of every file in fontconfig's folder of
// configurations not in use, which reads their descriptions for a tool that lists them and changes nothing
// in use (some forty files, a third of the set-up's time). Whatever is out of the ordinary (no
// configuration that loads, no folder for the caches, fontconfig's debugging asked for) goes through
// FcInit() itself.
void set_up() {
  if (std::getenv("FC_DEBUG") == nullptr) {
    if (FcConfig* const config = FcConfigCreate()) {
      bool ok = FcConfigParseAndLoad(config, nullptr, FcTrue) != FcFalse;
      if (ok) {
        FcStrList* const cache_dirs = FcConfigGetCacheDirs(config);
        ok = cache_dirs != nullptr && FcStrListNext(cache_dirs) != nullptr;
        if (cache_dirs) FcStrListDone(cache_dirs);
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

void set_up_once() {
  int expected = to_do;
  if (!state.compare_exchange_strong(expected, in_progress)) return;
  set_up();
  state.store(done);
  state.notify_all();
}

void wait_until_done() {
  for (int s; (s = state.load()) == in_progress;) state.wait(s);
}

}  // namespace

FontWarmup::FontWarmup() {
  std::setlocale(LC_ALL, "");
  // Without a thread, fontconfig is set up when first needed, as it would be without this.
  start_detached_thread(set_up_once);
}

FontWarmup::~FontWarmup() {
  int expected = to_do;
  if (!state.compare_exchange_strong(expected, given_up)) wait_until_done();
}

void wait_for_fonts() {
  set_up_once();
  wait_until_done();
}

}  // namespace quorvex
