/*
 * Keeps the fake file system as a tree of TNode, each owning its children and contents, and the
 * fake registry as three trees of TKeyNode, one per root. The Add and Set methods build paths
 * through Make or FindKey, creating missing components, while the IPlatform queries resolve paths
 * through Find, which replaces folder links by their targets. ListFolder copies a folder's
 * children into a TFakeListing, so an open listing keeps its entries when the tree changes; a
 * TFakeKey points into a node the platform owns.
 */
#include "system/fake_platform.h"

#include "base/error.h"
#include "system/case_fold.h"

namespace kv {

struct TFakePlatform::TNode {
  std::u16string Name;
  bool Folder = false;
  uint32_t Attributes = 0;
  std::string Contents;
  std::u16string LinkTarget;  // non-empty: a folder link
  bool Denied = false;        // exists, but cannot be opened or listed
  // Taken from FNextId when the node is made, so no two nodes share it; ListFolder reports it as
  // the folder's id.
  uint64_t Id = 0;
  std::vector<std::unique_ptr<TNode>> Children;

  // Linear case-folded scan returning the first match; Make adds a child only when this finds
  // none, so names stay unique within a folder.
  TNode* Child(std::u16string_view name) {
    for (auto& c : Children) {
      if (SameTextFold(c->Name, name)) return c.get();
    }
    return nullptr;
  }
};

struct TFakePlatform::TKeyNode {
  std::u16string Name;
  std::vector<std::pair<std::u16string, TRegistryValue>> Values;
  std::vector<std::unique_ptr<TKeyNode>> SubKeys;

  TKeyNode* Child(std::u16string_view name) {
    for (auto& c : SubKeys) {
      if (SameTextFold(c->Name, name)) return c.get();
    }
    return nullptr;
  }
};

namespace {

std::vector<std::u16string_view> Components(std::u16string_view path) {
  std::vector<std::u16string_view> out;
  size_t start = 0;
  for (size_t i = 0; i <= path.size(); ++i) {
    if (i == path.size() || path[i] == u'\\' || path[i] == u'/') {
      if (i > start) out.push_back(path.substr(start, i - start));
      start = i + 1;
    }
  }
  return out;
}

// Serves a snapshot of entries, each paired with its size; Size answers for the entry Next
// returned last, and 0 before the first Next.
class TFakeListing final : public IFolderListing {
 public:
  TFakeListing(TFolderId id, std::vector<std::pair<TDirEntry, int64_t>> entries)
      : FId(id), FEntries(std::move(entries)) {}
  TFolderId Id() const override { return FId; }
  bool Next(TDirEntry& entry) override {
    if (FPos >= FEntries.size()) return false;
    entry = FEntries[FPos++].first;
    return true;
  }
  int64_t Size() override { return FPos == 0 ? 0 : FEntries[FPos - 1].second; }

 private:
  TFolderId FId;
  std::vector<std::pair<TDirEntry, int64_t>> FEntries;
  size_t FPos = 0;
};

class TFakeKey final : public IRegistryKey {
 public:
  explicit TFakeKey(TFakePlatform::TKeyNode* node) : FNode(node) {}
  std::optional<TRegistryValue> Value(std::u16string_view name) override;
  TStringList SubKeyNames() override;
  TStringList ValueNames() override;

