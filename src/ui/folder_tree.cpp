#include "ui/folder_tree.h"

#include "system/case_fold.h"
#include "system/file_search.h"

namespace kv {

namespace {

TFolderNode* FindIn(const std::vector<std::unique_ptr<TFolderNode>>& nodes,
                    std::u16string_view text) {
  for (const auto& n : nodes) {
    if (SameTextFold(n->DisplayText, text)) return n.get();
    if (TFolderNode* found = FindIn(n->Children, text)) return found;
  }
  return nullptr;
}

size_t CountIn(const std::vector<std::unique_ptr<TFolderNode>>& nodes) {
  size_t n = nodes.size();
  for (const auto& node : nodes) n += CountIn(node->Children);
  return n;
}

std::u16string RemoveSbd(std::u16string_view path) {
  std::u16string out;
  size_t i = 0;
  while (i < path.size()) {
    if (i + 4 <= path.size() && SameTextAscii(path.substr(i, 4), u".sbd")) {
      i += 4;
    } else {
      out.push_back(path[i++]);
    }
  }
  return out;
}

}  // namespace

void TFolderTree::Clear() {
  FRoots.clear();
  FInbox = nullptr;
}

void TFolderTree::Build(const TStringList& folders, std::u16string_view store, bool thunderbird,
                        char16_t sep, const std::vector<TStoreRoot>& roots,
                        const TSegmentName& name) {
  Clear();
  // Base: the parent folder of the store root, trailing separator included.
  std::u16string_view root = store;
  if (!root.empty() && root.back() == sep) root.remove_suffix(1);
  size_t lastSep = root.rfind(sep);
  const size_t baseLength = lastSep == std::u16string_view::npos ? 0 : lastSep + 1;
  // The top node of each store root, made when its first folder comes.
  std::vector<TFolderNode*> rootNodes(roots.size(), nullptr);

  for (const auto& entry : folders) {
    const int r = FindStoreRoot(roots, entry, sep);
    std::u16string s;
    TFolderNode* node = nullptr;
    TFolderNode* parent = nullptr;
    if (r >= 0) {
      // Below its root's own top node: the root's caption stands for the root's path.
      TFolderNode*& top = rootNodes[size_t(r)];
      if (!top) top = AddNode(nullptr, roots[size_t(r)].Caption, roots[size_t(r)].Path, entry);
      node = parent = top;
      const std::u16string_view below = PathBelowRoot(roots[size_t(r)], entry);
      if (below.empty()) BindToItself(*top, entry);
      s = thunderbird ? RemoveSbd(below) : std::u16string(below);
      s = s.substr(0, 260);
    } else {
      s = thunderbird ? RemoveSbd(entry) : entry;
      // The path below the base is cut at 260 characters, MAX_PATH, as the viewer has always
      // cut it: the clients' stores lie within that length on Windows, and a longer path (a
      // history file from elsewhere, a deep Thunderbird tree) is shown by its first 260
      // characters, in the same node as the viewer users know shows it, rather than in a tree
      // of its own.
      s = baseLength < s.size() ? s.substr(baseLength, 260) : std::u16string();
    }
    if (s.empty() || s.back() != sep) s.push_back(sep);

    size_t start = 0;
    while (start < s.size()) {
      size_t end = s.find(sep, start);
      std::u16string_view segment = std::u16string_view(s).substr(start, end - start);
      start = end + 1;
      const bool last = start >= s.size();
      if (segment.empty() && r >= 0) break;  // the root itself
      if (!node) {
        node = FindFolderNode(segment);
      } else {
        TFolderNode* child = nullptr;
        for (const auto& c : node->Children)
          if (SameTextFold(c->Segment, segment) || SameTextFold(c->DisplayText, segment)) {
            child = c.get();
            break;
          }
        node = child;
      }
      if (!node) {
        node = AddNode(parent, name ? name(entry, segment) : FolderNameFromPath(segment, sep),
                       segment, entry);
        if (SameTextAscii(node->DisplayText, u"inbox")) FInbox = node;
      }
      // A node made on the way to a deeper folder is bound to its own folder once it comes
      // (a listing may give "Inbox.sbd" before "Inbox").
      if (last) BindToItself(*node, entry);
      parent = node;
    }
  }
}

void TFolderTree::BindToItself(TFolderNode& node, const std::u16string& folder) {
  if (node.BoundToItself) return;
  node.BoundFolder = folder;
  node.BoundToItself = true;
}

TFolderNode* TFolderTree::AddNode(TFolderNode* parent, std::u16string text,
                                  std::u16string_view segment, const std::u16string& folder) {
  auto created = std::make_unique<TFolderNode>();
  created->DisplayText = std::move(text);
  created->Segment = std::u16string(segment);
  created->BoundFolder = folder;
  created->Parent = parent;
  auto& siblings = parent ? parent->Children : FRoots;
  created->Row = int(siblings.size());
  TFolderNode* node = created.get();
  siblings.push_back(std::move(created));
  return node;
}

TFolderNode* TFolderTree::FindFolderNode(std::u16string_view text) const {
  return FindIn(FRoots, text);
}

TFolderNode* TFolderTree::ShownNode() const {
  if (FInbox) return FInbox;
  return FRoots.empty() ? nullptr : FRoots.front().get();
}

size_t TFolderTree::NodeCount() const { return CountIn(FRoots); }

}  // namespace kv
