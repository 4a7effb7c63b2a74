#include "collectors/maildir_reader.h"

#include <algorithm>
#include <memory>
#include <optional>
#include <string>

#include "base/error.h"
#include "collectors/eml_folder.h"
#include "collectors/mbox_splitter.h"
#include "collectors/thunderbird.h"
#include "system/context.h"
#include "system/path.h"

namespace kv {

namespace {

constexpr size_t kBlock = size_t(256) << 10;

std::u16string CurFolder(const TSystemContext& context, std::u16string_view folder) {
  const char16_t sep = context.Separator();
  return IncludeTrailingSeparator(JoinPath(ExcludeTrailingSeparator(folder, sep), u"cur", sep),
                                  sep);
}

// The bytes of the stream's lines without their line ends (LF or CR LF), read block by block.
uint64_t LineBytes(IReadStream& stream, std::string& buffer) {
  const uint64_t size = stream.Size();
  uint64_t ends = 0, offset = 0;
  bool carriedCR = false;  // the block before ended in a CR
  buffer.resize(kBlock);
  while (offset < size) {
    const size_t got =
        stream.ReadAt(offset, buffer.data(), size_t(std::min<uint64_t>(kBlock, size - offset)));
    if (got == 0) break;  // the file shrank since it was opened: it ends here
    const char* b = buffer.data();
    for (size_t i = 0; i < got; ++i) {
      if (b[i] != '\n') continue;
      ends += 1 + ((i > 0 ? b[i - 1] == '\r' : carriedCR) ? 1 : 0);
    }
    carriedCR = b[got - 1] == '\r';
    offset += got;
  }
  return offset - ends;
}

}  // namespace

bool IsMaildirFolder(const TSystemContext& context, std::u16string_view folder) {
  const char16_t sep = context.Separator();
  for (const char16_t* part : {u"cur", u"tmp"}) {
    const std::optional<TFileStatus> s =
        context.Platform().Status(JoinPath(ExcludeTrailingSeparator(folder, sep), part, sep));
    if (s && (s->Attributes & faDirectory)) return true;
  }
  return false;
}

void ReadMaildirRecords(const TSystemContext& context, std::u16string_view folder,
                        std::u16string_view folderName, TEmailClient client, TRecordStore& out) {
  IPlatform& platform = context.Platform();
  const std::u16string cur = CurFolder(context, folder);
  TStringList names;
  {
    std::unique_ptr<IFolderListing> listing = platform.ListFolder(cur);
    if (!listing) {
      // A folder whose "cur" was never made holds no message yet.
      if (!platform.Status(ExcludeTrailingSeparator(cur, context.Separator()))) return;
      throw EKolvaneError(u"Cannot list the folder \"" + cur + u"\"");
    }
    TDirEntry e;
    while (listing->Next(e))
      if (!(e.Attributes & faDirectory) && !e.Name.empty() && e.Name[0] != u'.')
        names.push_back(std::move(e.Name));
  }
  std::sort(names.begin(), names.end());
  std::string header, block;
  TEMLHeader parsed;
  TMessageInfo record;  // refilled file by file: its strings keep their storage
  for (const std::u16string& name : names) {
    std::unique_ptr<IReadStream> stream = platform.OpenRead(cur + name);
    ReadHeaderBlock(*stream, header);
    TMboxMessage message;
    message.Header = header;
    message.Size = LineBytes(*stream, block);
    MboxMessageRecord(message, folderName, client, parsed, record);
    out.push_back(record);
  }
}

}  // namespace kv
