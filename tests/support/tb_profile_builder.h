// Composes a Thunderbird profile folder for tests: prefs.js naming the profile's accounts
// (Local Folders, POP3, IMAP, RSS, news) and their mail folders as Thunderbird keeps them, in
// mbox files or maildir folders, with their summary files.
//
//   TbProfileBuilder p("C:\\Users\\anna\\AppData\\Roaming\\Thunderbird\\Profiles\\a.default");
//   p.Account("none", "Mail/Local Folders", "nobody", "Local Folders")
//    .Mbox("Inbox", {eml1, eml2})
//    .Account("imap", "ImapMail/imap.example.com", "anna", "imap.example.com")
//    .Mbox("INBOX", {eml3}).Summary("Sent");
//   for (auto& [path, bytes] : p.Files()) fake.AddFile(profile + sep + path, bytes);
#pragma once

#include <string>
#include <utility>
#include <vector>

namespace kv::fixtures {

class TbProfileBuilder {
 public:
  // `folder`: the profile folder as prefs.js names it (absolute, the platform's separators).
  explicit TbProfileBuilder(std::string folder);

  // Adds account N+1 (server N+1): its type ("none", "pop3", "imap", "rss", "nntp"), its folder
  // relative to the profile ("/"-separated), user and host. `maildir` keeps its folders in the
  // maildir form. The folders added next belong to it.
  TbProfileBuilder& Account(std::string type, std::string folder, std::string user,
                            std::string host, bool maildir = false, std::string name = {});
  // A folder of the current account: `path` below the account's folder, "/"-separated, with
  // ".sbd" folders for subfolders ("Inbox.sbd/Work"); its messages, and its summary file.
  TbProfileBuilder& Mbox(std::string path, const std::vector<std::string>& messages);
  TbProfileBuilder& Maildir(std::string path, const std::vector<std::string>& messages);
  // A summary file alone: an IMAP folder without its offline copy.
  TbProfileBuilder& Summary(std::string path);
  // Any other file of the current account's folder.
  TbProfileBuilder& File(std::string path, std::string bytes);
  // A preference of its own, written as given after the accounts' ones.
  TbProfileBuilder& Pref(std::string line);

  // prefs.js and every file, as paths relative to the profile folder ("/"-separated); a path
  // that ends in "/" is an empty folder.
  std::vector<std::pair<std::string, std::string>> Files() const;
  // The name a maildir message file of `index` gets, as Thunderbird names them.
  static std::string MaildirFileName(size_t index);

 private:
  std::string PrefsText() const;

  struct TAccount {
    std::string Type, Folder, User, Host, Name;
    bool Maildir = false;
  };
  std::string FFolder;
  char FSep;
  std::vector<TAccount> FAccounts;
  std::vector<std::pair<std::string, std::string>> FFiles;
  std::vector<std::string> FPrefs;
};

}  // namespace kv::fixtures
