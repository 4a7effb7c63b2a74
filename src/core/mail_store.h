// Where a collector found a client's mail, as the scan report names it and the folder tree shows
// it: one root per store, account or profile, each holding the folders listed below its path;
// and the stores that were found but could not be read at all.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace kv {

struct TStoreRoot {
  std::u16string Path;         // with a trailing separator
  std::u16string Caption;      // the folder tree's top node for the folders below Path
  std::u16string Description;  // what the report names: `profile "default", account "Inbox"`
};

// A store the collector found but could not read (an unreadable profile list or preference file,
// a folder of the store that cannot be listed). Its mail is missed: a scan reports it.
struct TStoreProblem {
  std::u16string Store;  // the file or folder
  std::u16string Reason;
};

// The root that holds `folder`: the one with the longest path that `folder` lies below or equals
// (compared ignoring case, as the stores' file systems do); -1 when none does.
int FindStoreRoot(const std::vector<TStoreRoot>& roots, std::u16string_view folder, char16_t sep);

// The path of `folder` below `root` (empty for the root itself); `folder` must lie in it.
std::u16string_view PathBelowRoot(const TStoreRoot& root, std::u16string_view folder);

}  // namespace kv
