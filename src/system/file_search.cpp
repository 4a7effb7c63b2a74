/*
 * Finds files by wildcard over IPlatform listings. TWalk walks depth first: it reads a folder's
 * listing once, matches the entries or hands them to a TWalkRule, closes the listing, then appends
 * matches and walks subfolders. TPathSet tracks the list's paths without regard to case so unique
 * walks skip duplicates, and the ids of the folders being walked stop loops through links.
 */
#include "system/file_search.h"

#include <vector>

#include "system/case_fold.h"
#include "system/context.h"
#include "system/path.h"

namespace kv {
namespace {

// Matches `name` against an already folded mask. Greedy with one backtrack point per "*": a later
// "*" supersedes an earlier one, so the match is linear in practice and never exponential.
bool MatchFolded(std::u16string_view name, std::u16string_view mask) {
  size_t n = 0, m = 0;
  size_t starMask = std::u16string_view::npos, starName = 0;
  while (n < name.size()) {
    // The mask is already folded, so its '*' and '?' are tested as they are and only name units
    // are folded.
    if (m < mask.size() && mask[m] == u'*') {
      starMask = m++;
      starName = n;
    } else if (m < mask.size() && (mask[m] == u'?' || mask[m] == FoldCase(name[n]))) {
      ++m;
      ++n;
    } else if (starMask != std::u16string_view::npos) {
      // The last '*' takes one more name unit: "ABCB" against "*B" fails B at A, matches B, fails
      // at C, then matches the final B.
      m = starMask + 1;
      n = ++starName;
    } else {
      return false;
    }
  }
  while (m < mask.size() && mask[m] == u'*') ++m;
  return m == mask.size();
}

// A dotless name is matched as if it ended in '.': "A*." matches "ABC" (as "ABC.") but not
// "ABC.TXT".
bool MatchesWithDotRule(std::u16string_view name, std::u16string_view foldedMask) {
  if (name.find(u'.') != std::u16string_view::npos) return MatchFolded(name, foldedMask);
  std::u16string dotted(name);
  dotted += u'.';
  return MatchFolded(dotted, foldedMask);
}

struct TFoundEntry {
  std::u16string Name;
  bool IsFolder = false;
  bool Matched = false;
  int64_t Size = 0;
};

// 64-bit FNV-1a over folded code units; a path's hash continues from its folder's.
constexpr uint64_t kHashSeed = 0xcbf29ce484222325ull;
// Continuing from h means hashing a folder that ends in its separator and then a name gives the
// hash of the joined path.
uint64_t HashFolded(uint64_t h, std::u16string_view text) {
  for (char16_t c : text) {
    h = (h ^ FoldCase(c)) * 0x100000001b3ull;
  }
  return h;
}

// The paths a list holds, compared without regard to case: an open-addressing table of path
// hashes pointing into the list, so checking a path costs no folded copy of it.
class TPathSet {
 public:
  // Holds a reference to the list and indexes into it; paths appended later are known only once
  // Insert is called for them.
  explicit TPathSet(const TStringList& list) : FList(list) {
    for (uint32_t i = 0; i < list.size(); ++i) Insert(HashFolded(kHashSeed, list[i]), i);
  }
  bool Contains(uint64_t hash, std::u16string_view path) const {
    // No slots means an empty list with nothing inserted, so there is nothing to probe.
    if (FSlots.empty()) return false;
    // Linear probing ends at the first empty slot; Insert keeps at most half the slots filled, so
    // one always exists.
    for (size_t i = hash & FMask;; i = (i + 1) & FMask) {
      const TSlot& s = FSlots[i];
      if (s.Index == kEmpty) return false;
      if (s.Hash == hash && SameTextFold(FList[s.Index], path)) return true;
    }
  }
  void Insert(uint64_t hash, uint32_t index) {
    // Sizes go 1024, then double, so FMask is size minus 1. The 513th path in 1024 slots gives
    // (512+1)*2 = 1026 > 1024, so it grows to 2048.
    if ((FCount + 1) * 2 > FSlots.size()) Grow();
    for (size_t i = hash & FMask;; i = (i + 1) & FMask) {
      if (FSlots[i].Index == kEmpty) {
        FSlots[i] = {hash, index};
        ++FCount;
        return;
      }
    }
  }

