/*
 * Finds which listed store root holds a folder by comparing case-folded path prefixes, preferring
 * the longest root, and returns the part of a folder's path below its root.
 */
#include "core/mail_store.h"

#include "system/case_fold.h"

namespace kv {

namespace {

// Whether `folder` is the root itself or lies below it.
bool Holds(const TStoreRoot& root, std::u16string_view folder, char16_t sep) {
  std::u16string_view path = root.Path;
  if (path.empty()) return false;
  // Roots added through AddStoreRoot end in a separator, so root "C:\Mail\" holds "C:\Mail\Inbox"
  // but not "C:\Mail2".
  if (folder.size() >= path.size()) return SameTextFold(folder.substr(0, path.size()), path);
  // The root without its trailing separator.
  return path.back() == sep && folder.size() + 1 == path.size() &&
         SameTextFold(folder, path.substr(0, folder.size()));
}

}  // namespace

int FindStoreRoot(const std::vector<TStoreRoot>& roots, std::u16string_view folder, char16_t sep) {
  int best = -1;
  for (size_t i = 0; i < roots.size(); ++i)
    if (Holds(roots[i], folder, sep) &&
        (best < 0 || roots[i].Path.size() > roots[size_t(best)].Path.size()))
      best = int(i);
  return best;
}

std::u16string_view PathBelowRoot(const TStoreRoot& root, std::u16string_view folder) {
  // A folder no longer than the root's path gives an empty view.
  return folder.size() > root.Path.size() ? folder.substr(root.Path.size()) : std::u16string_view();
}

}  // namespace kv
