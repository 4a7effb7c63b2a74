#include "collectors/oe.h"

#include <algorithm>
#include <optional>

#include "collectors/store_root.h"
#include "storage/data_file_layout.h"
#include "system/context.h"
#include "system/file_search.h"
#include "system/path.h"
#include "system/user_facts.h"

namespace kv {

TOEFiles PlatformOEFiles(const TSystemContext& context) {
  IPlatform* platform = &context.Platform();
  TOEFiles files;
  files.Open = [platform](const std::u16string& path) { return platform->OpenRead(path); };
  files.Exists = [platform](const std::u16string& path) {
    std::optional<TFileStatus> status = platform->Status(path);
    return status && (status->Attributes & faDirectory) == 0;
  };
  return files;
}

TVix_OE::TVix_OE(const TSystemContext& context) : TVix_EMails(context) {
  SetClient(TEmailClient::ecOutlookExpress);
}

TVix_OE::~TVix_OE() = default;

void TVix_OE::GetMailboxFolders(std::u16string_view user, std::u16string_view store) {
  if (!LiveData()) return;
  const std::u16string name = UserOrCurrent(user);
  const char16_t sep = Context().Separator();
  ClearFolderSearch();
  std::u16string root(store);
  if (root.empty()) {
    // Without an application-data folder this is a lone separator before "Identities", a
    // folder that normally does not exist.
    root = GetUserSpecialFolder(Context(), name, sfLocalAppData) + u"Identities";
  }
  FStore = IncludeTrailingSeparator(root, sep);
  ListStoreFolder(FStore, ExtractFileName(ExcludeTrailingSeparator(FStore, sep), sep),
                  store.empty() ? u"" : u"store folder");
  if (!store.empty()) return;
  // Stores an identity was moved to, each listed where no listed store holds it already; a
  // folder file found both ways is listed once.
  for (const TOEIdentityStore& moved : FindIdentityStores(Context(), name)) {
    if (FindStoreRoot(StoreRoots(), moved.Folder, sep) >= 0) continue;
    ListStoreFolder(moved.Folder, ExtractFileName(ExcludeTrailingSeparator(moved.Folder, sep), sep),
                    u"identity \"" + moved.Identity + u"\"");
  }
}

void TVix_OE::ListStoreFolder(const std::u16string& folder, std::u16string caption,
                              std::u16string description) {
  if (!IsExistingFolder(Context(), folder)) return;  // no store here
  AddStoreRoot(folder, std::move(caption), std::move(description));
  const TWalkRule folderFiles = [](const std::u16string&, std::vector<TWalkEntry>& entries) {
    for (TWalkEntry& e : entries) {
      e.List = MatchesMask(e.Name, u"*.?bx");
      e.Descend = e.IsFolder;
    }
  };
  WalkStore(folder, folderFiles);
}

std::vector<TOEIdentityStore> FindIdentityStores(const TSystemContext& context,
                                                 std::u16string_view user) {
  std::vector<TOEIdentityStore> stores;
  std::unique_ptr<IRegistryKey> identities = OpenUserKey(context, user, u"\\Identities");
  if (!identities) return stores;
  const char16_t sep = context.Separator();
  for (const std::u16string& id : identities->SubKeyNames()) {
    const std::u16string key = u"\\Identities\\" + id;
    std::unique_ptr<IRegistryKey> oe =
        OpenUserKey(context, user, key + u"\\Software\\Microsoft\\Outlook Express\\5.0");
    if (!oe) continue;
    const std::optional<TRegistryValue> root = oe->Value(u"Store Root");
    if (!root || !root->IsText() || Trim(root->Text).empty()) continue;
    TOEIdentityStore store;
    store.Folder = IncludeTrailingSeparator(ExpandUserFolder(context, user, Trim(root->Text)), sep);
    if (std::unique_ptr<IRegistryKey> identity = OpenUserKey(context, user, key))
      if (std::optional<TRegistryValue> n = identity->Value(u"Username"); n && n->IsText())
        store.Identity = n->Text;
    if (store.Identity.empty()) store.Identity = id;
    stores.push_back(std::move(store));
  }
  return stores;
}

void TVix_OE::ReadFolderMessages() {
  // The reader, and with it the open file, goes at the end of the read, also when it fails.
  struct TDropReader {
    std::unique_ptr<TOEReader>& Reader;
    ~TDropReader() { Reader.reset(); }
  } drop{FOE};
  // A folder read in part comes with its reader: its records are added like those of a whole
  // folder, and then the read fails with the reason, so the scan keeps them and says why.
  std::shared_ptr<TOEReader> partial;
  std::u16string incomplete;
  try {
    FOE = CreateOEReader(PlatformOEFiles(Context()), FFolder);
  } catch (const EOEOtherDatabase&) {
    return;  // the folder list and the like: no messages by their kind, nothing failed
  } catch (const EOEIncompleteFolder& e) {
    partial = e.Reader();
    incomplete = e.Message();
  } catch (const EOEReaderException& e) {
    if (e.Message() == kOENoMessages) return;  // an empty folder
    throw;
  }
  const TOEReader& reader = partial ? *partial : *FOE;
  const std::u16string folderName = FolderNameFromPath(Context(), FFolder);
  const TRecordStore& messages = reader.Messages();
  std::u16string receiverEmail, receiverName;
  for (uint32_t i = 0; i < reader.MessageCount() && i < messages.size(); ++i) {
    TMessageView m = messages[i];
    if (m.Size == 0) continue;
    // Receiver lists are joined with commas, as the other clients' are.
    if (m.ReceiverEmail.find(u';') != std::u16string_view::npos) {
      receiverEmail = m.ReceiverEmail;
      std::replace(receiverEmail.begin(), receiverEmail.end(), u';', u',');
      m.ReceiverEmail = receiverEmail;
    }
    if (m.ReceiverName.find(u';') != std::u16string_view::npos) {
      receiverName = m.ReceiverName;
      std::replace(receiverName.begin(), receiverName.end(), u';', u',');
      m.ReceiverName = receiverName;
    }
    m._Folder = folderName;
    m._Client = EID();
    AddRecord(m);
  }
  SortByDate();
  if (partial) throw EOEReaderException(incomplete);
}

}  // namespace kv
