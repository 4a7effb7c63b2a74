// The Outlook Express collector: a user's folder files (.dbx of versions 5 and 6, .mbx of
// version 4) below the "Identities" folder of the local application data, each file one mail
// folder, read through the Outlook Express readers.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "core/emails.h"
#include "formats/oe_reader.h"

namespace kv {

class TVix_OE : public TVix_EMails {
 public:
  explicit TVix_OE(const TSystemContext& context);
  ~TVix_OE() override;

  // Lists every "*.?bx" entry below the store, at any depth, in walk order. The store is `store`
  // (a trailing separator added) or, when empty, the user's local application-data folder
  // followed by "Identities", then every store an identity of the user was moved to (its
  // "Store Root" in the registry) that lies outside the stores listed before. Each store is a
  // root. Stored mode: does nothing.
  void GetMailboxFolders(std::u16string_view user, std::u16string_view store) override;

 protected:
  // Reads the folder file: every message of a size above 0, ";" turned into "," in the receiver
  // fields, then the sort by date. A file the readers refuse raises before any record is added;
  // a folder read in part (a file cut short) adds what was read, sorted, then raises why.
  void ReadFolderMessages() override;

 private:
  void ListStoreFolder(const std::u16string& folder, std::u16string caption,
                       std::u16string description);

  // The reader of the folder being read; it exists only during ReadFolderMessages.
  std::unique_ptr<TOEReader> FOE;
};

// The store folder an identity of `user` keeps its folder files in, as the registry names it
// (Identities\{GUID}\Software\Microsoft\Outlook Express\5.0, "Store Root", its variables
// expanded), with the identity's name; in the registry's order of identities.
struct TOEIdentityStore {
  std::u16string Identity;
  std::u16string Folder;  // with a trailing separator
};
std::vector<TOEIdentityStore> FindIdentityStores(const TSystemContext& context,
                                                 std::u16string_view user);

// Access to folder files through the context's platform, for the Outlook Express readers.
TOEFiles PlatformOEFiles(const TSystemContext& context);

}  // namespace kv
