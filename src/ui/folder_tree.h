// The viewer's folder tree: nodes with a display text and a bound folder (the collector's
// folder entry that choosing the node selects), built from a collector's folder list. Each store
// root the collector found (a store, an account, a profile) is one top node with the folders
// below it; a folder outside every root (a stored folder, say) is placed by its path below the
// parent of the store root.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "base/text.h"
#include "core/mail_store.h"

namespace kv {

struct TFolderNode {
  std::u16string DisplayText;
  std::u16string Segment;  // the path component it stands for, as written on disk
  // Bound to the folder whose own path it stands for, not to one deeper that runs through it.
  bool BoundToItself = false;
  std::u16string BoundFolder;
  TFolderNode* Parent = nullptr;
  int Row = 0;  // its place among its parent's children, or among the top-level nodes
  std::vector<std::unique_ptr<TFolderNode>> Children;
  int Depth() const { return Parent ? Parent->Depth() + 1 : 0; }
};

class TFolderTree {
 public:
  // The display text of `segment`, a component of the listed folder `folder`'s path.
  using TSegmentName =
      std::function<std::u16string(std::u16string_view folder, std::u16string_view segment)>;

  // Rebuilds the tree. `store` is the collector's store root ("" in stored mode), `sep` the
  // platform's path separator; for Thunderbird every ".sbd" is dropped from the paths so a
  // mailbox's subfolders show below it. Without `name` a segment shows without its extension.
  void Build(const TStringList& folders, std::u16string_view store, bool thunderbird, char16_t sep,
             const std::vector<TStoreRoot>& roots = {}, const TSegmentName& name = {});
  void Clear();

  const std::vector<std::unique_ptr<TFolderNode>>& Roots() const { return FRoots; }
  // The first node, depth first over all levels, whose text equals `text` ignoring case (as a
  // Windows file system compares names: "Büro" is "BÜRO").
  TFolderNode* FindFolderNode(std::u16string_view text) const;
  // The node to show after a build: the last "Inbox" created, else the first top-level node.
  TFolderNode* ShownNode() const;
  size_t NodeCount() const;

 private:
  TFolderNode* AddNode(TFolderNode* parent, std::u16string text, std::u16string_view segment,
                       const std::u16string& folder);
  static void BindToItself(TFolderNode& node, const std::u16string& folder);

  std::vector<std::unique_ptr<TFolderNode>> FRoots;
  TFolderNode* FInbox = nullptr;
};

}  // namespace kv
