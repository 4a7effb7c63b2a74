// The viewer's logic without widgets: the client pages and their collectors, the scan that
// appends every folder to the history data file, the load of a data file, the page choice, the
// folder tree, the message rows, the search with its history and the sort state. A window (or
// the command line) forwards user actions to these operations and renders the models; it hears
// of every change of a model through the listeners, before the change and once it is done.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "core/emails.h"
#include "system/context.h"
#include "ui/folder_tree.h"
#include "ui/locale.h"
#include "ui/sort.h"
#include "ui/sort_keys.h"

namespace kv {

struct TClientPage {
  std::u16string Caption;  // "Outlook Express", ...
  std::string Key;         // short name for the command line: "oe", "winmail", ...
  std::unique_ptr<TVix_EMails> Collector;
};

// A folder a scan could not read whole: its name as the folder tree shows it, its path, why the
// read stopped, and how many messages were read (and appended) before.
struct TFolderFailure {
  std::u16string Folder;
  std::u16string Reason;
  size_t MessagesRead = 0;
  std::u16string Path;
};

// One folder as a scan read it.
struct TFolderCount {
  std::u16string Folder;  // its name
  std::u16string Path;
  size_t Messages = 0;
  size_t LinesAdded = 0;
};

// What a scan did for one client page (or for one store named for a page).
struct TScanReport {
  std::u16string Caption;
  size_t Folders = 0;
  size_t Messages = 0;
  size_t LinesAdded = 0;
  std::vector<TFolderFailure> Failures;
  std::vector<TStoreRoot> Stores;            // where the folders were found, in reading order
  std::vector<TStoreProblem> StoreProblems;  // stores found but not read at all
  std::vector<TFolderCount> FolderCounts;    // every folder read, in reading order
  // Whether everything the stores hold was read: no folder or store failed.
  bool Complete() const { return Failures.empty() && StoreProblems.empty(); }
};

// A store a person named for a client page: the scan reads it alone, instead of the stores the
// client keeps for the running user.
struct TNamedStore {
  int Page = 0;
  std::u16string Path;
};

// One folder of a scan, read and appended: what the progress hook hears.
struct TScanStep {
  const TClientPage& Page;
  const TStoreRoot* Store;     // the store, account or profile it lies in; nullptr when unknown
  std::u16string_view Folder;  // its path
  std::u16string FolderName;
  size_t Messages = 0;
  size_t Added = 0;
};

// "Thunderbird, profile "default", account "Local Folders": Inbox (5 messages)".
std::u16string ScanStepText(const TScanStep& step);

// One line for each store that could not be read and each folder that could not be read whole,
// in the order of the reports: `Outlook Express folder "Inbox" (C:\...\Inbox.dbx): reason (3
// messages read before it)`, `Mozilla Thunderbird store "/home/anna/...": reason`. None when the
// scan read everything.
TStringList ScanWarnings(const std::vector<TScanReport>& reports);
// The same for a message box: a first line that says what it means, then the warnings (at most
// `limit`, and how many more there are). Empty when the scan read everything.
std::u16string ScanWarningsText(const std::vector<TScanReport>& reports, size_t limit = 20);

// The models a window renders, as the listeners name their changes.
enum class TViewChange {
  vcPage,       // the current page or the bar's highlighted item
  vcTree,       // the folder tree is rebuilt: its nodes are freed and made anew
  vcShownNode,  // the node the tree shows as chosen (none while rows span all folders)
  vcRows,       // the rows are refilled (folder, page, search or load)
  vcOrder,      // the same rows in a new order; LastOrder() says which row went where
  vcStatus,     // the status text
  vcSearch,     // the search text was cleared or the history grew
};

// Releasing Enter (code 13) while no Shift, Ctrl or Alt key is held runs the search.
bool IsSearchKey(int key, bool shift, bool ctrl, bool alt);

class TViewerController {
 public:
  // Progress of a scan: a folder was read and appended.
  using TScanProgress = std::function<void(const TScanStep& step)>;
  // Hears `change` before it is made (`done` false) and once it is made (`done` true). Between
  // the two the changing model must not be read. Changes of one kind nest: only the outermost
  // pair is heard. A failure that ends an operation still closes its pairs.
  using TViewListener = std::function<void(TViewChange change, bool done)>;

  TViewerController(const TSystemContext& context, std::vector<TClientPage> pages, TLocale locale);
  // Gives the records' memory back to the system.
  ~TViewerController();
  TViewerController(const TViewerController&) = delete;
  TViewerController& operator=(const TViewerController&) = delete;

