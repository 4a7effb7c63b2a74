// The message list's sort state and the sort of its rows. The state belongs to the viewer and
// starts on the Received column, newest first. A header click on the sort column flips the
// direction; on another column it sorts that column ascending.
#pragma once

#include <cstdint>
#include <functional>
#include <limits>
#include <vector>

#include "ui/locale.h"
#include "ui/message_list.h"

namespace kv {

enum class TSortDirection { sdAscending, sdDescending };

struct TSortState {
  int Column = lcReceived;
  TSortDirection Direction = TSortDirection::sdDescending;
  bool operator==(const TSortState&) const = default;
};

// The state after a click on the header of `column`.
TSortState HeaderClick(TSortState state, int column);

// Rows up to which a text sort ranks the rows' texts by their collation keys first (TLocale::
// Ranks, four bytes a row); above it texts are compared pair by pair, the plain way whose order
// every faster way must give.
constexpr size_t kKeyedSortLimit = std::numeric_limits<size_t>::max();

// Sorts rows (record indices) by the state's column, stably: rows whose keys compare equal keep
// their current order in either direction (record order after a fill). The order is the one
// CompareRecords gives. Returns where each row came from: row i now holds what row `from[i]`
// held before (a view keeps its selection on the same record with it).
std::vector<size_t> SortRows(std::vector<int32_t>& rows, const TRecordLookup& record,
                             TSortState state, const TLocale& locale,
                             size_t keyedLimit = kKeyedSortLimit);

// A numeric sort key (NumericSortKey) as a whole number of the same order: equal values (0 and
// -0 among them) give equal numbers.
uint64_t OrderKey(double value);

// The same stable sort when every row's key is a whole number made beforehand (the collation
// ranks of a text column, OrderKey of a numeric one): `key(i)` is the key of the row at place i.
// A radix sort: its time grows with the rows, not with the rows' logarithm, and it compares no
// texts.
std::vector<size_t> SortRowsByKey(std::vector<int32_t>& rows,
                                  const std::function<uint64_t(size_t)>& key,
                                  TSortDirection direction);

}  // namespace kv
