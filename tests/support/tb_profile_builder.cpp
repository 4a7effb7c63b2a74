#include "support/tb_profile_builder.h"

#include <stdexcept>

#include "support/mbox_builder.h"

namespace kv::fixtures {

namespace {

std::string Doubled(const std::string& path) {
  std::string out;
  for (char c : path) out += c == '\\' ? std::string("\\\\") : std::string(1, c);
  return out;
}

std::string UserPref(const std::string& name, const std::string& value) {
  return "user_pref(\"" + name + "\", \"" + value + "\");\n";
}

}  // namespace

TbProfileBuilder::TbProfileBuilder(std::string folder)
    : FFolder(std::move(folder)), FSep(FFolder.find('\\') != std::string::npos ? '\\' : '/') {}

TbProfileBuilder& TbProfileBuilder::Account(std::string type, std::string folder, std::string user,
                                            std::string host, bool maildir, std::string name) {
  FAccounts.push_back({std::move(type), std::move(folder), std::move(user), std::move(host),
                       std::move(name), maildir});
  return *this;
}

TbProfileBuilder& TbProfileBuilder::File(std::string path, std::string bytes) {
  if (FAccounts.empty()) throw std::logic_error("a folder needs an account");
  FFiles.emplace_back(FAccounts.back().Folder + "/" + path, std::move(bytes));
  return *this;
}

TbProfileBuilder& TbProfileBuilder::Summary(std::string path) {
  return File(path + ".msf", "// <!-- <mdb:mork:z v=\"1.4\"/> -->\r\n");
}

TbProfileBuilder& TbProfileBuilder::Mbox(std::string path,
                                         const std::vector<std::string>& messages) {
  MboxBuilder mbox;
  for (const std::string& m : messages) mbox.Add(m, "-", "Mon Jan  5 10:20:30 2015");
  File(path, mbox.Build());
  return Summary(std::move(path));
}

std::string TbProfileBuilder::MaildirFileName(size_t index) {
  return std::to_string(1420453230 + index) + ".M" + std::to_string(100000 + index * 7) +
         "P4242Q" + std::to_string(index + 1) + ".desk.eml";
}

TbProfileBuilder& TbProfileBuilder::Maildir(std::string path,
                                            const std::vector<std::string>& messages) {
  for (size_t i = 0; i < messages.size(); ++i)
    File(path + "/cur/" + MaildirFileName(i), messages[i]);
  // Thunderbird makes "cur" and "tmp" with every folder; "tmp" holds messages only while they
  // are written.
  if (messages.empty()) File(path + "/cur/", "");
  File(path + "/tmp/", "");
  return Summary(std::move(path));
}

TbProfileBuilder& TbProfileBuilder::Pref(std::string line) {
  FPrefs.push_back(std::move(line));
  return *this;
}

std::string TbProfileBuilder::PrefsText() const {
  auto absolute = [this](const std::string& relative) {
    std::string path = FFolder + FSep + relative;
    for (char& c : path)
      if (c == '/' && FSep == '\\') c = '\\';
    return FSep == '\\' ? Doubled(path) : path;
  };
  std::string text = "// Mozilla User Preferences\n\n";
  text += UserPref("mail.root.none", absolute("Mail"));
  text += UserPref("mail.root.none-rel", "[ProfD]Mail");
  std::string accounts;
  for (size_t i = 0; i < FAccounts.size(); ++i) {
    const TAccount& a = FAccounts[i];
    const std::string server = "mail.server.server" + std::to_string(i + 1) + ".";
    accounts += (accounts.empty() ? "" : ",") + std::string("account") + std::to_string(i + 1);
    text += UserPref("mail.account.account" + std::to_string(i + 1) + ".server",
                     "server" + std::to_string(i + 1));
    text += UserPref(server + "directory", absolute(a.Folder));
    text += UserPref(server + "directory-rel", "[ProfD]" + a.Folder);
    text += UserPref(server + "hostname", a.Host);
    if (!a.Name.empty()) text += UserPref(server + "name", a.Name);
    text += UserPref(server + "type", a.Type);
    text += UserPref(server + "userName", a.User);
    text +=
        UserPref(server + "storeContractID", a.Maildir ? "@mozilla.org/msgstore/maildirstore;1"
                                                       : "@mozilla.org/msgstore/berkeleystore;1");
  }
  text += UserPref("mail.accountmanager.accounts", accounts);
  for (const std::string& line : FPrefs) text += line + "\n";
  return text;
}

std::vector<std::pair<std::string, std::string>> TbProfileBuilder::Files() const {
  std::vector<std::pair<std::string, std::string>> files{{"prefs.js", PrefsText()}};
  files.insert(files.end(), FFiles.begin(), FFiles.end());
  return files;
}

}  // namespace kv::fixtures
