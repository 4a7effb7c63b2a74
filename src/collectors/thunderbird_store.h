// Where a user's Thunderbird keeps its mail: profiles.ini names the profiles, each profile's
// preference files (prefs.js.init, prefs.js) name its mail folder and its accounts.
//
// The Thunderbird folder that holds profiles.ini depends on the platform's path form:
// - on a "\" platform (Windows, live or an offline tree) it is "Thunderbird" in the user's
//   roaming application-data folder; a profile path is absolute when it holds a ":";
// - on a "/" platform (Linux) it is the first of ~/.thunderbird, the Flatpak folder
//   ~/.var/app/org.mozilla.Thunderbird/.thunderbird and the Snap folder
//   ~/snap/thunderbird/common/.thunderbird that holds a profiles.ini; a profile path is absolute
//   when it begins with "/".
// Profile paths may use either separator; they are turned into the platform's. Where a
// preference names a folder that does not exist (a profile copied from another home or another
// disk), its "-rel" twin ("[ProfD]Mail", relative to the profile folder) is tried instead.
//
// Nothing here raises: a missing file counts as absent, and a file that exists but cannot be
// read is handed back as a problem of the store.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/text.h"
#include "core/mail_store.h"
#include "formats/prefs.h"

namespace kv {

class TSystemContext;

// The folder holding the user's profiles.ini, with a trailing separator; empty when there is
// none. An empty user is the current one.
std::u16string FindThunderbirdFolder(const TSystemContext& context, std::u16string_view user);

struct TThunderbirdProfile {
  std::u16string Name;     // profiles.ini's Name, else the folder's name
  std::u16string Folder;   // with a trailing separator
  TStringList PrefsFiles;  // its prefs.js.init and prefs.js, those that exist, in that order
};

// The profiles that profiles.ini lists and that hold a preference file: first the one
// Thunderbird starts (the Default of the first [Install...] section, else the profile marked
// Default=1), then the others in the order of their section numbers ([Profile0], [Profile1],
// ...), each folder once. A file without any profile
// section stands for the Thunderbird folder itself as its one profile. A profiles.ini that
// exists but cannot be read gives no profiles and `problem`.
std::vector<TThunderbirdProfile> FindThunderbirdProfiles(const TSystemContext& context,
                                                         std::u16string_view thunderbirdFolder,
                                                         std::optional<TStoreProblem>& problem);

// A profile's preference files, loaded in order; a file that cannot be read is left out and
// named in `problems`.
std::vector<TPrefsJS> LoadProfilePrefs(const TSystemContext& context,
                                       const TThunderbirdProfile& profile,
                                       std::vector<TStoreProblem>& problems);

// The mail folder of the profile's local accounts, through the preference files in order: the
// folder "mail.root.none" names, else the parent of the folder "mail.server.server1.directory"
// names. Returns whether an existing folder was found; `store` receives the last folder tried,
// with a trailing separator (empty when none was tried).
bool FindMailFolder(const TSystemContext& context, const std::vector<TPrefsJS>& prefs,
                    std::u16string_view profileFolder, std::u16string& store);

// One account (a "mail.server.serverN" of the preferences) that holds mail.
struct TThunderbirdAccount {
  std::u16string Server;     // "server2"
  std::u16string Type;       // "none" (Local Folders), "pop3", "imap", "rss", ...
  std::u16string Name;       // as the folder pane shows it: its name, else user@host
  std::u16string Directory;  // its existing folder with a trailing separator; empty when none
};

// The accounts whose folder the preferences name, by server number; news servers hold no mail
// and are left out. The first file that names a preference decides it.
std::vector<TThunderbirdAccount> FindThunderbirdAccounts(const TSystemContext& context,
                                                         const std::vector<TPrefsJS>& prefs,
                                                         std::u16string_view profileFolder);

}  // namespace kv
