/*
 * Points Store at the root's "Local Folders" and lists the folders below it. A named store without
 * that folder is listed as it is.
 */
#include "collectors/winmail.h"

#include "system/context.h"
#include "system/file_search.h"
#include "system/path.h"

namespace kv {

TVix_WinMail::TVix_WinMail(const TSystemContext& context)
    : TVix_EMLClient(context, TEmailClient::ecWindowsMail, u"Windows Mail") {}

void TVix_WinMail::ListStore(const std::u16string&, const std::u16string& root, bool named) {
  const std::u16string local = JoinPath(root, u"Local Folders", Context().Separator());
  FStore = named && !IsExistingFolder(Context(), local) ? root : local;
  ListFoldersBelow(FStore, u"", false);
}

}  // namespace kv
