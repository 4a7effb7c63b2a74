// The Thunderbird collector over profiles with several accounts: Local Folders, POP3, IMAP with
// offline folders (some kept on the server only) and RSS, news left out; folders in the maildir
// form beside mbox files; a store a person names.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "base/codepage.h"
#include "collectors/thunderbird.h"
#include "support/eml_builder.h"
#include "support/mbox_builder.h"
#include "support/tb_profile_builder.h"
#include "system/context.h"
#include "system/fake_platform.h"

namespace kv {
namespace {

using fixtures::EmlBuilder;
using fixtures::TbProfileBuilder;

constexpr char16_t kTb[] = u"C:\\Users\\anna\\AppData\\Roaming\\Thunderbird\\";
constexpr char16_t kProfile[] =
    u"C:\\Users\\anna\\AppData\\Roaming\\Thunderbird\\Profiles\\a.default";

std::string Message(const std::string& subject, int day, uint16_t status = 1, uint32_t status2 = 0,
                    const std::string& eol = "\n") {
  return EmlBuilder()
      .MozillaStatus(status)
      .MozillaStatus2(status2)
      .From("Ann <ann@example.org>")
      .Subject(subject)
      .Date(fixtures::MailDate(2015, 3, day, 9, 30, 0))
      .Body("text" + eol + "more text" + eol)
      .LineEnd(eol)
      .Build();
}

class ThunderbirdAccounts : public ::testing::Test {
 protected:
  ThunderbirdAccounts() : FOwned(std::make_unique<TFakePlatform>()), Fake(*FOwned) {
    Fake.Facts.SpecialFolders[26] = u"C:\\Users\\anna\\AppData\\Roaming";
  }
  // Writes a profile's files below its folder and lists it in profiles.ini.
  void AddProfile(const std::u16string& folder, const TbProfileBuilder& profile) {
    for (const auto& [path, bytes] : profile.Files()) {
      std::u16string target = folder + u"\\" + Utf8ToUtf16(path);
      for (char16_t& c : target)
        if (c == u'/') c = u'\\';
      if (target.back() == u'\\')
        Fake.AddFolder(target.substr(0, target.size() - 1));
      else
        Fake.AddFile(target, bytes);
    }
  }
  void ProfilesIni(const std::string& text) {
    Fake.AddFile(std::u16string(kTb) + u"profiles.ini", text);
  }
  TVix_Thunderbird& Collector() {
    if (!FContext) FContext = std::make_unique<TSystemContext>(std::move(FOwned));
    if (!FCollector) FCollector = std::make_unique<TVix_Thunderbird>(*FContext);
    return *FCollector;
  }
  std::vector<std::u16string> Subjects(const std::u16string& folder) {
    Collector().SetFolder(folder);
    std::vector<std::u16string> subjects;
    for (size_t i = 0; i < Collector().RecordCount(); ++i)
      subjects.push_back(std::u16string(Collector().Record(i).Subject));
    return subjects;
  }

