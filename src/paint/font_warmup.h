// Fontconfig reads its configuration (some eighty files) and its font caches once a process: several
// milliseconds before the first text can be measured. A run that draws starts that reading on a thread of
// its own while the application is being made (its platform plugin loaded), so the two overlap instead of
// following one another. The configuration read is the one Qt would read itself: the same files, the same
// environment, the same fonts.
#pragma once

namespace quorvex {

// Starts fontconfig's set-up on a thread of its own, for as long as it lives; Qt's own set-up then finds
// it done. Made before the application object and ended before it: Qt's application sets the locale from
// the environment, and so does this, before its thread starts, so that the thread never reads a locale
// being changed. The run goes on without it when no thread can be started.
class FontWarmup {
 public:
  FontWarmup();
  ~FontWarmup();
  FontWarmup(const FontWarmup&) = delete;
  FontWarmup& operator=(const FontWarmup&) = delete;
};

// Returns when fontconfig is set up: at once when it was; after the thread's set-up when that has begun;
// after setting it up here when the thread has not begun (a busy machine) or was never started.
void wait_for_fonts();

}  // namespace quorvex
