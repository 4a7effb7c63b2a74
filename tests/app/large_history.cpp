#include "large_history.h"

#include <algorithm>
#include <array>
#include <filesystem>
#include <stdexcept>

#include "base/text.h"
#include "storage/storage_file.h"
#include "storage/stream_lines.h"
#include "storage/zlib_codec.h"

namespace kv::test {

namespace {

// Every number a message needs comes from its place, so any message can be made on its own.
uint64_t Mix(uint64_t x) {
  x += 0x9E3779B97F4A7C15ull;
  x = (x ^ (x >> 30)) * 0xBF58476D1CE4E5B9ull;
  x = (x ^ (x >> 27)) * 0x94D049BB133111EBull;
  return x ^ (x >> 31);
}

constexpr std::array<std::u16string_view, 64> kWords = {
    u"report",   u"Meeting",   u"lunch",    u"project", u"Update",    u"budget",     u"review",
    u"Q3",       u"plan",      u"draft",    u"notes",   u"Schedule",  u"travel",     u"office",
    u"party",    u"Team",      u"release",  u"build",   u"server",    u"backup",     u"photos",
    u"holiday",  u"Contract",  u"offer",    u"order",   u"delivery",  u"ticket",     u"support",
    u"account",  u"password",  u"welcome",  u"news",    u"letter",    u"Weekly",     u"monthly",
    u"summary",  u"agenda",    u"minutes",  u"call",    u"question",  u"answer",     u"Grüße",
    u"Zürich",   u"état",      u"Ångström", u"naïve",   u"Übersicht", u"façade",     u"Łódź",
    u"smörgås",  u"Привет",    u"отчёт",    u"Αθήνα",   u"会議",      u"報告",       u"apple",
    u"Banana",   u"cherry",    u"zebra",    u"Alpha",   u"beta",      u"co-operate", u"e-mail",
    u"re-entry"};
constexpr std::array<std::u16string_view, 40> kFirst = {
    u"Anna",  u"Bob",   u"Carla", u"David",  u"Eva",    u"Frank",  u"Greta", u"Hans",
    u"Ines",  u"Jonas", u"Karin", u"Lukas",  u"Maria",  u"Niklas", u"Olga",  u"Paul",
    u"Rita",  u"Stefan", u"Tanja", u"Uwe",   u"Vera",   u"Walter", u"Xenia", u"Yusuf",
    u"Zoe",   u"Åsa",   u"Émile", u"Jürgen", u"Søren",  u"Łukasz", u"José",  u"Ørjan",
    u"alice", u"bert",  u"chris", u"dana",   u"elena",  u"felix",  u"gina",  u"hugo"};
constexpr std::array<std::u16string_view, 50> kLast = {
    u"Müller",  u"Schmidt", u"Schneider", u"Fischer", u"Weber",   u"Meyer",   u"Wagner",
    u"Becker",  u"Schulz",  u"Hoffmann",  u"Koch",    u"Richter", u"Klein",   u"Wolf",
    u"Schröder", u"Neumann", u"Schwarz",  u"Braun",   u"Zimmermann", u"Krüger", u"Hartmann",
    u"Lange",   u"Werner",  u"Lehmann",   u"Köhler",  u"Walter",  u"Mayer",   u"Huber",
    u"Kaiser",  u"Fuchs",   u"Peters",    u"Lang",    u"Scholz",  u"Möller",  u"Weiß",
    u"Jung",    u"Hahn",    u"Vogel",     u"Friedrich", u"Keller", u"Günther", u"Frank",
    u"Berger",  u"Winkler", u"Roth",      u"Beck",    u"Lorenz",  u"Baumann", u"Franke",
    u"Albrecht"};
constexpr std::array<std::u16string_view, 3> kReply = {u"Re: ", u"AW: ", u"Fwd: "};

// The subject a thread starts with: two to four words and a number, "invoice" in one in ten.
void BaseSubject(uint64_t seed, std::u16string& out) {
  out.clear();
  uint64_t r = Mix(seed);
  const int words = 2 + int(r % 3);
  r /= 3;
  for (int w = 0; w < words; ++w) {
    if (w) out += u' ';
    out += kWords[r % kWords.size()];
    r /= kWords.size();
  }
  if (Mix(seed ^ 0x5151) % 10 == 0) out += u" invoice";
  out += u" #";
  out += UIntToStr(Mix(seed ^ 0xABCD) % 100000);
}

// Person `p` of the few thousand who write.
void Person(uint64_t p, std::u16string& name, std::u16string& email) {
  const std::u16string_view first = kFirst[p % kFirst.size()];
  const std::u16string_view last = kLast[(p / kFirst.size()) % kLast.size()];
  name.assign(first).append(u" ").append(last);
  // The address in ASCII lower case, a letter beyond it as "x".
  auto address = [&email](std::u16string_view part) {
    for (char16_t c : part)
      email += c >= u'A' && c <= u'Z' ? char16_t(c + 32) : c < 0x80 ? c : u'x';
  };
  email.clear();
  address(first);
  email += u'.';
  address(last);
  email += u'@';
  email += UIntToStr(p % 97);
  email += u".example.org";
}

}  // namespace

std::vector<std::u16string> LargeHistoryFolders(const TLargeHistory& shape) {
  std::vector<std::u16string> names;
  for (size_t f = 0; f < shape.Folders; ++f) {
    std::u16string n = UIntToStr(f + 1);
    if (n.size() < 2) n.insert(n.begin(), u'0');
    names.push_back(f == 0 ? std::u16string(u"Inbox") : u"Folder " + n);
  }
  return names;
}

size_t LargeHistoryFolderSize(const TLargeHistory& shape, size_t folder) {
  const size_t each = shape.Messages / shape.Folders, rest = shape.Messages % shape.Folders;
  return each + (folder < rest ? 1 : 0);
}

void LargeHistoryMessage(const TLargeHistory& shape, size_t folder, size_t index,
                         TMessageInfo& r) {
  const uint64_t key = (uint64_t(shape.Seed) << 48) ^ (uint64_t(folder) << 32) ^ index;
  const uint64_t m = Mix(key);
  r.Address = r.DataOffset = 0;
  r.Index = uint32_t(index);
  r.ID = u"<" + UIntToStr(index) + u"." + UIntToStr(folder) + u"." + UIntToStr(m % 100000) +
         u"@mail.example.org>";
  r.Flags = (m % 4 ? kFlagRead : 0) | (m % 9 == 0 ? kFlagAttachment : 0) |
            (m % 31 == 0 ? kFlagFlagged : 0);
  // One in three a reply to one of the last thousand subjects of the folder.
  if (index > 0 && (m >> 8) % 3 == 0) {
    const size_t earlier = index - 1 - (m >> 12) % std::min<size_t>(index, 1000);
    BaseSubject(Mix((uint64_t(shape.Seed) << 48) ^ (uint64_t(folder) << 32) ^ earlier), r.Subject);
    r.Subject.insert(0, kReply[(m >> 20) % kReply.size()]);
  } else {
    BaseSubject(m, r.Subject);
  }
  r.Server = u"pop.example.org";
  const uint64_t person = (m >> 24) % 3000;
  Person(person, r.SenderName, r.SenderEmail);
  if (person % 10 == 0) r.SenderName.clear();
  // A few minutes apart, one in twenty at the same minute as the one before.
  const double minutes = double(index) * 3 - double(index / 20);
  r.ReceivedDate = 40000 + minutes / 1440;
  r.Received = u"Tue, 1 Jan 2013 12:00:00 +0100";
  if ((m >> 40) % 8 == 0) {
    Person((m >> 44) % 3000, r.ReceiverName, r.ReceiverEmail);
  } else {
    r.ReceiverName = u"Anna Lee";
    r.ReceiverEmail = u"anna@example.org";
  }
  r.Account = u"anna@example.org";
  r.Size = uint32_t(800 + (m >> 32) % 200000);
  r.Priority = (m >> 50) % 20 == 0 ? 1 : (m >> 50) % 20 == 1 ? 5 : 3;
  r._Client = TEmailClient::ecThunderbird;
  r._Folder.clear();
}

void WriteLargeHistory(const std::u16string& path, const TLargeHistory& shape) {
  if (shape.Folders == 0) throw std::invalid_argument("a history needs a folder");
  std::filesystem::remove(std::filesystem::path(path));
  auto root = OpenStorageFile(path, kModeReadWrite | STGM_CREATE);
  auto storage = root->OpenSubStorage(u"Thunderbird", kModeReadWrite, true);
  const std::vector<std::u16string> names = LargeHistoryFolders(shape);
  for (size_t f = 0; f < shape.Folders; ++f) {
    auto stream = storage->OpenStream(names[f], kModeReadWrite, true);
    TLineSource source;
    source.Count = LargeHistoryFolderSize(shape, f);
    source.FitsCp1252 = false;  // a few subjects are Cyrillic, Greek or Japanese
    source.Line = [&shape, f, r = TMessageInfo()](size_t i, std::u16string& line) mutable {
      LargeHistoryMessage(shape, f, i, r);
      FormatMessageLine(r, line);
    };
    SaveStreamLines(nullptr, source, *stream, ZCompressStream);
  }
  storage.reset();
  root->Commit();
}

}  // namespace kv::test