  std::unique_ptr<TFakePlatform> FOwned;
  TFakePlatform& Fake;
  std::unique_ptr<TSystemContext> FContext;
  std::unique_ptr<TVix_Thunderbird> FCollector;
};

TEST_F(ThunderbirdAccounts, EveryAccountOfTheProfileAfterTheMailFolder) {
  ProfilesIni("[Profile0]\nName=default\nIsRelative=1\nPath=Profiles/a.default\n");
  TbProfileBuilder p(Utf16ToUtf8(kProfile));
  p.Account("none", "Mail/Local Folders", "nobody", "Local Folders", false, "Local Folders")
      .Mbox("Inbox", {Message("local one", 1), Message("local two", 2)})
      .Mbox("Inbox.sbd/Work", {Message("work", 3)})
      .File("msgFilterRules.dat", "version=\"9\"\n")
      // A folder whose name has a dot: its summary tells it from other files.
      .Mbox("Lists.2015", {Message("list", 4)})
      .Account("pop3", "Mail/pop.example.com", "anna", "pop.example.com")
      .Mbox("Inbox", {Message("pop", 5)})
      .Account("imap", "ImapMail/imap.example.com", "anna", "imap.example.com")
      .Mbox("INBOX", {Message("imap one", 6), Message("imap two", 7), Message("imap three", 8)})
      .Mbox("INBOX.sbd/&ANw-bersicht", {Message("summary", 9)})
      .Summary("Sent")     // kept on the server only
      .Mbox("Drafts", {})  // offline storage turned off: an empty file
      .Account("rss", "Mail/Feeds", "nobody", "Feeds", false, "Blogs & News Feeds")
      .Mbox("Planet", {Message("post", 10)})
      .Account("nntp", "News/news.example.com", "anna", "news.example.com")
      .Mbox("comp.lang.c", {Message("news", 11)});
  AddProfile(kProfile, p);

  TVix_Thunderbird& tb = Collector();
  tb.GetMailboxFolders(u"", u"");
  const std::u16string mail = std::u16string(kProfile) + u"\\Mail\\";
  const std::u16string lf = mail + u"Local Folders";
  const std::u16string imap = std::u16string(kProfile) + u"\\ImapMail\\imap.example.com\\";
  EXPECT_EQ(tb.Store(), mail);
  // The mail folder as it was always listed, then the IMAP account; news nowhere.
  EXPECT_EQ(tb.Folders(),
            (TStringList{lf, lf + u"\\Inbox", lf + u"\\Inbox.sbd\\Work", lf + u"\\Lists.2015",
                         mail + u"pop.example.com\\Inbox", mail + u"Feeds", mail + u"Feeds\\Planet",
                         imap + u"INBOX", imap + u"INBOX.sbd\\&ANw-bersicht", imap + u"Sent",
                         imap + u"Drafts"}));
  EXPECT_TRUE(tb.StoreProblems().empty());

  EXPECT_EQ(Subjects(lf + u"\\Lists.2015"), (std::vector<std::u16string>{u"list"}));
  EXPECT_EQ(tb.FolderName(lf + u"\\Lists.2015"), u"Lists.2015");
  EXPECT_EQ(Subjects(mail + u"pop.example.com\\Inbox"), (std::vector<std::u16string>{u"pop"}));
  EXPECT_EQ(Subjects(mail + u"Feeds\\Planet"), (std::vector<std::u16string>{u"post"}));
  EXPECT_EQ(Subjects(imap + u"INBOX").size(), 3u);
  // The server's names, as Thunderbird shows them; records and streams carry them.
  EXPECT_EQ(Subjects(imap + u"INBOX.sbd\\&ANw-bersicht"),
            (std::vector<std::u16string>{u"summary"}));
  EXPECT_EQ(tb.Record(0)._Folder, u"Übersicht");
  EXPECT_EQ(tb.FolderStreamName(imap + u"INBOX.sbd\\&ANw-bersicht"), u"Übersicht");
  EXPECT_EQ(tb.SegmentName(imap + u"INBOX.sbd\\&ANw-bersicht", u"&ANw-bersicht"), u"Übersicht");
  // Not a local folder's name: "&" there is what the person typed.
  EXPECT_EQ(tb.SegmentName(lf + u"\\R&D", u"R&D"), u"R&D");
  // Folders without an offline copy are empty, not failures.
  for (const char16_t* name : {u"Sent", u"Drafts"}) {
    tb.SetFolder(imap + name);
    EXPECT_EQ(tb.RecordCount(), 0u);
    EXPECT_FALSE(tb.FolderReadError()) << Utf16ToUtf8(name);
  }
  // A local folder that vanished is still a failure.
  tb.SetFolder(lf + u"\\Vanished");
  EXPECT_TRUE(tb.FolderReadError());

  // One root per account, named as the folder pane names it.
  const std::vector<TStoreRoot>& roots = tb.StoreRoots();
  ASSERT_EQ(roots.size(), 4u);
  EXPECT_EQ(roots[0].Caption, u"Local Folders");
  EXPECT_EQ(roots[0].Path, lf + u"\\");
  EXPECT_EQ(roots[1].Caption, u"anna@pop.example.com");
  EXPECT_EQ(roots[2].Caption, u"anna@imap.example.com");
  EXPECT_EQ(roots[2].Description, u"profile \"default\", account \"anna@imap.example.com\"");
  EXPECT_EQ(roots[3].Caption, u"Blogs & News Feeds");
  EXPECT_EQ(tb.StoreRootOf(imap + u"INBOX"), &roots[2]);
}

TEST_F(ThunderbirdAccounts, AnAccountOutsideTheMailFolderAndAStrayFolderInIt) {
  ProfilesIni("[Profile0]\nPath=Profiles/a.default\n");
  TbProfileBuilder p(Utf16ToUtf8(kProfile));
  // An account whose folder the person moved to another disk.
  p.Account("none", "Mail/Local Folders", "nobody", "Local Folders")
      .Mbox("Inbox", {Message("local", 1)})
      .Pref(
          "user_pref(\"mail.server.server7.directory\", \"D:\\\\Mail "
          "Archive\\\\pop.old.example\");")
      .Pref("user_pref(\"mail.server.server7.type\", \"pop3\");")
      .Pref("user_pref(\"mail.server.server7.hostname\", \"pop.old.example\");")
      .Pref("user_pref(\"mail.server.server7.userName\", \"anna\");");
  AddProfile(kProfile, p);
  Fake.AddFile(u"D:\\Mail Archive\\pop.old.example\\Inbox",
               fixtures::MboxBuilder().Add(Message("old pop", 2)).Build());
  // A mailbox directly in the mail folder belongs to no account: the mail folder is its root.
  Fake.AddFile(std::u16string(kProfile) + u"\\Mail\\Loose", "");
  TVix_Thunderbird& tb = Collector();
  tb.GetMailboxFolders(u"", u"");
  const std::u16string elsewhere = u"D:\\Mail Archive\\pop.old.example\\";
  ASSERT_EQ(tb.Folders().size(), 4u);
  EXPECT_EQ(tb.Folders()[3], elsewhere + u"Inbox");
  ASSERT_EQ(tb.StoreRoots().size(), 3u);
  EXPECT_EQ(tb.StoreRoots()[0].Caption, u"Mail");  // first: read first
  EXPECT_EQ(tb.StoreRootOf(std::u16string(kProfile) + u"\\Mail\\Loose"), &tb.StoreRoots()[0]);
  EXPECT_EQ(tb.StoreRootOf(elsewhere + u"Inbox")->Caption, u"anna@pop.old.example");
}

TEST_F(ThunderbirdAccounts, MaildirFoldersBesideMboxFiles) {
  ProfilesIni("[Profile0]\nPath=Profiles/a.default\n");
  TbProfileBuilder p(Utf16ToUtf8(kProfile));
  // Read, with an attachment, CR LF line ends; unread; read again: in file-name order.
  const std::string first = Message("first", 20, 0x0001, 0x10000000, "\r\n");
  p.Account("none", "Mail/Local Folders", "nobody", "Local Folders", true)
      .Maildir("Inbox", {first, Message("second", 10, 0x0000), Message("third", 15)})
      .Maildir("Inbox.sbd/Sub", {Message("sub", 1)})
      .Maildir("Empty", {})
      .Account("pop3", "Mail/pop.example.com", "anna", "pop.example.com")
      .Mbox("Inbox", {Message("mbox", 2)});
  AddProfile(kProfile, p);
  TVix_Thunderbird& tb = Collector();
  tb.GetMailboxFolders(u"", u"");
  const std::u16string lf = std::u16string(kProfile) + u"\\Mail\\Local Folders";
  const std::u16string pop = std::u16string(kProfile) + u"\\Mail\\pop.example.com\\Inbox";
  // A maildir folder's own "cur" and "tmp" are no folders.
  EXPECT_EQ(tb.Folders(),
            (TStringList{lf, lf + u"\\Inbox", lf + u"\\Inbox.sbd\\Sub", lf + u"\\Empty", pop}));

  tb.SetFolder(lf + u"\\Inbox");
  EXPECT_FALSE(tb.FolderReadError());
  ASSERT_EQ(tb.RecordCount(), 3u);
  // Sorted by date, as every folder.
  EXPECT_EQ(tb.Record(0).Subject, u"second");
  EXPECT_EQ(tb.Record(1).Subject, u"third");
  EXPECT_EQ(tb.Record(2).Subject, u"first");
  EXPECT_EQ(tb.Record(2).Flags, kFlagRead | kFlagAttachment);
  EXPECT_EQ(tb.Record(0).Flags, 0u);
  EXPECT_EQ(tb.Record(2)._Folder, u"Inbox");
  EXPECT_EQ(tb.Record(2)._Client, TEmailClient::ecThunderbird);
  // Size: the characters of the message's lines without line ends, as for an mbox message.
  size_t ends = 0;
  for (char c : first) ends += (c == '\r' || c == '\n') ? 1 : 0;
  EXPECT_EQ(tb.Record(2).Size, first.size() - ends);
  EXPECT_EQ(Subjects(lf + u"\\Inbox.sbd\\Sub"), (std::vector<std::u16string>{u"sub"}));
  EXPECT_TRUE(Subjects(lf + u"\\Empty").empty());
  EXPECT_FALSE(tb.FolderReadError());
  // A folder whose "cur" was never made is a maildir folder too, and holds nothing yet.
  Fake.Remove(lf + u"\\Empty\\cur");
  tb.GetMailboxFolders(u"", u"");
  EXPECT_EQ(tb.Folders().size(), 5u);
  EXPECT_TRUE(Subjects(lf + u"\\Empty").empty());
  EXPECT_FALSE(tb.FolderReadError());
  EXPECT_EQ(Subjects(pop), (std::vector<std::u16string>{u"mbox"}));

  // A message file that cannot be read: the folder fails, the files before it are kept.
  Fake.Deny(lf + u"\\Inbox\\cur\\" + Utf8ToUtf16(TbProfileBuilder::MaildirFileName(2)));
  tb.SetFolder(lf + u"\\Inbox");
  EXPECT_TRUE(tb.FolderReadError());
  EXPECT_EQ(tb.RecordCount(), 2u);
}

TEST_F(ThunderbirdAccounts, TheSameMessageSizeInAMaildirFileAndAnMboxFile) {
  ProfilesIni("[Profile0]\nPath=Profiles/a.default\n");
  const std::string text = Message("same", 3, 1, 0, "\r\n");
  TbProfileBuilder p(Utf16ToUtf8(kProfile));
  p.Account("none", "Mail/Local Folders", "nobody", "Local Folders")
      .Mbox("Mbox", {text})
      .Maildir("Maildir", {text});
  AddProfile(kProfile, p);
  TVix_Thunderbird& tb = Collector();
  tb.GetMailboxFolders(u"", u"");
  const std::u16string lf = std::u16string(kProfile) + u"\\Mail\\Local Folders\\";
  tb.SetFolder(lf + u"Mbox");
  ASSERT_EQ(tb.RecordCount(), 1u);
  // The mbox message holds its "From " line too: that line is its only difference.
  const uint32_t mboxSize = tb.Record(0).Size;
  const std::u16string id(tb.Record(0).ID);
  tb.SetFolder(lf + u"Maildir");
  ASSERT_EQ(tb.RecordCount(), 1u);
  EXPECT_EQ(tb.Record(0).Size + std::string("From - Mon Jan  5 10:20:30 2015").size(), mboxSize);
  EXPECT_EQ(tb.Record(0).ID, id);
}

TEST_F(ThunderbirdAccounts, AStoreAPersonNames) {
  TbProfileBuilder p(Utf16ToUtf8(kProfile));
  p.Account("none", "Mail/Local Folders", "nobody", "Local Folders")
      .Mbox("Inbox", {Message("local", 1)})
      .Account("imap", "ImapMail/imap.example.com", "anna", "imap.example.com")
      .Mbox("INBOX", {Message("imap", 2)});
  AddProfile(kProfile, p);
  ProfilesIni("[Profile0]\nPath=Profiles/a.default\n");
  TVix_Thunderbird& tb = Collector();
  // A profile folder: its accounts.
  tb.GetMailboxFolders(u"", kProfile);
  EXPECT_EQ(tb.Folders().size(), 3u);
  EXPECT_EQ(tb.StoreRoots()[0].Description,
            u"profile \"a.default\", account \"nobody@Local Folders\"");
  // Thunderbird's folder: its profiles.
  tb.GetMailboxFolders(u"", std::u16string(kTb) + u"\\");
  EXPECT_EQ(tb.Folders().size(), 3u);
  // A mail folder: the folders below it.
  tb.GetMailboxFolders(u"", std::u16string(kProfile) + u"\\Mail\\Local Folders");
  EXPECT_EQ(tb.Folders(),
            (TStringList{std::u16string(kProfile) + u"\\Mail\\Local Folders\\Inbox"}));
  EXPECT_EQ(tb.StoreRoots()[0].Description, u"mail folder");
}

}  // namespace
}  // namespace kv
