/*
 * Filters one directory's entries during a folder walk, deciding which are Thunderbird mail
 * folders, which directories to walk into and which files to drop. The rule replaces the entries
 * with the kept ones. A case-folded set of every name in the directory lets a mailbox find its
 * ".msf" summary, and a summary find its mailbox.
 */
#include "collectors/thunderbird_folders.h"

#include <unordered_set>

#include "collectors/maildir_reader.h"
#include "system/case_fold.h"
#include "system/context.h"

namespace kv {

namespace {

// The name must be longer than the suffix, so a file named just ".msf" is not a summary.
bool EndsWithFold(std::u16string_view name, std::u16string_view suffix) {
  return name.size() > suffix.size() &&
         SameTextFold(name.substr(name.size() - suffix.size()), suffix);
}

bool HasDot(std::u16string_view name) { return name.find(u'.') != std::u16string_view::npos; }

constexpr std::u16string_view kSummary = u".msf";

}  // namespace

TWalkRule ThunderbirdFolderRule(const TSystemContext& context, bool imap) {
  return [&context, imap](const std::u16string& at, std::vector<TWalkEntry>& entries) {
    // The names in the folder, folded, to find a summary's mailbox and a mailbox's summary.
    std::unordered_set<std::u16string> names;
    for (const TWalkEntry& e : entries) names.insert(FoldCase(e.Name));
    std::vector<TWalkEntry> out;
    out.reserve(entries.size());
    for (TWalkEntry& e : entries) {
      if (e.IsFolder) {
        // A "X.sbd" directory holds only the subfolders of X, which is listed through its own mbox
        // file, so this directory is walked but not listed.
        if (EndsWithFold(e.Name, u".sbd")) {
          e.Descend = true;
        } else if (IsMaildirFolder(context, at + e.Name)) {
          e.List = true;
        } else {
          e.Descend = true;
          e.List = !HasDot(e.Name);
        }
        out.push_back(std::move(e));
        continue;
      }
      if (EndsWithFold(e.Name, kSummary)) {
        // An IMAP folder known by its summary alone: listed where the summary is.
        const std::u16string mailbox = e.Name.substr(0, e.Name.size() - kSummary.size());
        // Added only when no file of the mailbox's name exists, so a folder with an offline copy
        // is not listed twice.
        if (imap && !names.count(FoldCase(mailbox))) out.push_back({mailbox, false, true, false});
        continue;
      }
      // Example: "Lists.2013" is kept only if "Lists.2013.msf" lies beside it; "Inbox" is kept
      // without a summary.
      e.List = !HasDot(e.Name) || names.count(FoldCase(e.Name + std::u16string(kSummary))) > 0;
      if (e.List) out.push_back(std::move(e));
    }
    entries = std::move(out);
  };
}

}  // namespace kv
