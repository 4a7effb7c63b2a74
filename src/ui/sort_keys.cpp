#include "ui/sort_keys.h"

#include <algorithm>
#include <chrono>
#include <exception>
#include <utility>

namespace kv {

// One worker making the keys of a few columns, one after the other.
struct TSortKeys::TWorker {
  std::vector<int> Columns;
  std::atomic<bool> Cancel{false};
  std::mutex Mutex;
  std::condition_variable Wake;
  std::map<int, std::vector<uint32_t>> Made;  // under Mutex
  bool Done = false;                          // under Mutex
  std::exception_ptr Failure;                 // under Mutex
  std::thread Thread;

  ~TWorker() {
    Cancel = true;
    if (Thread.joinable()) Thread.join();
  }
};

TSortKeys::TSortKeys(TLocale locale) : FLocale(std::move(locale)) {}

TSortKeys::~TSortKeys() { Forget(); }

void TSortKeys::Forget() {
  FWorker.reset();  // stops and joins it
  FMade.clear();
}

void TSortKeys::Collect() {
  if (!FWorker) return;
  const std::lock_guard<std::mutex> lock(FWorker->Mutex);
  for (auto& [column, ranks] : FWorker->Made) FMade[column] = std::move(ranks);
  FWorker->Made.clear();
}

void TSortKeys::Prepare(const std::vector<int>& columns, size_t count, TTextOf text) {
  Collect();
  std::vector<int> wanted;
  for (int column : columns)
    if (!FMade.count(column) && !(FWorker && std::count(FWorker->Columns.begin(),
                                                        FWorker->Columns.end(), column)))
      wanted.push_back(column);
  if (wanted.empty()) return;
  if (FWorker) {
    // One worker at a time: the one there finishes first, and what it made is kept.
    FWorker->Thread.join();
    Collect();
    FWorker.reset();
  }
  auto worker = std::make_unique<TWorker>();
  worker->Columns = wanted;
  TWorker* w = worker.get();
  worker->Thread = std::thread([w, count, text = std::move(text), locale = FLocale] {
    try {
      for (int column : w->Columns) {
        std::vector<uint32_t> ranks = locale.Ranks(
            count, [&](size_t i) { return text(column, i); }, &w->Cancel);
        if (w->Cancel) break;
        const std::lock_guard<std::mutex> lock(w->Mutex);
        w->Made[column] = std::move(ranks);
        w->Wake.notify_all();
      }
    } catch (...) {
      const std::lock_guard<std::mutex> lock(w->Mutex);
      w->Failure = std::current_exception();
    }
    const std::lock_guard<std::mutex> lock(w->Mutex);
    w->Done = true;
    w->Wake.notify_all();
  });
  FWorker = std::move(worker);
}

bool TSortKeys::Ready(int column) const {
  if (FMade.count(column)) return true;
  if (!FWorker) return false;
  const std::lock_guard<std::mutex> lock(FWorker->Mutex);
  return FWorker->Made.count(column) > 0;
}

const std::vector<uint32_t>& TSortKeys::Get(int column, size_t count, const TTextOf& text,
                                            const std::function<void()>& whileWaiting) {
  Collect();
  if (auto made = FMade.find(column); made != FMade.end() && made->second.size() == count)
    return made->second;
  if (FWorker &&
      std::count(FWorker->Columns.begin(), FWorker->Columns.end(), column)) {
    for (;;) {
      {
        std::unique_lock<std::mutex> lock(FWorker->Mutex);
        const auto ready = [&] { return FWorker->Made.count(column) || FWorker->Done; };
        if (whileWaiting ? FWorker->Wake.wait_for(lock, std::chrono::milliseconds(10), ready)
                         : (FWorker->Wake.wait(lock, ready), true))
          break;
      }
      whileWaiting();
    }
    Collect();
    if (auto made = FMade.find(column); made != FMade.end() && made->second.size() == count)
      return made->second;
    // The worker failed (out of memory): the keys are made here, where a failure is raised.
  }
  std::vector<uint32_t>& ranks = FMade[column];
  ranks = FLocale.Ranks(count, [&](size_t i) { return text(column, i); });
  return ranks;
}

size_t TSortKeys::Bytes() const {
  size_t bytes = 0;
  for (const auto& made : FMade) bytes += made.second.capacity() * sizeof(uint32_t);
  return bytes;
}

}  // namespace kv
