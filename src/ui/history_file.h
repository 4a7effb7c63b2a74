// Telling a history data file from any other file a person opens, and whether it can be read at
// all. Loading never tells: a file that is not a compound file, or a compound file of another
// program, loads as a history file with no folders. The viewer and the command line still show
// that (empty) content, and say that the file is not a history file.
#pragma once

#include <functional>
#include <string_view>

namespace kv {

// A compound file that holds the storage of a mail client ("OE", "WinMail", "WinLiveMail",
// "Thunderbird"), or whose summary property set carries a property only our header writers put
// there ("Username" from the viewer's, "SIFVersion" from a collector's own), so that a history
// file without folders yet is one too. A missing file is none. Raises what opening the
// compound file raises (a damaged file, one held by a writer).
bool IsHistoryFile(std::u16string_view path);

// Whether `path` is a history file (as IsHistoryFile), once it is sure the file can be read:
// raises EKolvaneError naming why not, for a folder, a file that cannot be opened (no such
// file, no permission, held by a writer) and a damaged compound file. A readable file that is
// not a compound file raises nothing: it is no history file.
bool ReadableHistoryFile(std::u16string_view path);

// Called with the path as ReadableHistoryFile opens a file; what it raises fails the open as the
// file system's refusal would. Tests refuse a file with it, which permissions cannot do when
// they run as root. None by default.
using THistoryFileOpenHook = std::function<void(std::u16string_view path)>;
void SetHistoryFileOpenHook(THistoryFileOpenHook hook);

}  // namespace kv
