#include "collectors/eml_client.h"

#include "collectors/eml_folder.h"
#include "collectors/store_root.h"
#include "system/context.h"
#include "system/file_search.h"
#include "system/path.h"

namespace kv {

TVix_EMLClient::TVix_EMLClient(const TSystemContext& context, TEmailClient client,
                               std::u16string_view clientKey)
    : TVix_EMails(context), FClientKey(clientKey) {
  SetClient(client);
}

void TVix_EMLClient::GetMailboxFolders(std::u16string_view user, std::u16string_view store) {
  if (!LiveData()) return;
  ClearFolderSearch();
  const std::u16string name = UserOrCurrent(user);
  if (store.empty()) {
    const std::u16string root = ReadStoreRoot(Context(), name, FClientKey);
    if (root.empty()) return;
    ListStore(name, root, false);
  } else {
    ListStore(name, std::u16string(store), true);
  }
}

void TVix_EMLClient::ListFoldersBelow(const std::u16string& folder, std::u16string description,
                                      bool listItself) {
  const char16_t sep = Context().Separator();
  const std::u16string path = IncludeTrailingSeparator(folder, sep);
  if (!IsExistingFolder(Context(), path)) return;  // no store here
  AddStoreRoot(path, ExtractFileName(ExcludeTrailingSeparator(path, sep), sep),
               std::move(description));
  if (listItself) FFolders.push_back(ExcludeTrailingSeparator(path, sep));
  const TWalkRule everyFolder = [](const std::u16string&, std::vector<TWalkEntry>& entries) {
    for (TWalkEntry& e : entries) e.List = e.Descend = e.IsFolder;
  };
  WalkStore(path, everyFolder);
}

void TVix_EMLClient::ReadFolderMessages() {
  ReadEMLFolder(Context(), FFolder, EID(), [this](const TMessageInfo& m) { AddRecord(m); });
  SortByDate();
}

}  // namespace kv
