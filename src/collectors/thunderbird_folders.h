// The mail folders of a Thunderbird account's folder, as Thunderbird keeps them on disk:
// - an mbox file per folder: a file whose name has no "." or that has a summary file beside it
//   ("Lists.2013" with "Lists.2013.msf"); summaries, filters and the like are not folders;
// - a maildir folder per folder: a directory that holds a "cur" (or "tmp") folder; the files in
//   "cur" are its messages, nothing below it is a folder of its own;
// - the subfolders of folder X in the directory "X.sbd";
// - in an IMAP account, a folder whose offline copy is missing (offline storage turned off, or
//   never downloaded) still has its summary "X.msf": it is listed as X, an empty folder.
// Other directories are walked into; those without a "." in their name are listed as well, as
// folders that hold no messages (the account folders below the mail root, say).
#pragma once

#include <string_view>

#include "base/text.h"
#include "system/file_search.h"

namespace kv {

class TSystemContext;

// The rule of a walk that lists those folders (see WalkFolders): each path once, a folder
// before the folders inside it.
TWalkRule ThunderbirdFolderRule(const TSystemContext& context, bool imap);

}  // namespace kv
