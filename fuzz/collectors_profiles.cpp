// A Thunderbird store from arbitrary bytes: profiles.ini, a profile's prefs.js, the names of an
// IMAP account's folder files, and one message kept both in an mbox file and as a maildir file.
// The collector finds the profiles and accounts, lists and names the folders (IMAP names
// decoded from modified UTF-7), and reads each folder. The parts of the input are cut at "\x1F";
// its first byte chooses the platform's separator.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "base/codepage.h"
#include "collectors/thunderbird.h"
#include "formats/imap_name.h"
#include "system/context.h"
#include "system/fake_platform.h"

namespace {

std::vector<std::string_view> Parts(std::string_view bytes, size_t count) {
  std::vector<std::string_view> parts;
  while (parts.size() + 1 < count) {
    const size_t cut = bytes.find('\x1F');
    if (cut == std::string_view::npos) break;
    parts.push_back(bytes.substr(0, cut));
    bytes.remove_prefix(cut + 1);
  }
  parts.push_back(bytes);
  parts.resize(count);
  return parts;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  std::string_view bytes(reinterpret_cast<const char*>(data), size);
  const char16_t sep = (bytes[0] & 1) ? u'/' : u'\\';
  bytes.remove_prefix(1);
  const std::vector<std::string_view> part = Parts(bytes, 4);  // ini, prefs, names, message

  auto fake = std::make_unique<kv::TFakePlatform>(sep);
  const std::u16string home = sep == u'\\' ? u"C:\\Users\\a\\AppData\\Roaming" : u"/home/a";
  fake->Facts.SpecialFolders[26] = home;
  const std::u16string s(1, sep);
  const std::u16string tb = home + s + (sep == u'\\' ? u"Thunderbird" : u".thunderbird") + s;
  fake->AddFile(tb + u"profiles.ini", std::string(part[0]));
  fake->AddFile(tb + u"p" + s + u"prefs.js", std::string(part[1]));
  // The account folders the seeds' prefs.js names, relative to the profile.
  const std::u16string imap = tb + u"p" + s + u"ImapMail" + s + u"imap" + s;
  const std::u16string local = tb + u"p" + s + u"Mail" + s + u"Local Folders" + s;
  std::u16string names = kv::Utf8ToUtf16(part[2]);
  size_t start = 0;
  for (size_t n = 0; n < 16 && start <= names.size(); ++n) {
    size_t end = names.find(u'\n', start);
    if (end == std::u16string::npos) end = names.size();
    std::u16string name = names.substr(start, end - start);
    start = end + 1;
    if (name.empty() || name.find(sep) != std::u16string::npos || name == u"." || name == u"..")
      continue;
    (void)kv::DecodeImapMailboxName(name);
    if (n % 3 == 0) fake->AddFile(imap + name + u".msf");  // kept on the server
    if (n % 3 == 1) fake->AddFile(imap + name, std::string(part[3]));
    if (n % 3 == 2) fake->AddFile(local + name + s + u"cur" + s + u"1.eml", std::string(part[3]));
  }
  fake->AddFile(local + u"Inbox", std::string(part[3]));

  kv::TSystemContext context(std::move(fake));
  kv::TVix_Thunderbird collector(context);
  collector.GetMailboxFolders(u"", u"");
  const kv::TStringList folders = collector.Folders();
  for (const std::u16string& folder : folders) {
    (void)collector.FolderName(folder);
    (void)collector.StoreRootOf(folder);
    collector.SetFolder(folder);
    for (size_t i = 0; i < collector.RecordCount(); ++i)
      if (collector.Record(i)._Client != kv::TEmailClient::ecThunderbird) std::abort();
  }
  return 0;
}
