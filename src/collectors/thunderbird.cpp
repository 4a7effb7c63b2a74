#include "collectors/thunderbird.h"

#include <algorithm>
#include <limits>
#include <memory>
#include <optional>

#include "base/error.h"
#include "collectors/maildir_reader.h"
#include "collectors/mbox_reader.h"
#include "collectors/thunderbird_folders.h"
#include "collectors/thunderbird_store.h"
#include "formats/address.h"
#include "formats/imap_name.h"
#include "formats/maildate.h"
#include "storage/data_file_layout.h"
#include "system/context.h"
#include "system/file_search.h"
#include "system/path.h"

namespace kv {

TVix_Thunderbird::TVix_Thunderbird(const TSystemContext& context) : TVix_EMails(context) {
  SetClient(TEmailClient::ecThunderbird);
}

void TVix_Thunderbird::GetMailboxFolders(std::u16string_view user, std::u16string_view store) {
  if (!LiveData()) return;
  const char16_t sep = Context().Separator();
  ClearFolderSearch();
  FImapRoots.clear();
  std::u16string thunderbirdFolder;
  if (!store.empty()) {
    // A folder a person named: Thunderbird's own folder, a profile, or a mail folder.
    const std::u16string given = IncludeTrailingSeparator(store, sep);
    FStore = given;
    if (IsExistingFile(Context(), given + u"profiles.ini")) {
      thunderbirdFolder = given;
    } else if (IsExistingFile(Context(), given + u"prefs.js") ||
               IsExistingFile(Context(), given + u"prefs.js.init")) {
      TThunderbirdProfile profile;
      profile.Folder = given;
      profile.Name = ExtractFileName(ExcludeTrailingSeparator(given, sep), sep);
      for (const char16_t* name : {u"prefs.js.init", u"prefs.js"})
        if (IsExistingFile(Context(), given + name)) profile.PrefsFiles.push_back(given + name);
      ListProfile(profile, true, false);
      return;
    } else {
      ListMailFolder(given, FolderNameFromPath(Context(), ExcludeTrailingSeparator(given, sep)),
                     u"mail folder");
      return;
    }
  } else {
    thunderbirdFolder = FindThunderbirdFolder(Context(), user);
    if (thunderbirdFolder.empty()) return;
  }
  std::optional<TStoreProblem> problem;
  const std::vector<TThunderbirdProfile> profiles =
      FindThunderbirdProfiles(Context(), thunderbirdFolder, problem);
  if (problem) AddStoreProblem(problem->Store, problem->Reason);
  for (size_t i = 0; i < profiles.size(); ++i)
    ListProfile(profiles[i], i == 0, profiles.size() > 1);
}

void TVix_Thunderbird::ListMailFolder(std::u16string_view folder, std::u16string caption,
                                      std::u16string description) {
  AddStoreRoot(std::u16string(folder), std::move(caption), std::move(description));
  WalkStore(std::u16string(folder), ThunderbirdFolderRule(Context(), false));
}

void TVix_Thunderbird::ListProfile(const TThunderbirdProfile& profile, bool first, bool several) {
  const char16_t sep = Context().Separator();
  std::vector<TStoreProblem> problems;
  const std::vector<TPrefsJS> prefs = LoadProfilePrefs(Context(), profile, problems);
  for (TStoreProblem& p : problems) AddStoreProblem(std::move(p.Store), std::move(p.Reason));
  // The folders of a second profile show apart from the first one's of the same names.
  const std::u16string suffix = several && !first ? u" (" + profile.Name + u")" : u"";
  const std::u16string profileText = u"profile \"" + profile.Name + u"\"";

  std::u16string mail;
  const bool found = FindMailFolder(Context(), prefs, profile.Folder, mail);
  const std::vector<TThunderbirdAccount> accounts =
      FindThunderbirdAccounts(Context(), prefs, profile.Folder);
  if (first) {
    FStore = mail;  // the last folder tried, also when it did not exist
    if (!found)
      for (const TThunderbirdAccount& a : accounts)
        if (!a.Directory.empty()) {
          FStore = a.Directory;
          break;
        }
  }

  // The mail folder as it has always been listed, first; then each account not below it.
  const size_t firstRoot = StoreRoots().size();
  const size_t firstFolder = FFolders.size();
  std::vector<TStoreRoot> walked;
  auto walk = [&](const std::u16string& folder, bool imap) {
    walked.push_back({folder, {}, {}});
    WalkStore(folder, ThunderbirdFolderRule(Context(), imap));
  };
  if (found) walk(mail, false);
  for (const TThunderbirdAccount& a : accounts) {
    if (a.Directory.empty()) continue;  // no folder of its own: no mail kept here
    const bool imap = SameTextAscii(a.Type, u"imap");
    AddStoreRoot(a.Directory, a.Name + suffix, profileText + u", account \"" + a.Name + u"\"");
    if (imap) FImapRoots.push_back({a.Directory, {}, {}});
    if (FindStoreRoot(walked, a.Directory, sep) < 0) walk(a.Directory, imap);
  }
  // The mail folder is a root of its own where it holds folders of no account.
  if (found) {
    const std::vector<TStoreRoot> accountRoots(StoreRoots().begin() + ptrdiff_t(firstRoot),
                                               StoreRoots().end());
    bool outside = accountRoots.empty();
    for (size_t i = firstFolder; i < FFolders.size() && !outside; ++i)
      outside = FindStoreRoot(accountRoots, FFolders[i], sep) < 0;
    if (outside) {
      AddStoreRoot(mail,
                   FolderNameFromPath(Context(), ExcludeTrailingSeparator(mail, sep)) + suffix,
                   profileText);
      // Read before the accounts below it: its place is first among the profile's roots.
      std::rotate(FRoots.begin() + ptrdiff_t(firstRoot), FRoots.end() - 1, FRoots.end());
    }
  }
}

bool TVix_Thunderbird::IsImapFolder(std::u16string_view folder) const {
  return FindStoreRoot(FImapRoots, folder, Context().Separator()) >= 0;
}

std::u16string TVix_Thunderbird::SegmentName(std::u16string_view folder,
                                             std::u16string_view segment) const {
  if (!LiveData()) return TVix_EMails::SegmentName(folder, segment);
  const std::u16string name = ExtractFileName(segment, Context().Separator());
  return IsImapFolder(folder) ? ImapMailboxDisplayName(name) : name;
}

void MboxMessageRecord(const TMboxMessage& message, std::u16string_view folderName,
                       TEmailClient client, TEMLHeader& header, TMessageInfo& record) {
  // Every field is set anew; the texts keep their storage, so a record reused message after
  // message costs no allocation of its own.
  record.Address = 0;
  record.Index = 0;
  record.Flags = 0;
  record.DataOffset = 0;
  record.Server.clear();
  record.Account.clear();
  record._Marked = false;
  record._Checked = false;
  header.Timestamp = 0;  // the parser writes it only when the header has a date
  ReadEMLHeader(message.Header, header, THeaderScope::hsRecord);
  record.Size = message.Size > std::numeric_limits<uint32_t>::max()
                    ? std::numeric_limits<uint32_t>::max()
                    : static_cast<uint32_t>(message.Size);
  SplitAddress(header.From, record.SenderName, record.SenderEmail);
  record.ID = header.MessageId;
  record.Priority = header.Priority;
  record.Subject = header.Subject;
  record.Received = header.Date;
  record.ReceivedDate = header.Timestamp;
  SplitAddress(header.SendTo, record.ReceiverName, record.ReceiverEmail);
  for (std::u16string* text : {&record.ReceiverName, &record.ReceiverEmail})
    for (char16_t& c : *text)
      if (c == u';') c = u',';
  record._Folder.assign(folderName);
  record._Client = client;
  if (header.Attachments) record.Flags |= kFlagAttachment;
  if (header.Read) record.Flags |= kFlagRead;
}

void TVix_Thunderbird::ReadFolderMessages() {
  if (!LiveData()) return;
  IPlatform& platform = Context().Platform();
  const std::optional<TFileStatus> status = platform.Status(FFolder);
  // An IMAP folder kept on the server only: its summary lists it, it has no offline copy.
  if (!status && IsImapFolder(FFolder)) return;
  const std::u16string folderName = FolderName(FFolder);
  TRecordStore records;
  try {
    if (status && (status->Attributes & faDirectory)) {
      // A listed folder (such as "Local Folders") holds no messages of its own; a maildir
      // folder holds one file per message.
      if (!IsMaildirFolder(Context(), FFolder)) return;
      ReadMaildirRecords(Context(), FFolder, folderName, FEID, records);
    } else {
      ReadMboxRecords([&] { return platform.OpenRead(FFolder); }, folderName, FEID, records);
    }
  } catch (...) {
    AddRecords(std::move(records));  // what was read before the failure stays
    throw;
  }
  AddRecords(std::move(records));
  SortByDate();
}

}  // namespace kv
