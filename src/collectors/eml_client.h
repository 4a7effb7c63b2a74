// The base of the two clients that keep one .eml file per message in a tree of folders below a
// store root that the user's registry names: Windows Mail and Windows Live Mail. They differ
// only in where below the store root their folders begin.
#pragma once

#include <string>
#include <string_view>

#include "core/emails.h"

namespace kv {

class TVix_EMLClient : public TVix_EMails {
 public:
  // Lists the folders of the store root that the client's registry key names for `user` (no
  // folders when it names none), or of `store` when given: see ListStore. Stored mode: does
  // nothing.
  void GetMailboxFolders(std::u16string_view user, std::u16string_view store) override;

 protected:
  // `clientKey`: the client's key name below the registry's Microsoft key ("Windows Mail").
  TVix_EMLClient(const TSystemContext& context, TEmailClient client, std::u16string_view clientKey);
  std::u16string_view ClientKey() const { return FClientKey; }
  // Lists the folders of `root`, the store root of `user` (with a trailing separator), or a
  // store a person named (`named`, as given): sets Store and adds the roots and folders.
  virtual void ListStore(const std::u16string& user, const std::u16string& root, bool named) = 0;
  // A root for `folder` and every folder below it at any depth, hidden ones included, a folder
  // before the folders inside it; `folder` itself too when `listItself`.
  void ListFoldersBelow(const std::u16string& folder, std::u16string description, bool listItself);
  // Reads the .eml files directly inside the folder (see eml_folder.h), then sorts by date.
  void ReadFolderMessages() override;

 private:
  std::u16string_view FClientKey;
};

}  // namespace kv