 private:
  TFakePlatform::TKeyNode* FNode;
};

}  // namespace

// Returns the first value whose name folds equal; SetValue never adds a second one of the same
// folded name.
std::optional<TRegistryValue> TFakeKey::Value(std::u16string_view name) {
  for (auto& [n, v] : FNode->Values) {
    if (SameTextFold(n, name)) return v;
  }
  return std::nullopt;
}

TStringList TFakeKey::SubKeyNames() {
  TStringList out;
  for (auto& k : FNode->SubKeys) out.push_back(k->Name);
  return out;
}

TStringList TFakeKey::ValueNames() {
  TStringList out;
  for (auto& [n, v] : FNode->Values) out.push_back(n);
  return out;
}

// The root is a nameless folder and takes id 1; each registry root starts as an empty key.
TFakePlatform::TFakePlatform(char16_t separator) : FSeparator(separator) {
  FRoot = std::make_unique<TNode>();
  FRoot->Folder = true;
  FRoot->Attributes = faDirectory;
  FRoot->Id = FNextId++;
  for (auto& k : FKeys) k = std::make_unique<TKeyNode>();
}

TFakePlatform::~TFakePlatform() = default;

// A link met on the way or at the end is resolved by a fresh Find of its target, and depth counts
// these nested resolutions, so a self-link or a loop of links gives nullptr past 32. A returned
// node is never a link node.
TFakePlatform::TNode* TFakePlatform::Find(std::u16string_view path, int depth) {
  if (depth > 32) return nullptr;  // links that lead to links that lead ...
  TNode* node = FRoot.get();
  for (std::u16string_view c : Components(path)) {
    if (!node->LinkTarget.empty()) node = Find(node->LinkTarget, depth + 1);
    // A file in the middle of the path, or a link whose target is missing, ends the lookup.
    if (!node || !node->Folder) return nullptr;
    node = node->Child(c);
    if (!node) return nullptr;
  }
  if (!node->LinkTarget.empty()) return Find(node->LinkTarget, depth + 1);
  return node;
}

// Follows no links and never changes an existing node: new intermediate parts become folders, a
// new leaf a folder only with folderLeaf, an existing leaf is returned whatever its kind; only a
// file mid-path throws.
TFakePlatform::TNode* TFakePlatform::Make(std::u16string_view path, bool folderLeaf) {
  TNode* node = FRoot.get();
  std::vector<std::u16string_view> parts = Components(path);
  for (size_t i = 0; i < parts.size(); ++i) {
    bool leaf = i + 1 == parts.size();
    TNode* child = node->Child(parts[i]);
    if (!child) {
      auto made = std::make_unique<TNode>();
      made->Name = std::u16string(parts[i]);
      made->Folder = !leaf || folderLeaf;
      made->Attributes = made->Folder ? faDirectory : faArchive;
      made->Id = FNextId++;
      child = made.get();
      node->Children.push_back(std::move(made));
    } else if (!leaf && !child->Folder) {
      throw EKolvaneError(u"fake platform: a file stands where a folder is wanted: " +
                          std::u16string(path));
    }
    node = child;
  }
  return node;
}

void TFakePlatform::AddFile(std::u16string_view path, std::string contents, uint32_t attributes) {
  TNode* node = Make(path, false);
  node->Contents = std::move(contents);
  // Nonzero attributes lose faDirectory and zero becomes faNormal; passing just faDirectory leaves
  // 0, which the next line also turns into faNormal.
  node->Attributes = attributes ? attributes & ~faDirectory : faNormal;
  if (node->Attributes == 0) node->Attributes = faNormal;
}

void TFakePlatform::AddFolder(std::u16string_view path, uint32_t attributes) {
  TNode* node = Make(path, true);
  node->Attributes = attributes | faDirectory;
}

void TFakePlatform::AddFolderLink(std::u16string_view path, std::u16string_view target) {
  TNode* node = Make(path, true);
  // Stored as given and resolved by Find at each lookup, so the target may be added after the
  // link.
  node->LinkTarget = std::u16string(target);
}

// Follows no links; an empty path returns false, so the root stays. Erasing the child frees its
// whole subtree.
bool TFakePlatform::Remove(std::u16string_view path) {
  std::vector<std::u16string_view> parts = Components(path);
  if (parts.empty()) return false;
  TNode* node = FRoot.get();
  for (size_t i = 0; i + 1 < parts.size(); ++i) {
    node = node->Child(parts[i]);
    if (!node) return false;
  }
  for (auto it = node->Children.begin(); it != node->Children.end(); ++it) {
    if (SameTextFold((*it)->Name, parts.back())) {
      node->Children.erase(it);
      return true;
    }
  }
  return false;
}

std::unique_ptr<IFolderListing> TFakePlatform::ListFolder(std::u16string_view folder) {
  TNode* node = Find(folder);
  if (!node || !node->Folder || node->Denied) return nullptr;
  std::vector<std::pair<TDirEntry, int64_t>> entries;
  // Each child keeps its own name; a link shows its target's attributes plus faDirectory, or only
  // faDirectory when the target is missing, and folders always report size 0.
  for (auto& c : node->Children) {
    TNode* shown = c->LinkTarget.empty() ? c.get() : Find(c->LinkTarget);
    uint32_t attr = shown ? shown->Attributes : faDirectory;
    if (!c->LinkTarget.empty()) attr |= faDirectory;
    int64_t size = (shown && !shown->Folder) ? int64_t(shown->Contents.size()) : 0;
    entries.push_back({TDirEntry{c->Name, attr}, size});
  }
  // The id is that of the resolved folder, so a link and its target list with the same id.
  return std::make_unique<TFakeListing>(TFolderId{1, node->Id}, std::move(entries));
}

// Find resolves links, so denying a path through a link marks its target; a missing path is
// ignored.
void TFakePlatform::Deny(std::u16string_view path) {
  if (TNode* node = Find(path)) node->Denied = true;
}

std::optional<TFileStatus> TFakePlatform::Status(std::u16string_view path) {
  TNode* node = Find(path);
  if (!node) return std::nullopt;
  // Denied does not hide a node from Status.
  return TFileStatus{node->Attributes, node->Folder ? 0 : int64_t(node->Contents.size())};
}

std::unique_ptr<IReadStream> TFakePlatform::OpenRead(std::u16string_view path) {
  TNode* node = Find(path);
  if (!node)
    throw EKolvaneError(u"Cannot open file \"" + std::u16string(path) + u"\": no such file");
  if (node->Folder)
    throw EKolvaneError(u"Cannot open file \"" + std::u16string(path) + u"\": is a folder");
  // Checked after the folder test, so a denied folder reports "is a folder".
  if (node->Denied)
    throw EKolvaneError(u"Cannot open file \"" + std::u16string(path) + u"\": permission denied");
  return std::make_unique<TMemoryReadStream>(node->Contents);
}

// With `create` each missing subkey is added; otherwise the first missing one gives nullptr. A "/"
// in a key name splits it into two levels.
TFakePlatform::TKeyNode* TFakePlatform::FindKey(TRegistryRoot root, std::u16string_view key,
                                                bool create) {
  TKeyNode* node = FKeys[static_cast<int>(root)].get();
  for (std::u16string_view c : Components(key)) {
    TKeyNode* child = node->Child(c);
    if (!child) {
      if (!create) return nullptr;
      auto made = std::make_unique<TKeyNode>();
      made->Name = std::u16string(c);
      child = made.get();
      node->SubKeys.push_back(std::move(made));
    }
    node = child;
  }
  return node;
}

void TFakePlatform::AddKey(TRegistryRoot root, std::u16string_view key) {
  FindKey(root, key, true);
}

void TFakePlatform::SetValue(TRegistryRoot root, std::u16string_view key, std::u16string_view name,
                             TRegistryValue value) {
  TKeyNode* node = FindKey(root, key, true);
  // An existing value is replaced in place, keeping its position in ValueNames; a new name goes to
  // the end.
  for (auto& [n, v] : node->Values) {
    if (SameTextFold(n, name)) {
      v = std::move(value);
      return;
    }
  }
  node->Values.emplace_back(std::u16string(name), std::move(value));
}

std::unique_ptr<IRegistryKey> TFakePlatform::OpenKey(TRegistryRoot root, std::u16string_view path) {
  TKeyNode* node = FindKey(root, path, false);
  if (!node) return nullptr;
  return std::make_unique<TFakeKey>(node);
}

void TFakePlatform::AddWindowsUser(std::u16string_view name, std::u16string_view sid,
                                   bool running) {
  std::u16string profile = u"C:\\Users\\";
  profile += name;
  AddFolder(profile);
  // Sids gains a pair on every call, even for a name already there; AccountSid answers with the
  // first.
  Facts.Sids.emplace_back(std::u16string(name), std::u16string(sid));
  std::u16string key = u"SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion\\ProfileList\\";
  key += sid;
  SetValue(TRegistryRoot::LocalMachine, key, u"ProfileImagePath",
           TRegistryValue::FromText(u"%SystemDrive%\\Users\\" + std::u16string(name), true));
  if (!running) return;
  // Only the running user reaches this point; a later running call overwrites these facts.
  Facts.AccountName = std::u16string(name);
  Facts.SpecialFolders[0] = profile + u"\\Desktop";
  Facts.SpecialFolders[26] = profile + u"\\AppData\\Roaming";
  Facts.SpecialFolders[28] = profile + u"\\AppData\\Local";
  SetEnv(u"SystemDrive", u"C:");
  SetEnv(u"USERPROFILE", profile);
  SetEnv(u"APPDATA", Facts.SpecialFolders[26]);
  SetEnv(u"LOCALAPPDATA", Facts.SpecialFolders[28]);
}

void TFakePlatform::SetEnv(std::u16string_view name, std::u16string_view value) {
  std::u16string entry = std::u16string(name) + u"=" + std::u16string(value);
  for (auto& e : EnvironmentEntries) {
    // The search starts at index 1, so a leading '=' belongs to the name: "=C:=C:\x" has the name
    // "=C:".
    size_t eq = e.find(u'=', 1);
    if (eq != std::u16string::npos && SameTextFold(std::u16string_view(e).substr(0, eq), name)) {
      e = entry;
      return;
    }
  }
  EnvironmentEntries.push_back(entry);
}

// The system name is ignored; an unknown account gives an empty string.
std::u16string TFakePlatform::AccountSid(std::u16string_view, std::u16string_view account) {
  for (auto& [name, sid] : Facts.Sids) {
    if (SameTextFold(name, account)) return sid;
  }
  return {};
}

std::u16string TFakePlatform::SpecialFolder(int id) {
  auto it = Facts.SpecialFolders.find(id);
  return it == Facts.SpecialFolders.end() ? std::u16string() : it->second;
}

std::optional<TAccountName> TFakePlatform::SessionUser(int32_t session) {
  if (!Facts.HasTerminalServices) return std::nullopt;
  auto it = Facts.SessionUsers.find(session);
  // An unknown session gives an empty account name, unlike the nullopt of a machine without
  // terminal services.
  return it == Facts.SessionUsers.end() ? TAccountName{} : it->second;
}

std::optional<TProcessAccount> TFakePlatform::ProcessAccount(std::u16string_view exeName,
                                                             int32_t session) {
  if (!SameTextFold(exeName, u"explorer.exe")) return std::nullopt;
  auto it = Facts.ExplorerAccounts.find(session);
  if (it == Facts.ExplorerAccounts.end()) return std::nullopt;
  return it->second;
}

std::optional<TFileVersionFacts> TFakePlatform::FileVersion(std::u16string_view path) {
  // Whole paths are compared as folded text, so "\" against "/" or a trailing separator makes them
  // differ.
  for (auto& [p, facts] : Facts.FileVersions) {
    if (SameTextFold(p, path)) return facts;
  }
  return std::nullopt;
}

}  // namespace kv
