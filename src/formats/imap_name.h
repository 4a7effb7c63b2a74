// IMAP mailbox names in modified UTF-7, the form servers send and Thunderbird uses for the files
// of an IMAP account's offline folders: printable ASCII stands for itself, "&-" for "&", and
// "&...-" holds UTF-16 text in base64 with "," in place of "/" ("&ANw-bersicht" is "Übersicht").
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace kv {

// The name decoded; nullopt when `name` is not valid modified UTF-7 (a "&" run that is not
// closed, holds other characters than the alphabet's, or leaves bits of a half code unit).
std::optional<std::u16string> DecodeImapMailboxName(std::u16string_view name);

// The name as a person reads it: decoded where it is valid modified UTF-7, else as it stands
// (a file named by hand, or by a client that wrote the name in Unicode).
std::u16string ImapMailboxDisplayName(std::u16string_view name);

}  // namespace kv
