// The viewer's long steps on a worker thread while the window paints: each step leaves the rows
// the blocking way leaves, the window's hook runs meanwhile and finds every model it may read
// readable, and a search over all folders reads each folder once however often it searches.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <random>
#include <stdexcept>
#include <thread>

#include "core/memory_collector.h"
#include "memory_pages.h"
#include "ui/busy_work.h"
#include "ui/message_list.h"
#include "ui/viewer.h"

namespace kv {
namespace {

using test::TMemoryCollector;

TEST(BusyWork, TheHookRunsOnTheCallersThreadUntilTheWorkIsDone) {
  const auto caller = std::this_thread::get_id();
  std::atomic<int> hooks{0};
  std::thread::id worker;
  bool nestedInPlace = false;
  RunWhileBusy(
      [&] {
        worker = std::this_thread::get_id();
        EXPECT_TRUE(InBusyWork());
        // A step inside the work runs where the work runs, and calls no hook from here.
        RunWhileBusy([&] { nestedInPlace = std::this_thread::get_id() == worker; },
                     [] { ADD_FAILURE() << "hook called from the worker"; });
        while (hooks < 3) std::this_thread::yield();  // done only once the window painted
      },
      [&] {
        EXPECT_EQ(std::this_thread::get_id(), caller);
        ++hooks;
      },
      1);
  EXPECT_NE(worker, caller);
  EXPECT_TRUE(nestedInPlace);
  EXPECT_FALSE(InBusyWork());

  // Without a hook the work runs in place.
  RunWhileBusy([&] { EXPECT_EQ(std::this_thread::get_id(), caller); }, {});
  // A failure of the work is the caller's.
  EXPECT_THROW(RunWhileBusy([] { throw std::runtime_error("read failed"); }, [] {}, 1),
               std::runtime_error);
}

TMessageInfo Mail(size_t n, std::mt19937& random, std::u16string folder) {
  static const char16_t* subjects[] = {u"Report May", u"report may", u"Lunch", u"R\u00e9sum\u00e9",
                                       u"Re: Lunch",  u"",           u"Invoice 7", u"invoice 12"};
  static const char16_t* senders[] = {u"Anna", u"anna", u"Bert", u"", u"\u00c4rne"};
  TMessageInfo r;
  r.ID = u"<" + IntToStr(int64_t(n)) + u"@example.org>";
  r.ReceivedDate = 40000 + double(random() % 500) / 7;
  r.Subject = subjects[random() % std::size(subjects)];
  if (random() % 3) r.Subject += u" " + IntToStr(int64_t(random() % 40));
  r.SenderName = senders[random() % std::size(senders)];
  r.SenderEmail = u"p" + IntToStr(int64_t(random() % 30)) + u"@example.org";
  r.ReceiverName = senders[random() % std::size(senders)];
  r.Size = uint32_t(random() % 5000);
  r.Priority = uint32_t(random() % 6);
  r._Folder = std::move(folder);
  return r;
}

// Two viewers over the same stores: one runs every step in place, the other with the window's
// hook, keys made ahead from a few records on.
class Busy : public ::testing::Test {
 protected:
  std::unique_ptr<TSystemContext> context = test::FakeContext();
  test::TTempDir dir;
  struct TSide {
    std::vector<TMemoryCollector*> collectors;
    std::unique_ptr<TViewerController> v;
  };
  TSide blocking, aside;
  int hooks = 0;
  bool rowsChanging = false;

  void Make(TSide& side, const char* file) {
    side.v = std::make_unique<TViewerController>(
        *context, test::MemoryPages(*context, side.collectors),
        TLocale::FromName("en_US.UTF-8").value_or(TLocale::Plain()));
    side.v->SetDataFile(dir.File(file));
    std::mt19937 random(1);
    size_t n = 0;
    const std::pair<const char16_t*, size_t> folders[] = {
        {u"C:\\Id\\Inbox.dbx", 3000}, {u"C:\\Id\\Sent.dbx", 1200}, {u"C:\\Id\\Drafts.dbx", 3}};
    for (auto [path, count] : folders)
      for (size_t i = 0; i < count; ++i)
        side.collectors[0]->Store[path].push_back(Mail(n++, random, path));
    const std::u16string tb = u"C:\\P\\Mail\\Local Folders\\";
    side.collectors[3]->Store[tb + u"Inbox"] = {Mail(n++, random, u"Inbox")};
    side.collectors[3]->SetStore(tb);
  }