  // A local viewer scans; a file viewer never does.
  void OpenLocal() { RefreshData(); }
  // Scans (see Scan), then shows the first page that has folders, read from the live store.
  void RefreshData();
  // Appends every folder of every page to the data file, leaving the pages, tree and rows
  // empty: what a scan without a window needs. LastScan() tells what it did.
  void Scan();
  // Shows the history file `fileName`. One that cannot be read (a folder, no permission, a
  // damaged compound file) raises EKolvaneError naming why, before anything shown changes. A
  // file that is not a history file shows no folders, and the status says so.
  void OpenFile(std::u16string_view fileName);

  // The data file a scan writes: "%s_%s.qmr" of the upper-cased machine and user names in the
  // program's folder, unless the owner named another one.
  std::u16string DefaultDataFile() const;
  void SetDataFile(std::u16string fileName) { FFilename = std::move(fileName); }
  // The stores the next scans read instead of the running user's (none: the user's).
  void SetNamedStores(std::vector<TNamedStore> stores) { FNamedStores = std::move(stores); }
  const std::vector<TNamedStore>& NamedStores() const { return FNamedStores; }
  const std::u16string& DataFile() const { return FFilename; }

  // Commands.
  // The client bar's choice. With "All folders" ticked and a search text, the search runs over
  // the new page's folders.
  void SelectPage(int page);
  void ChooseFolder(const TFolderNode* node);  // the folder tree's choice; none does nothing
  void Search(std::u16string_view text);       // sets the search text and runs the search
  void SortByColumn(int column);               // a header click
  // The box's text as it is edited: it filters the next fill even before a search runs.
  void SetSearchText(std::u16string text) { FSearchText = std::move(text); }
  // Whether a search runs over every folder of the current page. Its rows then stand for the
  // matches among the records of every folder, each folder's records read once and kept while
  // the rows span the folders; choosing a folder returns to one folder.
  void SetSearchAllFolders(bool all) { FSearchAllFolders = all; }
  bool SearchAllFolders() const { return FSearchAllFolders; }

  // Walks the folders of every page `pages` accepts (every page when it is empty), in page and
  // folder order, each folder selected in turn.
  using TPageFilter = std::function<bool(const TClientPage& page)>;
  using TFolderVisit = std::function<void(const TClientPage& page, TVix_EMails& collector,
                                          const std::u16string& folder)>;
  void ForEachFolder(const TPageFilter& pages, const TFolderVisit& visit);
  // The records of those folders (of them, those `folders` accepts, or all) that a search for
  // `text` marks, copied into `out`; returns the folders read. With an empty text every record
  // is taken over from its collector, which is left without records.
  size_t CollectMatches(const TPageFilter& pages,
                        const std::function<bool(std::u16string_view)>& folders,
                        std::u16string_view text, TRecordStore& out);

  // The viewer's own header writer: six properties of the summary property set.
  void WriteHeader(TStructuredStorage& file, std::u16string_view comment, bool encoded);

  // Models.
  size_t PageCount() const { return FPages.size(); }
  const TClientPage& Page(int index) const { return FPages.at(size_t(index)); }
  TVix_EMails& CollectorOf(int page);  // -1: the current page
  const TVix_EMails& CollectorOf(int page) const;
  int BarSelection() const { return FBarSelection; }
  // The bar's item shown as selected: -1 until a page choice found a page or the user chose one.
  int HighlightedBarItem() const { return FBarHighlighted ? FBarSelection : -1; }
  int CurrentPage() const { return FCurrentPage; }
  const TFolderTree& Tree() const { return FTree; }
  const TFolderNode* SelectedNode() const { return FSelected; }
  // The rows: record indexes into the current collector's records, or, while the rows span
  // all folders, into the records of every folder numbered one folder after the other. Read a
  // row's record only through RowRecord.
  size_t RowCount() const { return FRows.size(); }
  TMessageView RowRecord(size_t row) const { return RecordAt(FRows.at(row)); }
  const std::vector<int32_t>& Rows() const { return FRows; }
  bool RowsSpanAllFolders() const { return FAcrossFolders; }
  // After a vcOrder change: row i holds what row LastOrder()[i] held before.
  std::span<const size_t> LastOrder() const { return FLastOrder; }
  // The list's incremental search: the first row from the top whose Subject begins with
  // `typed`, compared exactly.
  std::optional<size_t> FindSubjectRow(std::u16string_view typed) const;
  const TSortState& Sort() const { return FSort; }
  const std::u16string& SearchText() const { return FSearchText; }
  const TStringList& SearchHistory() const { return FSearchHistory; }
  // "%d messages", and "not a history file" beside the count while the open file is none.
  std::u16string StatusText() const;
  bool ShowsForeignFile() const { return FForeignFile; }
  // Why the list is empty when a scan found nothing to read: "No mail store found for user %s"
  // once the last scan found no store of any client. Empty otherwise.
  std::u16string EmptyListText() const;
  const std::vector<TScanReport>& LastScan() const { return FLastScan; }
  const TLocale& Locale() const { return FLocale; }

