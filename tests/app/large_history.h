// A large history file made quickly, for the benchmarks of the viewer and for the run of the
// desktop program under a real X server: Thunderbird folders of generated messages, written
// line by line through the same stream writer a scan uses, so no message is ever held.
//
// The messages look like a mailbox: subjects of a few words (a few beyond Latin-1: Cyrillic,
// Greek, Japanese) with a number, one in three a reply ("Re: ", "AW: ", "Fwd: ") to an earlier
// subject, one in ten naming an "invoice"; senders from a few thousand people, one in ten known
// by the address alone; received dates ascending a few minutes apart, some equal.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "core/message.h"

namespace kv::test {

struct TLargeHistory {
  size_t Messages = 0;
  size_t Folders = 1;
  uint32_t Seed = 1;
};

// The stream names of the folders: "Inbox" for the first, then "Folder 02", "Folder 03", ...
std::vector<std::u16string> LargeHistoryFolders(const TLargeHistory& shape);
// How many messages folder `folder` holds: the messages shared out evenly, the first folders
// taking the rest.
size_t LargeHistoryFolderSize(const TLargeHistory& shape, size_t folder);

// Message `index` of folder `folder`, into `record` (which keeps its strings' storage).
void LargeHistoryMessage(const TLargeHistory& shape, size_t folder, size_t index,
                         TMessageInfo& record);

// Writes the history file `path` (replacing it): the Thunderbird storage with every folder.
void WriteLargeHistory(const std::u16string& path, const TLargeHistory& shape);

}  // namespace kv::test
