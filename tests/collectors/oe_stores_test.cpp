// Where the Outlook Express collector finds a user's folder files: the Identities folder, and
// every store an identity was moved to, as the identity's "Store Root" in the registry names it.
#include <gtest/gtest.h>

#include "collectors/oe.h"
#include "collectors/store_root.h"
#include "collectors/windows_tree.h"
#include "support/dbx_builder.h"

namespace kv {
namespace {

using fixtures::DbxBuilder;
using fixtures::DbxMessage;
using fixtures::FileTimeUtc;

constexpr char16_t kA[] =
    u"C:\\Users\\anna\\AppData\\Local\\Identities\\{A}\\Microsoft\\Outlook Express\\";

std::string Dbx(const std::string& subject) {
  DbxMessage m;
  m.Subject = subject;
  m.SenderEmail = "ann@example.org";
  m.Received = FileTimeUtc(2005, 1, 1, 0, 0, 0);
  m.Text = "Subject: " + subject + "\r\n\r\nx";
  return DbxBuilder().Add(m).Build().Bytes;
}

class OEStores : public ::testing::Test {
 protected:
  OEStores() { fake.AddWindowsUser(u"anna", test::kAnnaSid, true); }
  void Identity(const std::u16string& id, const std::u16string& name, const std::u16string& root,
                bool expand = true) {
    const std::u16string key = std::u16string(test::kAnnaSid) + u"\\Identities\\" + id;
    fake.SetText(TRegistryRoot::Users, key, u"Username", name);
    fake.SetValue(TRegistryRoot::Users, key + u"\\Software\\Microsoft\\Outlook Express\\5.0",
                  u"Store Root", TRegistryValue::FromText(root, expand));
  }
  test::TFakeWindows windows;
  TFakePlatform& fake = windows.Fake;
};

TEST_F(OEStores, MovedStoresAfterTheIdentitiesFolderEachFileOnce) {
  fake.AddFile(std::u16string(kA) + u"Inbox.dbx", Dbx("at home"));
  fake.AddFile(u"D:\\OE Mail\\Inbox.dbx", Dbx("moved"));
  fake.AddFile(u"D:\\OE Mail\\Sent Items.dbx", Dbx("moved, sent"));
  fake.AddFile(u"C:\\Users\\anna\\Documents\\Old OE\\Deleted Items.dbx", Dbx("older"));
  // Its store where Outlook Express puts it: found below Identities already.
  Identity(u"{A}", u"Main Identity",
           u"%UserProfile%\\AppData\\Local\\Identities\\{A}\\Microsoft\\Outlook Express");
  Identity(u"{B}", u"Work", u"D:\\OE Mail");
  // The same store written another way: listed once.
  Identity(u"{C}", u"Work again", u"d:\\oe mail\\\\", false);
  Identity(u"{D}", u"Old", u"%USERPROFILE%\\Documents\\Old OE");
  Identity(u"{E}", u"Nowhere", u"");
  Identity(u"{F}", u"Gone", u"E:\\Removed Disk\\OE");

  TVix_OE oe(windows.Context());
  oe.GetMailboxFolders(u"", u"");
  EXPECT_EQ(oe.Folders(), (TStringList{std::u16string(kA) + u"Inbox.dbx", u"D:\\OE Mail\\Inbox.dbx",
                                       u"D:\\OE Mail\\Sent Items.dbx",
                                       u"C:\\Users\\anna\\Documents\\Old OE\\Deleted Items.dbx"}));
  EXPECT_EQ(oe.Store(), u"C:\\Users\\anna\\AppData\\Local\\Identities\\");
  const std::vector<TStoreRoot>& roots = oe.StoreRoots();
  ASSERT_EQ(roots.size(), 3u);
  EXPECT_EQ(roots[0].Caption, u"Identities");
  EXPECT_EQ(roots[1].Path, u"D:\\OE Mail\\");
  EXPECT_EQ(roots[1].Caption, u"OE Mail");
  EXPECT_EQ(roots[1].Description, u"identity \"Work\"");
  EXPECT_EQ(roots[2].Description, u"identity \"Old\"");
  // A store that is gone is no problem of this scan: there is nothing to read.
  EXPECT_TRUE(oe.StoreProblems().empty());

  oe.SetFolder(u"D:\\OE Mail\\Inbox.dbx");
  ASSERT_EQ(oe.RecordCount(), 1u);
  EXPECT_EQ(oe.Record(0).Subject, u"moved");
  EXPECT_EQ(oe.Record(0)._Folder, u"Inbox");

  // A store a person names is read alone.
  oe.GetMailboxFolders(u"", u"D:\\OE Mail");
  EXPECT_EQ(oe.Folders(), (TStringList{u"D:\\OE Mail\\Inbox.dbx", u"D:\\OE Mail\\Sent Items.dbx"}));
  ASSERT_EQ(oe.StoreRoots().size(), 1u);
  EXPECT_EQ(oe.StoreRoots()[0].Description, u"store folder");
}

TEST_F(OEStores, AStoreThatCannotBeListedIsAProblem) {
  fake.AddFile(u"D:\\OE Mail\\Inbox.dbx", Dbx("moved"));
  fake.AddFile(u"D:\\OE Mail\\Sub\\Old.dbx", Dbx("old"));
  Identity(u"{B}", u"Work", u"D:\\OE Mail");
  fake.Deny(u"D:\\OE Mail\\Sub");
  TVix_OE oe(windows.Context());
  oe.GetMailboxFolders(u"", u"");
  EXPECT_EQ(oe.Folders(), (TStringList{u"D:\\OE Mail\\Inbox.dbx"}));
  ASSERT_EQ(oe.StoreProblems().size(), 1u);
  EXPECT_EQ(oe.StoreProblems()[0].Store, u"D:\\OE Mail\\Sub\\");
}

TEST_F(OEStores, UserFoldersAreTheUsersOwn) {
  const TSystemContext& context = windows.Context();
  EXPECT_EQ(ExpandUserFolder(context, u"", u"%UserProfile%\\Mail"), u"C:\\Users\\anna\\Mail");
  EXPECT_EQ(ExpandUserFolder(context, u"", u"%APPDATA%\\x"),
            u"C:\\Users\\anna\\AppData\\Roaming\\x");
  EXPECT_EQ(ExpandUserFolder(context, u"", u"%LocalAppData%\\Identities"),
            u"C:\\Users\\anna\\AppData\\Local\\Identities");
  EXPECT_EQ(ExpandUserFolder(context, u"bob", u"%UserProfile%\\Mail"), u"C:\\Users\\bob\\Mail");
  EXPECT_EQ(ExpandUserFolder(context, u"", u"D:\\Mail\\%UserName%"), u"D:\\Mail\\anna");
  // Doubled separators made single; a network path keeps its two.
  EXPECT_EQ(ExpandUserFolder(context, u"", u"D:\\\\Mail\\\\OE"), u"D:\\Mail\\OE");
  EXPECT_EQ(ExpandUserFolder(context, u"", u"\\\\server\\share\\\\OE"), u"\\\\server\\share\\OE");
  // A variable nobody knows stays as written.
  EXPECT_EQ(ExpandUserFolder(context, u"", u"%Nobody%\\OE"), u"%Nobody%\\OE");
}

}  // namespace
}  // namespace kv
