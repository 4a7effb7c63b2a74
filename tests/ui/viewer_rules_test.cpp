// The viewer's rules where its scan meets the history file: what Refresh does on a local viewer,
// the order in which the client pages are scanned, and the summary property set its own header
// writer leaves in the file.
#include <gtest/gtest.h>

#include <filesystem>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "core/component.h"
#include "core/memory_collector.h"
#include "memory_pages.h"
#include "storage/data_file_layout.h"
#include "storage/property_helpers.h"
#include "storage/storage_file.h"
#include "storage/storage_property_set.h"
#include "system/fake_platform.h"
#include "ui/client_pages.h"
#include "ui/viewer.h"
#ifndef _WIN32
#include "system/offline_windows_platform.h"
#endif

namespace kv {

// A header that differs shows its texts and numbers, not its bytes.
void PrintTo(const TStorageInfoRecord& h, std::ostream* out) {
  *out << ::testing::PrintToString(std::vector<std::u16string>{
              h.Machine, h.Title, h.Copyright, h.Application, h.OS, h.OSName, h.OSEdition,
              h.OSCSDVersion, h.Security, h.LoggedUser, h.LoggedUserSID, h.Account, h.Session,
              h.Comment, h.IP, h.FileName, h.MD5})
       << " SIFVersion " << h.SIFVersion << " OS " << h.OSPlatform << ' ' << h.OSMajorVersion << '.'
       << h.OSMinorversion << '.' << h.OSBuildNumber << " SessionID " << h.SessionID
       << " Encrypted " << h.Encrypted << " Timestamp " << h.Timestamp;
}

namespace {

using test::Message;
using test::TMemoryCollector;

class ViewerRules : public ::testing::Test {
 protected:
  ViewerRules() {
    auto platform = std::make_unique<TFakePlatform>();
    platform->Facts.ComputerName = u"pc-01";
    platform->Facts.AccountName = u"Anna";
    context = std::make_unique<TSystemContext>(std::move(platform));
  }
  std::unique_ptr<TViewerController> Make() {
    auto v = std::make_unique<TViewerController>(*context, test::MemoryPages(*context, collectors),
                                                 TLocale::Plain());
    v->SetDataFile(file);
    return v;
  }

