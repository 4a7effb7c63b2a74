// The Windows Live Mail collector: like Windows Mail one .eml file per message, in a tree below
// the store root the user's registry names. Each account keeps its folders below a folder of its
// own, marked by the account's .oeaccount file; "Storage Folders" and other folders directly
// below the store root are folders of their own. Every account's folders are collected, the
// default account's first.
#pragma once

#include "collectors/eml_client.h"

namespace kv {

class TVix_WinLiveMail : public TVix_EMLClient {
 public:
  explicit TVix_WinLiveMail(const TSystemContext& context);

 protected:
  // One root per folder directly below the store root, the default account's first (the
  // folder holding the .oeaccount file that "Default Mail Account" names, file names compared
  // without regard to case): an account's folder with the folders below it, any other folder
  // with itself and the folders below it. Store is the default account's folder, else the
  // store root. A store a person named that holds an .oeaccount file is one account's folder.
  void ListStore(const std::u16string& user, const std::u16string& root, bool named) override;
};

}  // namespace kv