  void SetUp() override {
    Make(blocking, "BLOCKING.qmr");
    Make(aside, "ASIDE.qmr");
    aside.v->KeysAheadFrom = 100;
    aside.v->Listen([this](TViewChange change, bool done) {
      if (change == TViewChange::vcRows) rowsChanging = !done;
    });
    // The window paints: it reads the rows and the status whenever no refill is under way.
    aside.v->WhileBusy = [this] {
      ++hooks;
      if (rowsChanging) return;
      for (size_t i = 0; i < aside.v->RowCount(); ++i) (void)aside.v->RowRecord(i).Subject.size();
      (void)aside.v->StatusText();
    };
  }

  static std::vector<std::u16string> Ids(const TViewerController& v) {
    std::vector<std::u16string> ids;
    for (size_t i = 0; i < v.RowCount(); ++i) ids.push_back(v.RowRecord(i).ID);
    return ids;
  }

  // A header click on both; the rows come out as the plain stable sort by pairwise comparison
  // leaves the rows shown before.
  void Click(int column) {
    const std::vector<int32_t> before = aside.v->Rows();
    std::vector<TMessageView> records;  // by record index, as the rows show them
    for (size_t row = 0; row < before.size(); ++row) {
      const auto i = size_t(before[row]);
      if (records.size() <= i) records.resize(i + 1);
      records[i] = aside.v->RowRecord(row);
    }
    std::vector<int32_t> reference = before;
    const TSortState state = HeaderClick(aside.v->Sort(), column);
    SortRows(
        reference, [&](int32_t i) { return records[size_t(i)]; }, state, aside.v->Locale(), 0);
    Both("header click", [column](TViewerController& v) { v.SortByColumn(column); });
    ASSERT_EQ(aside.v->Rows(), reference) << "column " << column;
  }

  template <class Step>
  void Both(const char* what, Step step) {
    step(*blocking.v);
    step(*aside.v);
    ASSERT_EQ(Ids(*aside.v), Ids(*blocking.v)) << what;
    ASSERT_EQ(aside.v->StatusText(), blocking.v->StatusText()) << what;
  }
};

TEST_F(Busy, EveryStepOnAWorkerLeavesTheRowsOfTheBlockingWay) {
  Both("open", [](TViewerController& v) { v.OpenLocal(); });
  ASSERT_GT(aside.v->RowCount(), 1000u);
  for (int column : {lcSubject, lcSender, lcSubject, lcReceiver, lcSize, lcSender, lcPriority,
                     lcReceived, lcAttachment})
    Click(column);
  Both("search", [](TViewerController& v) { v.Search(u"report"); });
  Click(lcSubject);
  Both("a folder", [](TViewerController& v) {
    v.ChooseFolder(v.Tree().FindFolderNode(u"Sent"));
  });
  Both("all folders", [](TViewerController& v) {
    v.SetSearchAllFolders(true);
    v.Search(u"re");
  });
  for (int column : {lcFolder, lcSubject, lcSender, lcSize, lcFolder}) Click(column);
  Both("another search over all folders", [](TViewerController& v) { v.Search(u"LUNCH"); });
  Both("another page", [](TViewerController& v) { v.SelectPage(3); });
  Both("back", [](TViewerController& v) { v.SelectPage(0); });
  Both("one folder again", [](TViewerController& v) {
    v.SetSearchAllFolders(false);
    v.Search(u"");
  });
  Both("a file", [this](TViewerController& v) { v.OpenFile(dir.File("BLOCKING.qmr")); });
  Click(lcReceiver);
  Click(lcSubject);
}

TEST_F(Busy, ASearchOverAllFoldersReadsEachFolderOnce) {
  TViewerController& v = *aside.v;
  v.OpenLocal();
  v.SetSearchAllFolders(true);
  const int before = aside.collectors[0]->Reads;
  v.Search(u"invoice");
  EXPECT_EQ(aside.collectors[0]->Reads, before + 3);
  const size_t invoices = v.RowCount();
  v.SortByColumn(lcSubject);
  v.Search(u"lunch");
  v.Search(u"INVOICE");
  EXPECT_EQ(aside.collectors[0]->Reads, before + 3);
  EXPECT_EQ(v.RowCount(), invoices);
  for (size_t i = 0; i < v.RowCount(); ++i)
    ASSERT_NE(FindAscii(v.RowRecord(i).Subject, u"invoice"), std::u16string_view::npos);
  // Its rows name their folders; a folder's choice returns to that folder's rows.
  EXPECT_EQ(std::u16string(v.RowRecord(0)._Folder).find(u"C:\\Id\\"), 0u);
  v.ChooseFolder(v.Tree().FindFolderNode(u"Inbox"));
  EXPECT_FALSE(v.RowsSpanAllFolders());
}

}  // namespace
}  // namespace kv