  // Listeners; Listen returns the id that Unlisten takes.
  size_t Listen(TViewListener listener);
  void Unlisten(size_t id);

  // Hooks for the window: splash around scans and loads, busy cursor around folder changes,
  // searches and sorts of many rows.
  std::function<void()> ShowSplash, HideSplash, ShowBusy, HideBusy;
  // With this hook a step that may take long (a load, a folder's read, a search, a sort whose
  // keys are not made) runs on a worker thread while the window's thread calls the hook over
  // and over, for the window to paint without taking user input; the models change only on the
  // window's thread. Without it every step runs in place.
  std::function<void()> WhileBusy;
  // Records from which the sort keys of Subject and Sender are made ahead on a worker thread,
  // as soon as a folder shows.
  size_t KeysAheadFrom = 10000;
  // The sort keys kept for the records shown, and the keys of `column` made now (or awaited),
  // as a header click would; for tests and benchmarks.
  TSortKeys& SortKeys() { return FKeys; }
  void MakeSortKeys(int column);
  TScanProgress OnScanProgress;

 private:
  class TChange;
  void Notify(TViewChange change, bool done);
  void ScanFolders();
  TScanReport ScanStore(TClientPage& page, std::u16string_view store);
  void ChoosePage();
  void ShowClientPage();
  void BuildFolderTree();
  void FillMessageList();
  // The rows the current records, search and sort state make: read-only, so a worker may make
  // them while the window paints.
  std::vector<int32_t> FilledRows();
  void ShowRows(std::vector<int32_t> rows);
  // Sorts `rows` by the sort state; returns where each row came from.
  std::vector<size_t> SortedRows(std::vector<int32_t>& rows);
  // Runs a step that may take long (see WhileBusy).
  void Aside(const std::function<void()>& work);
  // The records the rows index: their count, and one text of a column (see TSortKeys).
  size_t ShownRecordCount() const;
  std::pair<const TRecordStore*, size_t> ShownStore(size_t record) const;
  std::u16string_view ShownText(int column, size_t record) const;
  TSortKeys::TTextOf ShownTexts() const;
  void PrepareKeysAhead();
  void ReadAllFolders();
  void SearchAcrossFolders(std::u16string_view trimmed);
  void LeaveAcrossFolders();
  void SetShownNode(const TFolderNode* node);
  TMessageView RecordAt(int32_t index) const;
  TRecordLookup Lookup() const;

  const TSystemContext& FContext;
  std::vector<TClientPage> FPages;
  TLocale FLocale;
  std::u16string FFilename;
  int FBarSelection = 0;
  bool FBarHighlighted = false;
  int FCurrentPage = 0;
  TFolderTree FTree;
  const TFolderNode* FSelected = nullptr;
  std::vector<int32_t> FRows;
  std::vector<size_t> FLastOrder;
  TSortState FSort;
  std::u16string FSearchText;
  TStringList FSearchHistory;
  bool FSearchAllFolders = false;
  bool FAcrossFolders = false;
  // While the rows span all folders: the records of each folder of the page, and the number
  // of the first record of each.
  std::vector<TRecordStore> FAllFolders;
  std::vector<size_t> FAllStarts;
  size_t FAllCount = 0;
  const TFolderNode* FReturnNode = nullptr;  // the node shown before it
  std::vector<TScanReport> FLastScan;
  bool FNoStoreFound = false;  // the last scan found no store of any client
  bool FForeignFile = false;   // the open file is not a history file
  std::vector<TNamedStore> FNamedStores;
  std::vector<std::pair<size_t, TViewListener>> FListeners;
  size_t FNextListener = 1;
  int FChangeDepth[7] = {};
  // Last: a worker making keys stops before the records it reads are gone.
  TSortKeys FKeys{FLocale};
};

}  // namespace kv
