// Thunderbird's maildir store: a mail folder is a directory whose "cur" folder holds one file per
// message (named like "<seconds>.M<µs>P<pid>Q<n>.<host>.eml"), with Thunderbird's
// X-Mozilla-Status lines at the top of each, as an mbox message has them after its "From " line.
#pragma once

#include <string_view>

#include "core/record_store.h"

namespace kv {

class TSystemContext;

// Whether `folder` is a maildir folder: a directory that holds a "cur" or a "tmp" folder.
bool IsMaildirFolder(const TSystemContext& context, std::u16string_view folder);

// Appends one record per file of the folder's "cur" folder, in the order of the file names (the
// order Thunderbird wrote them), as the mbox reader makes it: flags from the X-Mozilla-Status
// lines, Size the bytes of the message's lines without their line ends. A file that cannot be
// opened or read raises; the records before it are appended first.
void ReadMaildirRecords(const TSystemContext& context, std::u16string_view folder,
                        std::u16string_view folderName, TEmailClient client, TRecordStore& out);

}  // namespace kv
