// Helper threads for the work of one picture, which lasts a few milliseconds: started detached, so that a
// caller never waits for one to begin, and off the caller's processor. A new thread is often queued on the
// processor of the thread that made it, behind that thread's own work; it would then run only when the
// caller stops, and the two would take turns instead of running side by side.
#pragma once

#include <functional>

namespace quorvex {

// Runs `work` on a detached thread that starts on another processor than the caller's, where the process
// may run on another, and is then free to move to any the process may run on. `work` must not throw.
// False when no thread could be started (`work` is then not run); never throws.
bool start_detached_thread(std::function<void()> work) noexcept;

}  // namespace quorvex
