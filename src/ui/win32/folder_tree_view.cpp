#include "ui/win32/folder_tree_view.h"

#include "ui/message_list.h"
#include "ui/win32/win_text.h"

namespace kv::win32 {

TFolderTreeView::TFolderTreeView(HWND parent, int id, TViewerController& controller)
    : FController(controller) {
  FTree = CreateWindowExW(WS_EX_CLIENTEDGE, WC_TREEVIEWW, L"",
                          WS_CHILD | WS_VISIBLE | WS_TABSTOP | WS_CLIPSIBLINGS | TVS_HASLINES |
                              TVS_HASBUTTONS | TVS_LINESATROOT | TVS_SHOWSELALWAYS,
                          0, 0, 0, 0, parent, reinterpret_cast<HMENU>(INT_PTR(id)),
                          GetModuleHandleW(nullptr), nullptr);
  FListener = FController.Listen([this](TViewChange change, bool done) { Changed(change, done); });
  AddNodes(FController.Tree().Roots(), TVI_ROOT);
  ShowControllerNode();
}

TFolderTreeView::~TFolderTreeView() { FController.Unlisten(FListener); }

void TFolderTreeView::SetDpi(HFONT font, HIMAGELIST images) {
  SendMessageW(FTree, WM_SETFONT, WPARAM(font), TRUE);
  TreeView_SetImageList(FTree, images, TVSIL_NORMAL);
}

const TFolderNode* TFolderTreeView::NodeOf(HWND tree, HTREEITEM item) {
  if (!item) return nullptr;
  TVITEMW data{};
  data.mask = TVIF_PARAM | TVIF_HANDLE;
  data.hItem = item;
  if (!TreeView_GetItem(tree, &data)) return nullptr;
  return reinterpret_cast<const TFolderNode*>(data.lParam);
}

void TFolderTreeView::Changed(TViewChange change, bool done) {
  if (change == TViewChange::vcTree) {
    if (!done) {
      // The items point at the nodes about to be freed: they go first.
      FShowing = true;
      TreeView_DeleteAllItems(FTree);
      FItems.clear();
      FShowing = false;
      return;
    }
    SendMessageW(FTree, WM_SETREDRAW, FALSE, 0);
    AddNodes(FController.Tree().Roots(), TVI_ROOT);
    SendMessageW(FTree, WM_SETREDRAW, TRUE, 0);
    InvalidateRect(FTree, nullptr, TRUE);
  } else if (change == TViewChange::vcShownNode && done) {
    ShowControllerNode();
  }
}

void TFolderTreeView::AddNodes(const std::vector<std::unique_ptr<TFolderNode>>& nodes,
                               HTREEITEM parent) {
  for (const auto& node : nodes) {
    std::wstring text = W(node->DisplayText);
    const auto image = FolderTreeImage(node->Depth(), TImageKind::ikNormal);
    TVINSERTSTRUCTW insert{};
    insert.hParent = parent;
    insert.hInsertAfter = TVI_LAST;
    insert.item.mask = TVIF_TEXT | TVIF_PARAM | TVIF_IMAGE | TVIF_SELECTEDIMAGE;
    insert.item.pszText = text.data();
    insert.item.iImage = insert.item.iSelectedImage = image ? int(*image) : I_IMAGENONE;
    insert.item.lParam = reinterpret_cast<LPARAM>(node.get());
    HTREEITEM item = TreeView_InsertItem(FTree, &insert);
    FItems[node.get()] = item;
    AddNodes(node->Children, item);
    if (!node->Children.empty()) TreeView_Expand(FTree, item, TVE_EXPAND);
  }
}

void TFolderTreeView::ShowControllerNode() {
  FShowing = true;
  const auto found = FItems.find(FController.SelectedNode());
  if (found != FItems.end()) {
    TreeView_SelectItem(FTree, found->second);
    TreeView_EnsureVisible(FTree, found->second);
  } else {
    // Rows of all folders: no node stands for them, and choosing any node returns to one.
    TreeView_SelectItem(FTree, nullptr);
  }
  FShowing = false;
}

LRESULT TFolderTreeView::Notify(NMHDR* header, bool& handled) {
  handled = false;
  if (header->hwndFrom != FTree) return 0;
  handled = true;
  if (header->code == TVN_SELCHANGEDW && !FShowing) {
    const auto* change = reinterpret_cast<NMTREEVIEWW*>(header);
    const TFolderNode* node = NodeOf(FTree, change->itemNew.hItem);
    if (node && node != FController.SelectedNode() && OnNodeChosen) OnNodeChosen(node);
  }
  return 0;
}

}  // namespace kv::win32
