// IMAP mailbox names in modified UTF-7: the names servers send and Thunderbird gives the files of
// an IMAP account's offline folders.
#include "formats/imap_name.h"

#include <gtest/gtest.h>

namespace kv {
namespace {

TEST(ImapMailboxName, DecodesTheServersNames) {
  EXPECT_EQ(DecodeImapMailboxName(u"&ANw-bersicht"), u"Übersicht");
  EXPECT_EQ(DecodeImapMailboxName(u"INBOX"), u"INBOX");
  EXPECT_EQ(DecodeImapMailboxName(u"R&-D"), u"R&D");
  // Japanese and a character beyond the BMP (a surrogate pair in one run).
  EXPECT_EQ(DecodeImapMailboxName(u"&ZeVnLIqe-"), u"日本語");
  EXPECT_EQ(DecodeImapMailboxName(u"&2D3eAA-"), u"\U0001F600");
  // The example of RFC 3501: a run, ASCII, another run.
  EXPECT_EQ(DecodeImapMailboxName(u"~peter/mail/&U,BTFw-/&ZeVnLIqe-"), u"~peter/mail/台北/日本語");
  EXPECT_EQ(DecodeImapMailboxName(u"Entw&APw-rfe"), u"Entwürfe");
  EXPECT_EQ(DecodeImapMailboxName(u""), u"");
}

TEST(ImapMailboxName, RefusesWhatIsNotModifiedUtf7) {
  for (const char16_t* bad : {
           u"&ANw",    // not closed
           u"&-&",     // a lone "&" at the end
           u"&AN/-",   // "/" is not in the alphabet (modified base64 has ",")
           u"&ANw=-",  // no padding in modified base64
           u"&AN-",    // twelve bits: no whole code unit, bits left
           u"&ANx-",   // leftover bits that are not zero
       }) {
    SCOPED_TRACE(std::string(bad, bad + std::char_traits<char16_t>::length(bad)));
    EXPECT_FALSE(DecodeImapMailboxName(bad));
  }
  // Shown as they stand: a name a person chose ("R&D") or a client wrote in Unicode.
  EXPECT_EQ(ImapMailboxDisplayName(u"R&D"), u"R&D");
  EXPECT_EQ(ImapMailboxDisplayName(u"Übersicht"), u"Übersicht");
  EXPECT_EQ(ImapMailboxDisplayName(u"&ANw-bersicht"), u"Übersicht");
}

}  // namespace
}  // namespace kv
