// A step of the viewer that may take long (a load, a search over every folder, a sort whose
// keys are not made yet) runs on a worker thread while the window's thread keeps painting: it
// calls the window's hook over and over until the step is done, and the step's result, or its
// failure, is the same as if it had run in place.
#pragma once

#include <functional>

namespace kv {

// Runs `work`; with a `whileBusy` hook, on a worker thread while the calling thread calls the
// hook about every `tick` milliseconds, then rethrows what `work` threw. A call made inside
// `work` (on its worker) runs in place, so only the outermost step hands work to a thread.
//
// `work` may write only what the window does not read while it paints.
void RunWhileBusy(const std::function<void()>& work, const std::function<void()>& whileBusy,
                  int tick = 10);

// Whether the calling thread runs the work of a RunWhileBusy.
bool InBusyWork();

}  // namespace kv
