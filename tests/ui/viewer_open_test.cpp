// What a viewer tells about a file it opens and a scan that finds nothing: a file that cannot be
// read fails with its reason and leaves what was shown; a file that is not a history file shows
// nothing, and the status says so; a scan that finds no mail store names the user it looked for.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "base/error.h"
#include "core/memory_collector.h"
#include "memory_pages.h"
#include "storage/storage_file.h"
#include "ui/history_file.h"
#include "ui/viewer.h"

namespace kv {
namespace {

namespace fs = std::filesystem;
using test::Message;
using test::TMemoryCollector;

class ViewerOpen : public ::testing::Test {
 protected:
  std::unique_ptr<TSystemContext> context = test::FakeContext();
  test::TTempDir dir;
  std::u16string history = dir.File("PC_ANNA.qmr");
  std::vector<TMemoryCollector*> collectors;

  void SetUp() override {
    auto scanner = Make();
    collectors[0]->Store[u"C:\\Id\\Inbox.dbx"] = {Message(u"a", 1), Message(u"b", 2)};
    scanner->OpenLocal();
  }
  void TearDown() override { SetHistoryFileOpenHook({}); }

  std::unique_ptr<TViewerController> Make() {
    auto v = std::make_unique<TViewerController>(*context, test::MemoryPages(*context, collectors),
                                                 TLocale::Plain());
    v->SetDataFile(history);
    return v;
  }
  // The message of the error that opening `file` raises; empty when it opens.
  static std::u16string OpenError(TViewerController& v, const std::u16string& file) {
    try {
      v.OpenFile(file);
    } catch (const EKolvaneError& e) {
      return e.Message();
    }
    return {};
  }
  std::u16string Damaged() const {
    const fs::path damaged = dir.Path() / "damaged.qmr";
    fs::copy_file(fs::path(history), damaged);
    std::fstream file(damaged, std::ios::in | std::ios::out | std::ios::binary);
    file.seekp(0x4C);  // the first FAT sector: past the end of the file
    file.write("\x00\x10\x00\x00", 4);
    return damaged.u16string();
  }
};

TEST_F(ViewerOpen, AFileThatCannotBeReadFailsWithItsReasonAndLeavesWhatWasShown) {
  auto v = Make();
  v->OpenFile(history);
  ASSERT_EQ(v->StatusText(), u"2 messages");
  int changes = 0;
  v->Listen([&](TViewChange, bool) { ++changes; });

  const std::u16string damaged = Damaged();
  EXPECT_EQ(OpenError(*v, damaged),
            u"\"" + damaged + u"\": a FAT sector lies past the end of the file");
  const std::u16string folder = dir.File("folder.qmr");
  fs::create_directory(fs::path(folder));
  EXPECT_EQ(OpenError(*v, folder), u"\"" + folder + u"\": is a folder, not a history file");
  // No permission: root reads every file, so the refusal comes through the open's hook.
  SetHistoryFileOpenHook([&](std::u16string_view path) {
    if (path == history)
      throw EStorageError(TStorageStatus::AccessDenied,
                          u"cannot open the file (Permission denied)");
  });
  EXPECT_EQ(OpenError(*v, history), u"cannot open the file (Permission denied)");
  SetHistoryFileOpenHook({});
  {
    auto writer = OpenStorageFile(history, kModeReadWrite);  // a scan appending meanwhile
    EXPECT_EQ(OpenError(*v, history), u"\"" + history + u"\": the file is in use by another open");
  }
  const std::u16string missing = dir.File("missing.qmr");
  EXPECT_NE(OpenError(*v, missing).find(u"cannot open the file"), std::u16string::npos);

  EXPECT_EQ(changes, 0);
  EXPECT_EQ(v->DataFile(), history);
  EXPECT_EQ(v->StatusText(), u"2 messages");
}

TEST_F(ViewerOpen, AFileThatIsNotAHistoryFileOpensEmptyAndTheStatusSaysSo) {
  std::ofstream(dir.Path() / "notes.txt") << "hello";
  const std::u16string otherProgram = dir.File("other.doc");
  OpenStorageFile(otherProgram, kModeReadWrite | STGM_CREATE)->Commit();
  const std::u16string empty = dir.File("empty.qmr");
  std::ofstream{fs::path(empty)};
  auto v = Make();
  for (const std::u16string& file : {dir.File("notes.txt"), otherProgram, empty}) {
    EXPECT_EQ(OpenError(*v, file), u"");
    EXPECT_TRUE(v->ShowsForeignFile());
    EXPECT_EQ(v->StatusText(), u"0 messages \u2014 not a history file");
    EXPECT_TRUE(v->CollectorOf(0).Folders().empty());
  }
  v->OpenFile(history);
  EXPECT_FALSE(v->ShowsForeignFile());
  EXPECT_EQ(v->StatusText(), u"2 messages");
}

TEST_F(ViewerOpen, AScanThatFindsNoMailStoreNamesTheUserItLookedFor) {
  auto v = Make();  // the collectors serve no folder
  v->OpenLocal();
  EXPECT_EQ(v->EmptyListText(),
            u"No mail store found for user " + context->Facts().CurrentUserName);
  EXPECT_EQ(v->StatusText(), u"0 messages");
  ASSERT_FALSE(context->Facts().CurrentUserName.empty());

  // A store was found: an empty folder is no mystery.
  collectors[2]->Store[u"C:\\WLM\\Inbox"] = {};
  v->RefreshData();
  EXPECT_EQ(v->EmptyListText(), u"");

  // A store that was named but holds nothing is a warning of the scan's own.
  auto named = Make();
  named->SetNamedStores({{0, u"C:\\Nowhere"}});
  named->OpenLocal();
  EXPECT_FALSE(ScanWarnings(named->LastScan()).empty());
  EXPECT_EQ(named->EmptyListText(), u"");
}

}  // namespace
}  // namespace kv
