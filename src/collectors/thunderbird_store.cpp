/*
 * Locates a user's Thunderbird mail. FindThunderbirdFolder finds the folder holding profiles.ini,
 * and FindThunderbirdProfiles turns that file into an ordered list of profile folders with
 * preference files. LoadProfilePrefs loads a profile's preference files, and FindMailFolder and
 * FindThunderbirdAccounts read the loaded files, with the profile folder used to resolve "[ProfD]"
 * paths. Paths take the context's separator and folders compare with case folding. Read failures
 * are returned as TStoreProblem values instead of being thrown.
 */
#include "collectors/thunderbird_store.h"

#include <algorithm>
#include <cstdint>
#include <memory>
#include <optional>
#include <utility>

#include "base/codepage.h"
#include "base/error.h"
#include "collectors/thunderbird_ini.h"
#include "system/case_fold.h"
#include "system/context.h"
#include "system/file_search.h"
#include "system/path.h"
#include "system/user_facts.h"

namespace kv {

namespace {

// The roaming application-data folder (shell folder 26): on Linux the home folder.

// Both separators written in a profile path or a relative preference become the platform's.
std::u16string WithSeparator(std::u16string text, char16_t sep) {
  const char16_t other = sep == u'\\' ? u'/' : u'\\';
  for (char16_t& c : text)
    if (c == other) c = sep;
  return text;
}

bool IsAbsoluteProfilePath(std::u16string_view path, char16_t sep) {
  // Any colon, as after a drive letter, makes a "\" path absolute; a path without one, even one
  // starting with "\\", is joined to the Thunderbird folder.
  if (sep == u'\\') return path.find(u':') != std::u16string_view::npos;
  return !path.empty() && path[0] == u'/';
}

// A string preference as written in prefs.js, its doubled backslashes made single.
std::u16string PrefText(const TPrefsJS& prefs, std::u16string_view name) {
  // Each pair of backslashes becomes one, so "C:\\Mail" gives "C:\Mail".
  return ReplaceAll(prefs.GetUserPref(name).Value, u"\\\\", u"\\");
}

// The "-rel" twin of a preference: "[ProfD]" followed by a path below the profile folder.
// Empty when the twin is missing or relative to something else.
std::u16string RelativePref(const TPrefsJS& prefs, std::u16string_view name,
                            std::u16string_view profileFolder, char16_t sep) {
  constexpr std::u16string_view kProfD = u"[ProfD]";
  const std::u16string value = PrefText(prefs, std::u16string(name) + u"-rel");
  // The value must start with "[ProfD]", compared exactly, and have more after it; "[ProfD]Mail"
  // yields the profile folder joined with "Mail".
  if (value.size() <= kProfD.size() || value.compare(0, kProfD.size(), kProfD) != 0) return {};
  return JoinPath(profileFolder, WithSeparator(value.substr(kProfD.size()), sep), sep);
}

// "mail.root.none" names the mail folder itself.
bool TryRootFolder(const TSystemContext& context, std::u16string_view value,
                   std::u16string& store) {
  const char16_t sep = context.Separator();
  store = IncludeTrailingSeparator(value, sep);
  // `store` is set even on failure, so the caller sees the last folder tried; an empty value
  // always fails, so its separator-only form is never taken as a root.
  return !value.empty() && IsExistingFolder(context, store);
}

// "mail.server.server1.directory" names the Local Folders account; the mail folder is its parent.
bool TryServerFolder(const TSystemContext& context, std::u16string_view value,
                     std::u16string& store) {
  const char16_t sep = context.Separator();
  // On "\": "C:\P\Mail\Local Folders\" loses its trailing separator, its last "\" is found, and
  // store becomes "C:\P\Mail\".
  const std::u16string folder = ExcludeTrailingSeparator(value, sep);
  const size_t last = folder.rfind(sep);
  store = IncludeTrailingSeparator(last == std::u16string::npos
                                       ? std::u16string_view()
                                       : std::u16string_view(folder).substr(0, last + 1),
                                   sep);
  // A value without any separator has no parent: it must not stand for the root of the drive.
  return !folder.empty() && last != std::u16string::npos && IsExistingFolder(context, store);
}

}  // namespace

std::u16string FindThunderbirdFolder(const TSystemContext& context, std::u16string_view user) {
  const char16_t sep = context.Separator();
  const std::u16string base = GetUserSpecialFolder(context, user, sfAppData);
  // Without a roaming application-data folder for the user there is no Thunderbird folder.
  if (ExcludeTrailingSeparator(base, sep).empty()) return {};
  if (sep == u'\\') {
    // A "\" platform has one candidate; on "/" the three below are tried in order, and the first
    // holding profiles.ini wins.
    const std::u16string folder = base + u"Thunderbird\\";
    return IsExistingFile(context, folder + u"profiles.ini") ? folder : std::u16string();
  }
  for (const char16_t* relative :
       {u".thunderbird", u".var/app/org.mozilla.Thunderbird/.thunderbird",
        u"snap/thunderbird/common/.thunderbird"}) {
    const std::u16string folder = IncludeTrailingSeparator(JoinPath(base, relative, sep), sep);
    if (IsExistingFile(context, folder + u"profiles.ini")) return folder;
  }
  return {};
}

namespace {

// A profile path of profiles.ini as a folder of the platform, with a trailing separator.
std::u16string ProfileFolder(std::u16string_view thunderbirdFolder, std::u16string_view path,
                             char16_t sep) {
  // An empty path maps to the Thunderbird folder itself; the fallback entry of
  // FindThunderbirdProfiles relies on this.
  const std::u16string p = WithSeparator(std::u16string(path), sep);
  return IncludeTrailingSeparator(
      IsAbsoluteProfilePath(p, sep) ? p : std::u16string(thunderbirdFolder) + p, sep);
}

constexpr std::u16string_view kProfile = u"Profile";

// "Profile" and up to nine digits.
bool IsProfileSection(std::u16string_view name) {
  // At most nine digits keep ProfileNumber below 1,000,000,000; "Profile" alone and names such as
  // "ProfileX" are rejected.
  if (name.size() <= kProfile.size() || name.size() > kProfile.size() + 9 ||
      !SameTextAscii(name.substr(0, kProfile.size()), kProfile))
    return false;
  for (char16_t c : name.substr(kProfile.size()))
    if (c < u'0' || c > u'9') return false;
  return true;
}

uint64_t ProfileNumber(std::u16string_view section) {
  uint64_t n = 0;
  // Called only on names IsProfileSection accepted, so every character after the prefix is a
  // digit.
  for (char16_t c : section.substr(kProfile.size())) n = n * 10 + uint64_t(c - u'0');
  return n;
}

bool IsInstallSection(std::u16string_view name) {
  constexpr std::u16string_view kInstall = u"Install";
  // Matches any name that starts with "Install", ignoring ASCII case, and has more after it.
  return name.size() > kInstall.size() && SameTextAscii(name.substr(0, kInstall.size()), kInstall);
}

}  // namespace

std::vector<TThunderbirdProfile> FindThunderbirdProfiles(const TSystemContext& context,
                                                         std::u16string_view thunderbirdFolder,
                                                         std::optional<TStoreProblem>& problem) {
  IPlatform& platform = context.Platform();
  const char16_t sep = context.Separator();
  const std::u16string folder = IncludeTrailingSeparator(thunderbirdFolder, sep);
  // Cleared first, so a problem from an earlier call does not outlive a successful one.
  problem.reset();
  TIniFile ini;
  // Any failure to open or load profiles.ini gives no profiles and one problem naming the file; an
  // std::exception's what() is read as UTF-8.
  try {
    std::unique_ptr<IReadStream> stream = platform.OpenRead(folder + u"profiles.ini");
    ini.Load(*stream);
  } catch (const EKolvaneError& e) {
    problem = TStoreProblem{folder + u"profiles.ini", e.Message()};
    return {};
  } catch (const std::exception& e) {
    problem = TStoreProblem{folder + u"profiles.ini", Utf8ToUtf16(e.what())};
    return {};
  }
  // The profiles in file order; the one Thunderbird starts goes first.
  struct TListed {
    uint64_t Number = 0;
    std::u16string Name, Path;
    bool MarkedDefault = false;
  };
  std::vector<TListed> listed;
  std::u16string installDefault;
  // SectionNames yields each name once, so a repeated [Profile0] counts only its first section;
  // only the first Install section's Default is kept.
  for (const std::u16string& section : ini.SectionNames()) {
    if (IsProfileSection(section)) {
      listed.push_back({ProfileNumber(section), ini.ReadString(section, u"Name"),
                        ini.ReadString(section, u"Path"),
                        ini.ReadString(section, u"Default") == u"1"});
    } else if (installDefault.empty() && IsInstallSection(section)) {
      installDefault = ini.ReadString(section, u"Default");
    }
  }
  // Thunderbird numbers the sections in the order it lists the profiles.
  std::stable_sort(listed.begin(), listed.end(),
                   [](const TListed& a, const TListed& b) { return a.Number < b.Number; });
  // Without a profile section, one empty entry stands in; its empty Path maps to the Thunderbird
  // folder.
  if (listed.empty()) listed.push_back({});  // the Thunderbird folder itself
  size_t first = 0;
  bool chosen = false;
  // Both paths go through ProfileFolder and compare case-folded, so differences in separator or
  // case still match. Without a match the first Default=1 profile is taken, and without either the
  // lowest-numbered one stays first.
  if (!installDefault.empty()) {
    const std::u16string wanted = ProfileFolder(folder, installDefault, sep);
    for (size_t i = 0; i < listed.size() && !chosen; ++i)
      if (SameTextFold(ProfileFolder(folder, listed[i].Path, sep), wanted))
        first = i, chosen = true;
  }
  for (size_t i = 0; i < listed.size() && !chosen; ++i)
    if (listed[i].MarkedDefault) first = i, chosen = true;
  // Moves only the chosen entry to the front; the rest keep number order, so 0,1,2 with first = 2
  // becomes 2,0,1.
  std::rotate(listed.begin(), listed.begin() + ptrdiff_t(first),
              listed.begin() + ptrdiff_t(first) + 1);

  std::vector<TThunderbirdProfile> profiles;
  for (const TListed& l : listed) {
    TThunderbirdProfile profile;
    profile.Folder = ProfileFolder(folder, l.Path, sep);
    bool known = false;
    // A folder already taken is skipped, so when two sections share a folder the earlier one keeps
    // its name.
    for (const TThunderbirdProfile& p : profiles)
      known = known || SameTextFold(p.Folder, profile.Folder);
    if (known) continue;
    for (const char16_t* name : {u"prefs.js.init", u"prefs.js"})
      if (IsExistingFile(context, profile.Folder + name))
        profile.PrefsFiles.push_back(profile.Folder + name);
    // Profiles without a preference file are dropped, the fallback entry included, so the result
    // can be empty.
    if (profile.PrefsFiles.empty()) continue;
    // An empty Name falls back to the last component of the folder.
    profile.Name = l.Name.empty()
                       ? ExtractFileName(ExcludeTrailingSeparator(profile.Folder, sep), sep)
                       : l.Name;
    profiles.push_back(std::move(profile));
  }
  return profiles;
}

std::vector<TPrefsJS> LoadProfilePrefs(const TSystemContext& context,
                                       const TThunderbirdProfile& profile,
                                       std::vector<TStoreProblem>& problems) {
  std::vector<TPrefsJS> loaded;
  // Each file loads on its own; a failed one is recorded and skipped, so the result can be shorter
  // than PrefsFiles and its positions need not match.
  for (const std::u16string& file : profile.PrefsFiles) {
    TPrefsJS prefs;
    try {
      std::unique_ptr<IReadStream> stream = context.Platform().OpenRead(file);
      prefs.Load(*stream, file);
    } catch (const EKolvaneError& e) {
      problems.push_back({file, e.Message()});
      continue;
    } catch (const std::exception& e) {
      problems.push_back({file, Utf8ToUtf16(e.what())});
      continue;
    }
    loaded.push_back(std::move(prefs));
  }
  return loaded;
}

bool FindMailFolder(const TSystemContext& context, const std::vector<TPrefsJS>& prefsFiles,
                    std::u16string_view profileFolder, std::u16string& store) {
  const char16_t sep = context.Separator();
  store.clear();
  // Each file gets four tries in order: the absolute root, its "[ProfD]" twin, the parent of
  // server1's absolute folder, then that twin. A hit in an earlier file wins over later files.
  for (const TPrefsJS& prefs : prefsFiles) {
    if (TryRootFolder(context, PrefText(prefs, u"mail.root.none"), store)) return true;
    const std::u16string rootTwin = RelativePref(prefs, u"mail.root.none", profileFolder, sep);
    if (!rootTwin.empty() && TryRootFolder(context, rootTwin, store)) return true;
    if (TryServerFolder(context, PrefText(prefs, u"mail.server.server1.directory"), store))
      return true;
    const std::u16string serverTwin =
        RelativePref(prefs, u"mail.server.server1.directory", profileFolder, sep);
    if (!serverTwin.empty() && TryServerFolder(context, serverTwin, store)) return true;
  }
  return false;
}

namespace {

// The first value of a preference over the files, in order; empty when none names it.
std::u16string FirstPref(const std::vector<TPrefsJS>& prefs, std::u16string_view name) {
  for (const TPrefsJS& p : prefs) {
    const TUserPref pref = p.GetUserPref(name);
    // A preference present with an empty value still decides, since presence is judged by its
    // name, not its value.
    if (!pref.Name.empty()) return ReplaceAll(pref.Value, u"\\\\", u"\\");
  }
  return {};
}

// The server key of a "mail.server.KEY.directory" or "...directory-rel" preference.
std::optional<std::u16string> DirectoryServer(std::u16string_view name) {
  constexpr std::u16string_view kPrefix = u"mail.server.";
  // A "-rel" name fails ".directory" and matches the second suffix;
  // "mail.server.server2.directory-rel" gives "server2".
  for (std::u16string_view suffix : {u".directory", u".directory-rel"}) {
    if (name.size() > kPrefix.size() + suffix.size() &&
        SameTextAscii(name.substr(0, kPrefix.size()), kPrefix) &&
        SameTextAscii(name.substr(name.size() - suffix.size()), suffix)) {
      const std::u16string_view key =
          name.substr(kPrefix.size(), name.size() - kPrefix.size() - suffix.size());
      // A key with a dot, as in "mail.server.a.b.directory", is rejected.
      if (!key.empty() && key.find(u'.') == std::u16string_view::npos) return std::u16string(key);
    }
  }
  return std::nullopt;
}

// "server12" sorts as 12, after "server2"; other keys after every numbered one, by name.
std::pair<uint64_t, std::u16string> ServerOrder(const std::u16string& key) {
  constexpr std::u16string_view kServer = u"server";
  if (key.size() > kServer.size() && key.size() <= kServer.size() + 9 &&
      SameTextAscii(std::u16string_view(key).substr(0, kServer.size()), kServer)) {
    uint64_t n = 0;
    bool digits = true;
    // Digits keep accumulating after a non-digit, but the value is then discarded.
    for (char16_t c : std::u16string_view(key).substr(kServer.size())) {
      digits = digits && c >= u'0' && c <= u'9';
      n = n * 10 + uint64_t(c - u'0');
    }
    if (digits) return {n, {}};
  }
  // Keys without a number share UINT64_MAX and sort by lowercased name after all numbered ones:
  // "server2", "server12", then "local".
  return {UINT64_MAX, AsciiLower(key)};
}

}  // namespace

std::vector<TThunderbirdAccount> FindThunderbirdAccounts(const TSystemContext& context,
                                                         const std::vector<TPrefsJS>& prefs,
                                                         std::u16string_view profileFolder) {
  const char16_t sep = context.Separator();
  TStringList servers;
  // Keys are gathered from all files, each once ignoring ASCII case, with the first spelling seen
  // kept.
  for (const TPrefsJS& p : prefs)
    for (const TUserPref& pref : p.UserPrefs())
      if (std::optional<std::u16string> key = DirectoryServer(pref.Name)) {
        bool known = false;
        for (const auto& s : servers) known = known || SameTextAscii(s, *key);
        if (!known) servers.push_back(*key);
      }
  // Stable: keys of equal order, such as "server2" and "server02", keep the order they were found
  // in.
  std::stable_sort(servers.begin(), servers.end(),
                   [](const auto& a, const auto& b) { return ServerOrder(a) < ServerOrder(b); });

  std::vector<TThunderbirdAccount> accounts;
  for (const std::u16string& server : servers) {
    const std::u16string base = u"mail.server." + server + u".";
    TThunderbirdAccount account;
    account.Server = server;
    account.Type = FirstPref(prefs, base + u"type");
    // The type compares ignoring ASCII case; an account without a type is kept with an empty Type.
    if (SameTextAscii(account.Type, u"nntp")) continue;  // news: no mail
    const std::u16string user = FirstPref(prefs, base + u"userName");
    const std::u16string host = FirstPref(prefs, base + u"hostname");
    account.Name = FirstPref(prefs, base + u"name");
    // The name falls back to userName@hostname, then to the hostname alone, then to the server
    // key.
    if (account.Name.empty())
      account.Name = !user.empty() && !host.empty() ? user + u"@" + host
                     : !host.empty()                ? host
                                                    : server;
    const std::u16string directory = FirstPref(prefs, base + u"directory");
    // The absolute folder from the first file that names one is used if it exists; otherwise each
    // file's "[ProfD]" twin is tried in file order.
    if (IsExistingFolder(context, directory)) {
      account.Directory = IncludeTrailingSeparator(directory, sep);
    } else {
      for (const TPrefsJS& p : prefs) {
        const std::u16string twin = RelativePref(p, base + u"directory", profileFolder, sep);
        if (!twin.empty() && IsExistingFolder(context, twin)) {
          account.Directory = IncludeTrailingSeparator(twin, sep);
          break;
        }
      }
    }
    // An account whose folder is not found is still returned, with an empty Directory.
    accounts.push_back(std::move(account));
  }
  return accounts;
}

}  // namespace kv
