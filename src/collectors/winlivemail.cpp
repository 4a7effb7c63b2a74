/*
 * Lists a Windows Live Mail store. It gathers every .oeaccount file below the root once, then
 * treats each folder directly below the root as an account's folder when it directly holds one of
 * those files, and as a plain folder otherwise. Each folder goes to ListFoldersBelow with a
 * caption. The default account named in the client's registry text is listed first and becomes the
 * Store.
 */
#include "collectors/winlivemail.h"

#include <memory>

#include "collectors/store_root.h"
#include "system/case_fold.h"
#include "system/context.h"
#include "system/file_search.h"
#include "system/path.h"

namespace kv {

TVix_WinLiveMail::TVix_WinLiveMail(const TSystemContext& context)
    : TVix_EMLClient(context, TEmailClient::ecWindowsLiveMail, u"Windows Live Mail") {}

void TVix_WinLiveMail::ListStore(const std::u16string& user, const std::u16string& root,
                                 bool named) {
  const char16_t sep = Context().Separator();
  const std::u16string rootPath = IncludeTrailingSeparator(root, sep);
  TStringList accountFiles;
  FindFilePaths(Context(), rootPath, u"*.oeaccount", faAnyFile, accountFiles, true, true);
  // One pass over all gathered account files per call, matching each file's parent folder against
  // `folder` without regard to case.
  auto holdsAccount = [&](const std::u16string& folder) {
    for (const std::u16string& file : accountFiles)
      if (SameTextFold(ParentFolder(file, sep), folder)) return true;
    return false;
  };
  FStore = root;
  // A named root that directly holds an .oeaccount file is listed as that single account,
  // captioned with the root's last path component. No default account is looked up and no sibling
  // folders are listed.
  if (named && holdsAccount(ExcludeTrailingSeparator(rootPath, sep))) {
    ListFoldersBelow(
        rootPath,
        u"account \"" + ExtractFileName(ExcludeTrailingSeparator(rootPath, sep), sep) + u"\"",
        false);
    return;
  }
  // The default account's folder first.
  std::u16string first;
  // Only an unnamed store reads the default account. For a named one `account` stays empty, the
  // loop matches nothing, and Store stays the root.
  const std::u16string account =
      named ? std::u16string()
            : ReadClientText(Context(), user, ClientKey(), u"Default Mail Account");
  for (const std::u16string& file : accountFiles)
    if (!account.empty() && SameTextFold(ExtractFileName(file, sep), account)) {
      first = ParentFolder(file, sep);
      FStore = IncludeTrailingSeparator(first, sep);
      break;
    }
  TStringList folders;
  if (!first.empty()) folders.push_back(first);
  if (std::unique_ptr<IFolderListing> listing = Context().Platform().ListFolder(rootPath)) {
    TDirEntry e;
    while (listing->Next(e))
      if ((e.Attributes & faDirectory) && e.Name != u"." && e.Name != u"..") {
        std::u16string path = rootPath + e.Name;
        // The default account's folder is already first in the list, so it is skipped here to
        // avoid listing it twice.
        if (!SameTextFold(path, first)) folders.push_back(std::move(path));
      }
  } else if (Context().Platform().Status(ExcludeTrailingSeparator(rootPath, sep))) {
    AddStoreProblem(rootPath, u"the store folder cannot be listed");
  }
  for (const std::u16string& folder : folders) {
    const bool isAccount = holdsAccount(folder);
    const std::u16string name = ExtractFileName(folder, sep);
    // The last argument is true only for folders that hold no account file.
    ListFoldersBelow(folder, (isAccount ? u"account \"" : u"folder \"") + name + u"\"", !isAccount);
  }
}

}  // namespace kv
