// The Windows Mail collector: one .eml file per message in a tree of folders below the
// "Local Folders" folder of the store root that the user's registry names.
#pragma once

#include "collectors/eml_client.h"

namespace kv {

class TVix_WinMail : public TVix_EMLClient {
 public:
  explicit TVix_WinMail(const TSystemContext& context);

 protected:
  // The folders below the store root's "Local Folders"; a store a person named is such a store
  // root when it holds "Local Folders", else the folder to list.
  void ListStore(const std::u16string& user, const std::u16string& root, bool named) override;
};

}  // namespace kv
