// The Outlook Express collector over a store whose folder files were cut short: a folder read in
// part keeps every message it reached, sorted as a whole folder is, and fails with the reader's
// reason; the folders beside it read whole.
#include <gtest/gtest.h>

#include "collectors/oe.h"
#include "collectors/windows_tree.h"
#include "support/dbx_builder.h"
#include "support/mbx_builder.h"

namespace kv {
namespace {

using fixtures::DbxBuilder;
using fixtures::DbxFile;
using fixtures::DbxMessage;
using fixtures::FileTimeUtc;

constexpr char16_t kStore[] =
    u"C:\\Users\\anna\\AppData\\Local\\Identities\\{A}\\Microsoft\\Outlook Express\\";

std::u16string Path(std::u16string_view name) { return std::u16string(kStore) + std::u16string(name); }

// Messages received a day apart, the newest first, so that the sort by date shows.
DbxFile Folder(size_t count) {
  DbxBuilder b;
  b.SetNodeCapacity(4);
  for (size_t i = 0; i < count; ++i) {
    DbxMessage m;
    m.Subject = "m" + std::to_string(i);
    m.SenderEmail = "ann@example.org";
    m.Received = FileTimeUtc(2006, 3, int(28 - i), 12, 0, 0);
    m.Text = "Subject: m" + std::to_string(i) + "\r\n\r\n" + std::string(200, 'x');
    m.BlockSize = 128;
    b.Add(m);
  }
  return b.Build();
}

TStringList Subjects(const TVix_EMails& c) {
  TStringList out;
  for (const TMessageInfo& m : c.Records()) out.push_back(m.Subject);
  return out;
}

TEST(OECollectorCutStore, AFolderReadInPartKeepsItsMessagesAndFails) {
  test::TFakeWindows windows;
  const DbxFile inbox = Folder(12);
  // Cut inside the header of the second block of the ninth message: eight whole, the ninth with
  // its first block.
  const size_t cut = inbox.Layout.Blocks[8][1] + 10;
  windows.Fake.AddFile(Path(u"Inbox.dbx"), inbox.Bytes.substr(0, cut));
  windows.Fake.AddFile(Path(u"Sent Items.dbx"), Folder(5).Bytes);
  // The index past the end: nothing listed, and still a failure.
  windows.Fake.AddFile(Path(u"Drafts.dbx"), inbox.Bytes.substr(0, inbox.Layout.RootNode));
  TVix_OE oe(windows.Context());
  oe.GetMailboxFolders(u"", u"");

  oe.SetFolder(Path(u"Inbox.dbx"));
  EXPECT_EQ(oe.FolderReadError(), OEShortfall(kOEHeaderCounts, 12, 8, kOETextPastEnd));
  // Every message of a size above 0, by date: the cut one too, with the size still there.
  EXPECT_EQ(Subjects(oe), (TStringList{u"m8", u"m7", u"m6", u"m5", u"m4", u"m3", u"m2", u"m1",
                                       u"m0"}));
  EXPECT_EQ(oe.Record(0).Size, 128u);
  EXPECT_EQ(oe.Record(0)._Folder, u"Inbox");
  EXPECT_TRUE(oe.DataAvailable());

  oe.SetFolder(Path(u"Sent Items.dbx"));
  EXPECT_EQ(oe.FolderReadError(), std::nullopt);
  EXPECT_EQ(oe.RecordCount(), 5u);

  oe.SetFolder(Path(u"Drafts.dbx"));
  EXPECT_EQ(oe.FolderReadError(), OEShortfall(kOEHeaderCounts, 12, 0, kOEIndexPastEnd));
  EXPECT_EQ(oe.RecordCount(), 0u);
}

TEST(OECollectorCutStore, AnOutlookExpress4FolderReadInPart) {
  test::TFakeWindows windows;
  fixtures::MbxBuilder b;
  for (int i = 0; i < 4; ++i) {
    fixtures::MbxMessage m;
    m.Text = "From: ann@example.org\r\nSubject: old" + std::to_string(i) + "\r\n\r\nbody";
    m.Subject = "old" + std::to_string(i);
    m.Received = FileTimeUtc(1998, 3, 1 + i, 10, 0, 0);
    b.Add(m);
  }
  const fixtures::MbxFolder f = b.Build();
  const std::u16string mail = u"C:\\Users\\anna\\AppData\\Local\\Identities\\{C}\\Mail\\";
  // The .mbx ends inside the third text; its .idx file is whole.
  windows.Fake.AddFile(mail + u"Inbox.mbx", f.Mbx.substr(0, f.TextOffsets[2] + 4));
  windows.Fake.AddFile(mail + u"Inbox.idx", f.Idx);
  // Without an .idx file, cut inside the last message header.
  windows.Fake.AddFile(mail + u"Loose.mbx", f.Mbx.substr(0, f.TextOffsets[3] - 6));
  windows.Fake.AddFile(mail + u"Whole.mbx", f.Mbx);
  TVix_OE oe(windows.Context());
  oe.GetMailboxFolders(u"", u"");

  oe.SetFolder(mail + u"Inbox.mbx");
  EXPECT_EQ(oe.FolderReadError(),
            OEShortfall(kOEIndexFileCounts, 4, 2, kOEIndexFileTextsPastEnd));
  // The .idx file still gives the facts of the messages whose texts the .mbx lost.
  EXPECT_EQ(Subjects(oe), (TStringList{u"old0", u"old1", u"old2", u"old3"}));

  oe.SetFolder(mail + u"Loose.mbx");
  EXPECT_EQ(oe.FolderReadError(), OEShortfall(kOEHeaderCounts, 4, 3, kOEMessagesPastEnd));
  EXPECT_EQ(oe.RecordCount(), 3u);

  oe.SetFolder(mail + u"Whole.mbx");
  EXPECT_EQ(oe.FolderReadError(), std::nullopt);
  EXPECT_EQ(oe.RecordCount(), 4u);
}

TEST(OECollectorCutStore, OtherDatabasesAndEmptyFoldersStayNoFailure) {
  test::TFakeWindows windows;
  std::string folders = Folder(3).Bytes;
  folders[4] = char(0xC6);  // the folder list
  std::string pop3 = Folder(3).Bytes;
  fixtures::PutU32(pop3, 4, kDbxPop3UidlClsid);
  std::string offline = Folder(3).Bytes;
  fixtures::PutU32(offline, 4, kDbxOfflineClsid);
  std::string empty = Folder(3).Bytes;
  fixtures::PutU32(empty, fixtures::kDbxEntryCountField, 0);
  // Cut short too: what they are is in their header, which is all there.
  for (auto [name, bytes] : {std::pair<std::u16string, std::string>{u"Folders.dbx", folders},
                             {u"Pop3uidl.dbx", pop3},
                             {u"Offline.dbx", offline},
                             {u"Empty.dbx", empty}})
    windows.Fake.AddFile(Path(name), bytes.substr(0, fixtures::kDbxHeaderSize + 600));
  TVix_OE oe(windows.Context());
  oe.GetMailboxFolders(u"", u"");
  ASSERT_EQ(oe.Folders().size(), 4u);
  for (const std::u16string& folder : TStringList(oe.Folders())) {
    oe.SetFolder(folder);
    EXPECT_EQ(oe.FolderReadError(), std::nullopt) << Utf16ToUtf8(folder);
    EXPECT_EQ(oe.RecordCount(), 0u);
  }
}

}  // namespace
}  // namespace kv
