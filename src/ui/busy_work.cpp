#include "ui/busy_work.h"

#include <chrono>
#include <condition_variable>
#include <exception>
#include <mutex>
#include <thread>

namespace kv {

namespace {
thread_local bool tInBusyWork = false;
}  // namespace

bool InBusyWork() { return tInBusyWork; }

void RunWhileBusy(const std::function<void()>& work, const std::function<void()>& whileBusy,
                  int tick) {
  if (!whileBusy || tInBusyWork) {
    work();
    return;
  }
  std::mutex mutex;
  std::condition_variable wake;
  bool done = false;
  std::exception_ptr failure;
  std::thread worker([&] {
    tInBusyWork = true;
    try {
      work();
    } catch (...) {
      failure = std::current_exception();
    }
    const std::lock_guard<std::mutex> lock(mutex);
    done = true;
    wake.notify_all();
  });
  for (;;) {
    {
      std::unique_lock<std::mutex> lock(mutex);
      if (wake.wait_for(lock, std::chrono::milliseconds(tick), [&] { return done; })) break;
    }
    // The hook runs without the lock: it paints, and may take longer than the work's end.
    try {
      whileBusy();
    } catch (...) {
      // A window that cannot paint must not leave the worker running on its data.
      worker.join();
      throw;
    }
  }
  worker.join();
  if (failure) std::rethrow_exception(failure);
}

}  // namespace kv