  std::unique_ptr<TSystemContext> context;
  test::TTempDir dir;
  std::u16string file = dir.File("PC-01_ANNA.qmr");
  std::vector<TMemoryCollector*> collectors;
};

TEST_F(ViewerRules, RefreshOnALocalViewerClearsTheSearchAppendsAgainAndShowsTheFirstPageWithMail) {
  auto v = Make();
  const std::u16string inbox = u"C:\\WM\\Local Folders\\Inbox";
  collectors[1]->Store[inbox] = {Message(u"a", 1), Message(u"b", 2)};
  collectors[3]->Store[u"C:\\TB\\Mail\\Local Folders\\Inbox"] = {Message(u"t", 3)};
  v->OpenLocal();
  ASSERT_EQ(v->BarSelection(), 1);
  ASSERT_EQ(v->LastScan().at(1).LinesAdded, 2u);

  // The user goes to Thunderbird's page and searches there; new mail arrives in Windows Mail.
  v->SelectPage(3);
  v->Search(u"About t");
  ASSERT_EQ(v->RowCount(), 1u);
  collectors[1]->Store[inbox].push_back(Message(u"c", 4));

  v->RefreshData();
  EXPECT_EQ(v->SearchText(), u"");
  EXPECT_EQ(v->SearchHistory(), (TStringList{u"About t"}));  // the history stays
  // Appended again: only what the file does not hold yet.
  ASSERT_EQ(v->LastScan().size(), 4u);
  EXPECT_EQ(v->LastScan()[1].LinesAdded, 1u);
  EXPECT_EQ(v->LastScan()[3].LinesAdded, 0u);
  // Back on the first page with folders, its inbox shown whole, as after the first scan.
  EXPECT_EQ(v->BarSelection(), 1);
  EXPECT_EQ(v->CurrentPage(), 1);
  ASSERT_TRUE(v->SelectedNode());
  EXPECT_EQ(v->SelectedNode()->BoundFolder, inbox);
  EXPECT_EQ(v->RowCount(), 3u);
  EXPECT_EQ(v->StatusText(), u"3 messages");
}

#ifndef _WIN32
// The collectors are made in another order than the pages' (Windows Mail first): the scan
// follows the pages, whatever order the collectors were made in.
TEST(ClientPages, AScanReadsTheClientsInPageOrder) {
  TSystemContext samples(OpenOfflineWindowsTree(KOLVANE_SOURCE_DIR "/samples"));
  TViewerController viewer(samples, CreateClientPages(samples), TLocale::Plain());
  test::TTempDir dir;
  viewer.SetDataFile(dir.File("samples.qmr"));
  std::vector<std::pair<std::u16string, TEmailClient>> read;  // each client as its first folder
  viewer.OnScanProgress = [&](const TScanStep& step) {
    const std::pair<std::u16string, TEmailClient> client{step.Page.Caption,
                                                         step.Page.Collector->EID()};
    if (read.empty() || read.back() != client) read.push_back(client);
  };
  viewer.OpenLocal();
  EXPECT_EQ(read, (std::vector<std::pair<std::u16string, TEmailClient>>{
                      {u"Outlook Express", TEmailClient::ecOutlookExpress},
                      {u"Windows Mail", TEmailClient::ecWindowsMail},
                      {u"Windows Live Mail", TEmailClient::ecWindowsLiveMail},
                      {u"Mozilla Thunderbird", TEmailClient::ecThunderbird}}));
  EXPECT_EQ(viewer.BarSelection(), 0);
}
#endif

TEST_F(ViewerRules, TheFileHoldsTheViewersSixSummaryPropertiesAndNoneOfTheDefaultWritersOthers) {
  auto v = Make();
  collectors[0]->Store[u"C:\\Id\\Inbox.dbx"] = {Message(u"a", 1)};
  collectors[3]->Store[u"C:\\TB\\Mail\\Local Folders\\Inbox"] = {Message(u"t", 2)};
  const TDateTime before = NowLocal();
  v->OpenLocal();  // two appends, page 0's and page 3's, each through the viewer's writer
  const TDateTime after = NowLocal();

  // Read back by the header reader the collectors keep, as a file viewer's load runs it.
  auto reader = Make();
  reader->OpenFile(file);
  const TStorageInfoRecord& header = reader->CollectorOf(0).StorageInfo();
  const TStartupFacts& facts = context->Facts();
  const TVersionInfo& version = facts.ProgramVersion;
  ASSERT_FALSE(version.ProductName.empty());
  TStorageInfoRecord expected;
  expected.FileName = file;
  expected.Application = version.ProductName + u" " + version.Version;  // property 18
  expected.Copyright = version.Copyright;                               // 4
  expected.OS = OSKeywordsText(facts);                                  // 5
  expected.Machine = u"PC-01";                                          // 3, in upper case
  expected.Timestamp = header.Timestamp;                                // 12, checked below
  // Everything else reads back empty or zero: title, comment, "SIFVersion", "SIFFormat",
  // "OS.LoggedUser", "OS.Name", "Session", "IP" and the rest of the default writer's.
  EXPECT_EQ(header, expected);
  // The local time of the scan, to the second, without a time-zone shift.
  const TDateTime second = 1.0 / 86400;
  EXPECT_GE(header.Timestamp, before - second);
  EXPECT_LE(header.Timestamp, after + second);

  auto root = OpenStorageFile(file, kModeRead);
  auto set = root->OpenPropertySet(FMTID_SummaryInformation, kModeRead, false);
  ASSERT_TRUE(set);
  const TPropertyStorage* ps = set->_IPropertyStorage();
  EXPECT_EQ(ReadStringProperty(ps, u"Username"), u"Anna");
  // The six and nothing more: none of the default writer's named properties.
  EXPECT_EQ(ps->Count(), 6u);
  for (const char16_t* name : {u"SIFVersion", u"SIFFormat", u"OS.LoggedUser", u"OS.Account",
                               u"OS.Platform", u"ParentProcessPID", u"IsAdmin", u"SessionID"})
    EXPECT_FALSE(ps->ReadByName(name)) << ::testing::PrintToString(std::u16string(name));
}

}  // namespace
}  // namespace kv