 private:
  static constexpr uint32_t kEmpty = 0xFFFFFFFF;
  struct TSlot {
    uint64_t Hash = 0;
    uint32_t Index = kEmpty;
  };
  void Grow() {
    std::vector<TSlot> old = std::move(FSlots);
    FSlots.assign(old.empty() ? 1024 : old.size() * 2, TSlot{});
    FMask = FSlots.size() - 1;
    FCount = 0;
    for (const TSlot& s : old) {
      if (s.Index != kEmpty) Insert(s.Hash, s.Index);
    }
  }
  const TStringList& FList;
  std::vector<TSlot> FSlots;
  size_t FMask = 0;
  size_t FCount = 0;
};

class TWalk {
 public:
  TWalk(IPlatform& platform, std::u16string_view mask, uint32_t attrMask, TStringList* list,
        bool recursive, bool wantSizes)
      : FPlatform(platform),
        FSep(platform.PathSeparator()),
        FMask(FoldCase(mask)),
        FAttrMask(attrMask),
        FList(list),
        FRecursive(recursive),
        FWantSizes(wantSizes) {
    // Built from the list as it stands, so unique also skips paths listed before the call.
    if (FList) FSeen = std::make_unique<TPathSet>(*FList);
  }
  // A walk whose rule decides what is listed and descended.
  TWalk(IPlatform& platform, const TWalkRule& rule, TStringList& list)
      : TWalk(platform, u"", 0, &list, true, false) {
    FRule = &rule;
  }

  const TStringList& Unlisted() const { return FUnlisted; }
  bool StartUnlisted() const { return FStartUnlisted; }

  // `folder` ends in the separator.
  int64_t Walk(const std::u16string& folder, bool unique) {
    std::vector<TFoundEntry> entries;
    {
      std::unique_ptr<IFolderListing> listing = FPlatform.ListFolder(folder);
      if (!listing) {
        // An unlistable start folder is reported by StartUnlisted; a deeper one is kept with its
        // trailing separator.
        if (FRule && FAncestors.empty()) FStartUnlisted = true;
        if (FRule && !FAncestors.empty()) FUnlisted.push_back(folder);
        return 0;
      }
      TFolderId id = listing->Id();
      // Unknown ids are never compared, so loops are caught only where the platform gives ids.
      if (id.Known()) {
        for (const TFolderId& a : FAncestors) {
          if (a == id) return 0;  // a link back to a folder being walked
        }
      }
      FAncestors.push_back(id);
      // First pass with the folder open: names, the match and the sizes of matches. The listing
      // is closed before descending, so the walk holds one open folder at a time.
      TDirEntry e;
      if (FRule) {
        std::vector<TWalkEntry> all;
        while (listing->Next(e)) {
          if (e.Name == u"." || e.Name == u"..") continue;
          const bool isFolder = (e.Attributes & faDirectory) != 0;
          all.push_back({std::move(e.Name), isFolder, false, false});
        }
        (*FRule)(folder, all);
        // IsFolder of a found entry stands for "walk into it" from here on.
        for (TWalkEntry& w : all) {
          // Entries neither listed nor walked into are dropped; Descend on a file is ignored.
          if (!w.List && !(w.Descend && w.IsFolder)) continue;
          entries.push_back({std::move(w.Name), w.IsFolder && w.Descend, w.List, 0});
        }
      }
      // Runs only without a rule.
      while (!FRule && listing->Next(e)) {
        if (e.Name == u"." || e.Name == u"..") continue;
        TFoundEntry f;
        f.IsFolder = (e.Attributes & faDirectory) != 0;
        // An entry must share a bit with the attribute mask, so attrMask 0 matches nothing.
        f.Matched = (e.Attributes & FAttrMask) != 0 && MatchesWithDotRule(e.Name, FMask);
        // Size refers to the entry Next returned last, so it is read before the next call.
        if (f.Matched && !f.IsFolder && FWantSizes) f.Size = listing->Size();
        if (!f.Matched && !(FRecursive && f.IsFolder)) continue;  // nothing more to do with it
        f.Name = std::move(e.Name);
        entries.push_back(std::move(f));
      }
    }
    // Each path's hash continues from this one and equals TPathSet's hash of the same list entry.
    const uint64_t folderHash = FList ? HashFolded(kHashSeed, folder) : 0;
    int64_t total = 0;
    for (TFoundEntry& f : entries) {
      if (f.Matched) {
        total += f.Size;
        if (FList) {
          std::u16string path;
          path.reserve(folder.size() + f.Name.size());
          path += folder;
          path += f.Name;
          uint64_t hash = HashFolded(folderHash, f.Name);
          bool fresh = !FSeen->Contains(hash, path);
          // Without unique a duplicate is still appended, but the set keeps only the first copy's
          // index.
          if (fresh || !unique) {
            FList->push_back(std::move(path));
            if (fresh) FSeen->Insert(hash, uint32_t(FList->size() - 1));
          }
        }
      }
      // A matched folder is listed before anything inside it.
      if (FRecursive && f.IsFolder) {  // with a rule: a folder it walks into
        std::u16string sub;
        sub.reserve(folder.size() + f.Name.size() + 1);
        sub += folder;
        sub += f.Name;
        sub += FSep;
        total += Walk(sub, true);
      }
    }
    FAncestors.pop_back();
    return total;
  }

