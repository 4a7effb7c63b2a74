// The folder tree: a TreeView whose items stand for the controller's folder nodes. It is
// rebuilt whenever the controller rebuilds its tree, shows the node the controller shows, and
// reports the user's choice of another node.
#pragma once

#include <windows.h>
#include <commctrl.h>

#include <functional>
#include <unordered_map>

#include "ui/viewer.h"

namespace kv::win32 {

class TFolderTreeView {
 public:
  TFolderTreeView(HWND parent, int id, TViewerController& controller);
  ~TFolderTreeView();
  TFolderTreeView(const TFolderTreeView&) = delete;
  TFolderTreeView& operator=(const TFolderTreeView&) = delete;

  HWND Window() const { return FTree; }
  void SetDpi(HFONT font, HIMAGELIST images);
  // A notification of the tree; sets `handled` when it is the tree's.
  LRESULT Notify(NMHDR* header, bool& handled);
  // The node an item stands for.
  static const TFolderNode* NodeOf(HWND tree, HTREEITEM item);

  std::function<void(const TFolderNode* node)> OnNodeChosen;

 private:
  void Changed(TViewChange change, bool done);
  void AddNodes(const std::vector<std::unique_ptr<TFolderNode>>& nodes, HTREEITEM parent);
  void ShowControllerNode();

  TViewerController& FController;
  HWND FTree = nullptr;
  size_t FListener = 0;
  std::unordered_map<const TFolderNode*, HTREEITEM> FItems;
  bool FShowing = false;  // a selection the controller made, not the user
};

}  // namespace kv::win32
