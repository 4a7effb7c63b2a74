#include "collectors/winmail.h"

#include <optional>

#include "system/context.h"
#include "system/path.h"

namespace kv {

TVix_WinMail::TVix_WinMail(const TSystemContext& context)
    : TVix_EMLClient(context, TEmailClient::ecWindowsMail, u"Windows Mail") {}

void TVix_WinMail::ListStore(const std::u16string&, const std::u16string& root, bool named) {
  const std::u16string local = JoinPath(root, u"Local Folders", Context().Separator());
  const std::optional<TFileStatus> status = Context().Platform().Status(local);
  FStore = named && !(status && (status->Attributes & faDirectory)) ? root : local;
  ListFoldersBelow(FStore, u"", false);
}

}  // namespace kv
