/*
 * Holds one mail client's folder list, current folder and that folder's records. SetFolder clears
 * the records and then either calls the deriving collector's ReadFolderMessages (live mode) or
 * reloads the folder from the history file. AddRecord and AddRecords stamp the client id and clear
 * each mark. Searches set marks per record, and GlobalSearch visits every folder through
 * SetFolder. Both record containers share one iterative quicksort on dates.
 */
#include "core/emails.h"

#include <utility>

#include "base/codepage.h"
#include "base/error.h"
#include "base/text.h"
#include "system/file_search.h"
#include "system/path.h"

namespace kv {

TVix_EMails::TVix_EMails(const TSystemContext& context) : TVix_Component(context) {}

void TVix_EMails::SetClient(TEmailClient id) {
  FEID = id;
  const TMailClient* client = FindMailClient(id);
  // An id missing from the client table leaves the storage folder empty.
  FStorageFolder = client ? std::u16string(client->StorageFolder) : std::u16string();
}

std::u16string TVix_EMails::UserOrCurrent(std::u16string_view user) const {
  return user.empty() ? Context().Facts().CurrentUserName : std::u16string(user);
}

TVix_EMails::~TVix_EMails() = default;

void TVix_EMails::ClearFolderSearch() {
  FFolders.clear();
  FRoots.clear();
  FStoreProblems.clear();
}

void TVix_EMails::AddStoreRoot(std::u16string path, std::u16string caption,
                               std::u16string description) {
  FRoots.push_back({IncludeTrailingSeparator(path, Context().Separator()), std::move(caption),
                    std::move(description)});
}

void TVix_EMails::AddStoreProblem(std::u16string store, std::u16string reason) {
  FStoreProblems.push_back({std::move(store), std::move(reason)});
}

void TVix_EMails::WalkStore(const std::u16string& folder, const TWalkRule& rule) {
  const TWalkResult walk = WalkFolders(Context(), folder, rule, FFolders);
  // A start folder that could not be listed is a problem only if it exists; a missing one is
  // passed over quietly.
  if (!walk.StartListed && IsExistingFolder(Context(), folder))
    AddStoreProblem(folder, u"the folder cannot be listed; the mail in it is missed");
  for (const std::u16string& unlisted : walk.Unlisted)
    AddStoreProblem(unlisted, u"the folder cannot be listed; the mail in it is missed");
}

const TStoreRoot* TVix_EMails::StoreRootOf(std::u16string_view folder) const {
  const int i = FindStoreRoot(FRoots, folder, Context().Separator());
  // FindStoreRoot gives -1 when no root holds the folder.
  return i < 0 ? nullptr : &FRoots[size_t(i)];
}

std::u16string TVix_EMails::SegmentName(std::u16string_view, std::u16string_view segment) const {
  return FolderNameFromPath(segment, Context().Separator());
}

std::u16string TVix_EMails::FolderName(std::u16string_view folder) const {
  return SegmentName(folder, ExtractFileName(folder, Context().Separator()));
}

void TVix_EMails::Clear(bool preserveFolders) {
  if (!preserveFolders) FFolders.clear();
  FData.clear();
}

TRecordStore TVix_EMails::TakeRecords() {
  TRecordStore taken = std::move(FData);
  FData.clear();
  SetDataAvailable(false);
  return taken;
}

void TVix_EMails::GetRecord(size_t index, TMessageInfo& info) const {
  info = FData.at(index).ToInfo();
}

void TVix_EMails::AddRecord(const TMessageView& info) {
  TMessageView added = info;
  // With ecNone the record keeps the client it came with.
  if (FEID != TEmailClient::ecNone) added._Client = FEID;
  added._Marked = false;
  FData.push_back(added);
}

void TVix_EMails::AddRecords(TRecordStore&& records) {
  for (size_t i = 0; i < records.size(); ++i) {
    if (FEID != TEmailClient::ecNone) records.SetClient(i, FEID);
    records.SetMarked(i, false);
  }
  FData.Append(std::move(records));
}

namespace {

// The quicksort over anything that gives a date by position and swaps two positions. Its
// steps, and so the order of equal dates, are the reader's of old: the order the stored
// history files were written in.
template <class Date, class Swap>
void QuickSortByDate(size_t count, Date date, Swap swap) {
  // Needed: with count 0, r would be -1 and the pivot would read position (0 + -1) / 2 = 0 of an
  // empty sequence.
  if (count == 0) return;
  // Explicit stack instead of recursion: a folder of a million equal dates must not exhaust it.
  std::vector<std::pair<ptrdiff_t, ptrdiff_t>> ranges{{0, ptrdiff_t(count) - 1}};
  while (!ranges.empty()) {
    auto [l, r] = ranges.back();
    ranges.pop_back();
    ptrdiff_t i = l, j = r;
    // The pivot date is copied, so later swaps cannot change it. For example, l=0 and r=4 take
    // position 2.
    const double pivot = date(size_t((l + r) / 2));
    // Hoare partition: when it ends, j < i, positions l..j hold dates no later than the pivot, and
    // positions i..r hold dates no earlier.
    do {
      while (date(size_t(i)) < pivot) ++i;
      while (date(size_t(j)) > pivot) --j;
      if (i <= j) {
        // When i == j the element equals the pivot and is stepped over without a swap.
        if (i != j) swap(size_t(i), size_t(j));
        ++i;
        --j;
      }
    } while (i <= j);
    // Same ranges as the recursive form; the order of equal dates comes out the same because
    // the two ranges are disjoint.
    if (i < r) ranges.emplace_back(i, r);
    // The left range is pushed last so it is popped next, in the same order the recursive form
    // would recurse.
    if (l < j) ranges.emplace_back(l, j);
  }
}

}  // namespace

void SortMessagesByDate(TMessages& records) {
  QuickSortByDate(
      records.size(), [&](size_t i) { return records[i].ReceivedDate; },
      [&](size_t i, size_t j) { std::swap(records[i], records[j]); });
}

void SortMessagesByDate(TRecordStore& records) {
  // Strictly ascending dates: every step finds both sides in place and swaps nothing.
  bool ascending = true;
  // Equal neighbours count as out of order, because the quicksort may swap equal dates. Only
  // strictly ascending input is sure to come out unchanged.
  for (size_t i = 1; i < records.size() && ascending; ++i)
    ascending = records.Date(i - 1) < records.Date(i);
  if (ascending) return;
  // Sorting (date, index) pairs moves small keys instead of records. For example, dates 5 and 3
  // give (5,0) and (3,1), which sort to (3,1) and (5,0), so order is 1,0.
  std::vector<std::pair<double, size_t>> keys(records.size());
  for (size_t i = 0; i < keys.size(); ++i) keys[i] = {records.Date(i), i};
  QuickSortByDate(
      keys.size(), [&](size_t i) { return keys[i].first; },
      [&](size_t i, size_t j) { std::swap(keys[i], keys[j]); });
  std::vector<size_t> order(keys.size());
  // order[k] is the original index of the record sorted to position k.
  for (size_t i = 0; i < keys.size(); ++i) order[i] = keys[i].second;
  records.Permute(order);
}

void TVix_EMails::SortByDate() { SortMessagesByDate(FData); }

void TVix_EMails::SetFolder(std::u16string_view value) {
  FFolder = std::u16string(value);
  FData.clear();
  FReadError.reset();
  if (LiveData()) {
    // A folder that cannot be read keeps the records read before the failure.
    try {
      ReadFolderMessages();
    } catch (const EKolvaneError& e) {
      FReadError = e.Message();
    } catch (const std::exception& e) {
      FReadError = Utf8ToUtf16(e.what());
    } catch (...) {
      FReadError = u"unknown failure";
    }
  } else {
    const std::u16string file = StorageFilename();  // the load replaces the remembered name
    LoadFromStorage(file, StreamCodeProc());
  }
  // Data is available whenever at least one record is held, including records kept after a failed
  // live read.
  SetDataAvailable(!FData.empty());
}

size_t MarkMatches(TRecordStore& records, std::u16string_view text) {
  using T = TRecordStore::TText;
  size_t marked = 0;
  for (size_t i = 0; i < records.size(); ++i) {
    auto holds = [&](T field) {
      return FindAscii(records.Text(i, field), text) != std::u16string_view::npos;
    };
    // An empty search text marks nothing instead of every record.
    const bool match =
        !text.empty() && (holds(T::Subject) || holds(T::SenderName) || holds(T::SenderEmail));
    records.SetMarked(i, match);
    // The bool adds 1 or 0.
    marked += match;
  }
  return marked;
}

void TVix_EMails::Search(std::u16string_view text) { MarkMatches(FData, text); }

void TVix_EMails::GlobalSearch(std::u16string_view text, TMessages& list, bool clear) {
  if (clear) list.clear();
  const TStringList folders = FFolders;  // a stored-mode reload refills the list
  for (const auto& folder : folders) {
    // SetFolder replaces FData on each pass, so only the marked records copied into `list`
    // survive. After the loop the collection holds the last folder's records.
    SetFolder(folder);
    Search(text);
    for (const TMessageView r : FData)
      if (r._Marked) list.push_back(r.ToInfo());
  }
}

}  // namespace kv
