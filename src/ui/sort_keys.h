// The sort keys of the records a viewer shows: for each text column the collation rank of every
// record's text (TLocale::Ranks), made once while those records stay and kept until they change.
// A header click then sorts whole numbers. The keys of the columns clicked most are made ahead,
// on a worker thread, as soon as a folder shows; a click on a column whose keys are still being
// made waits for them while the window paints.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string_view>
#include <thread>
#include <vector>

#include "ui/locale.h"

namespace kv {

class TSortKeys {
 public:
  // A text of `column` for record `record` of the records shown. It is called from worker
  // threads, and must read only what stays while the keys are kept.
  using TTextOf = std::function<std::u16string_view(int column, size_t record)>;

  explicit TSortKeys(TLocale locale);
  ~TSortKeys();
  TSortKeys(const TSortKeys&) = delete;
  TSortKeys& operator=(const TSortKeys&) = delete;

  // The records shown are about to change: every key is dropped, and a worker still making
  // keys is stopped and waited for.
  void Forget();
  // Starts making the keys of `columns`, in that order, on one worker thread for the `count`
  // records that `text` reads. Keys made or being made are not made again.
  void Prepare(const std::vector<int>& columns, size_t count, TTextOf text);
  // Whether `column`'s keys are made.
  bool Ready(int column) const;
  // `column`'s keys: the rank of record i at i. Made here when no worker makes them; awaited
  // when one does, `whileWaiting` (may be empty) called over and over meanwhile.
  const std::vector<uint32_t>& Get(int column, size_t count, const TTextOf& text,
                                   const std::function<void()>& whileWaiting = {});
  // Bytes the keys hold.
  size_t Bytes() const;

 private:
  struct TWorker;
  void Collect();

  TLocale FLocale;
  std::map<int, std::vector<uint32_t>> FMade;
  std::unique_ptr<TWorker> FWorker;
};

}  // namespace kv