 private:
  IPlatform& FPlatform;
  char16_t FSep;
  std::u16string FMask;
  uint32_t FAttrMask;
  TStringList* FList;
  bool FRecursive;
  bool FWantSizes;
  std::unique_ptr<TPathSet> FSeen;
  std::vector<TFolderId> FAncestors;
  const TWalkRule* FRule = nullptr;
  TStringList FUnlisted;
  bool FStartUnlisted = false;
};

}  // namespace

bool MatchesMask(std::u16string_view name, std::u16string_view mask) {
  return MatchFolded(name, FoldCase(mask));
}

int64_t FindFiles(const TSystemContext& context, std::u16string_view folder,
                  std::u16string_view mask, uint32_t attrMask, TStringList* list, bool recursive,
                  bool unique) {
  IPlatform& platform = context.Platform();
  TWalk walk(platform, mask, attrMask, list, recursive, true);
  return walk.Walk(IncludeTrailingSeparator(folder, platform.PathSeparator()), unique);
}

void FindFilePaths(const TSystemContext& context, std::u16string_view folder,
                   std::u16string_view mask, uint32_t attrMask, TStringList& list, bool recursive,
                   bool unique) {
  IPlatform& platform = context.Platform();
  TWalk walk(platform, mask, attrMask, &list, recursive, false);
  walk.Walk(IncludeTrailingSeparator(folder, platform.PathSeparator()), unique);
}

TWalkResult WalkFolders(const TSystemContext& context, std::u16string_view folder,
                        const TWalkRule& rule, TStringList& list) {
  IPlatform& platform = context.Platform();
  const std::u16string start = IncludeTrailingSeparator(folder, platform.PathSeparator());
  TWalk walk(platform, rule, list);
  walk.Walk(start, true);
  // Succeeds when the start folder could be listed, with the folders below that could not.
  return {!walk.StartUnlisted(), walk.Unlisted()};
}

std::u16string FolderNameFromPath(std::u16string_view path, char16_t sep) {
  std::u16string name = ExtractFileName(path, sep);
  // Otherwise the text from the last dot of the name on goes, so "b.c.d" gives "b.c" and
  // ".profile" an empty name.
  if (path == u"." || path == u"..") return std::u16string(path);
  size_t dot = name.rfind(u'.');
  if (dot != std::u16string::npos) name.erase(dot);
  return name;
}

std::u16string FolderNameFromPath(const TSystemContext& context, std::u16string_view path) {
  return FolderNameFromPath(path, context.Separator());
}

bool IsExistingFile(const TSystemContext& context, std::u16string_view path) {
  const std::optional<TFileStatus> s = context.Platform().Status(path);
  return s && !(s->Attributes & faDirectory);
}

bool IsExistingFolder(const TSystemContext& context, std::u16string_view path) {
  const std::u16string folder = ExcludeTrailingSeparator(path, context.Separator());
  // A path that is empty once its trailing separator is removed is never a folder.
  if (folder.empty()) return false;
  const std::optional<TFileStatus> s = context.Platform().Status(folder);
  return s && (s->Attributes & faDirectory);
}

int64_t GetFileSizeByName(const TSystemContext& context, std::u16string_view path) {
  IPlatform& platform = context.Platform();
  const char16_t sep = platform.PathSeparator();
  std::u16string name = ExtractFileName(path, sep);
  // With a wildcard, the folder part is listed and the first entry matching under the dot rule,
  // folders included, gives the size; no folder part, an unlistable folder or no match give -1.
  if (name.find_first_of(u"*?") == std::u16string::npos) {
    std::optional<TFileStatus> status = platform.Status(path);
    return status ? status->Size : -1;
  }
  std::u16string folder(path.substr(0, path.size() - name.size()));
  if (folder.empty()) return -1;
  std::unique_ptr<IFolderListing> listing = platform.ListFolder(folder);
  if (!listing) return -1;
  std::u16string folded = FoldCase(name);
  TDirEntry e;
  while (listing->Next(e)) {
    if (MatchesWithDotRule(e.Name, folded)) return listing->Size();
  }
  return -1;
}

}  // namespace kv
