// The Mozilla Thunderbird collector: finds a user's profiles and their accounts
// (thunderbird_store.h), lists the mail folders of each (thunderbird_folders.h), and reads a
// selected folder into one record per message: an mbox file (mbox_splitter.h) or a maildir
// folder (maildir_reader.h).
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "collectors/mbox_splitter.h"
#include "core/emails.h"
#include "formats/header.h"

namespace kv {

struct TThunderbirdProfile;

class TVix_Thunderbird : public TVix_EMails {
 public:
  explicit TVix_Thunderbird(const TSystemContext& context);

  // Live mode only. Without `store`: every profile of the user's profiles.ini that has
  // preferences, the one Thunderbird starts first; of each, the folders below its mail folder
  // ("mail.root.none", as Thunderbird's Local Folders have always been found), then those of
  // each other account whose folder its preferences name (POP3, IMAP, RSS; news left out).
  // `store` may name a Thunderbird folder (with profiles.ini), a profile folder (with prefs.js)
  // or a mail folder, whose folders alone are then listed. Store is the first mail folder.
  // Each account is a store root; an unreadable profiles.ini or prefs.js a store problem.
  void GetMailboxFolders(std::u16string_view user, std::u16string_view store) override;

  // Live mode: IMAP folder names decoded from their modified UTF-7 file names ("&ANw-bersicht"
  // shows as "Übersicht"); mailbox files have no extension, so a dot in a name is kept.
  std::u16string SegmentName(std::u16string_view folder,
                             std::u16string_view segment) const override;

 protected:
  // Reads the folder: an mbox file from start to end, or a maildir folder's messages, then
  // sorts them by date. A listed directory holds no messages; neither does an IMAP folder
  // without its offline file. Throws when a file cannot be opened or read; the records added
  // before the failure stay.
  void ReadFolderMessages() override;

 private:
  void ListProfile(const TThunderbirdProfile& profile, bool first, bool several);
  void ListMailFolder(std::u16string_view folder, std::u16string caption,
                      std::u16string description);
  bool IsImapFolder(std::u16string_view folder) const;

  std::vector<TStoreRoot> FImapRoots;  // the folders of the IMAP accounts
};

// The record of one message cut out of an mbox file: header facts, Size, folder name and client.
void MboxMessageRecord(const TMboxMessage& message, std::u16string_view folderName,
                       TEmailClient client, TEMLHeader& header, TMessageInfo& record);

}  // namespace kv
