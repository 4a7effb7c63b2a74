#include "formats/imap_name.h"

#include <cstdint>

namespace kv {

namespace {

// The value of a character of the modified base64 alphabet; -1 for any other character.
int Base64Value(char16_t c) {
  if (c >= u'A' && c <= u'Z') return c - u'A';
  if (c >= u'a' && c <= u'z') return c - u'a' + 26;
  if (c >= u'0' && c <= u'9') return c - u'0' + 52;
  if (c == u'+') return 62;
  if (c == u',') return 63;
  return -1;
}

}  // namespace

std::optional<std::u16string> DecodeImapMailboxName(std::u16string_view name) {
  std::u16string out;
  out.reserve(name.size());
  size_t i = 0;
  while (i < name.size()) {
    const char16_t c = name[i++];
    if (c != u'&') {
      out.push_back(c);
      continue;
    }
    if (i < name.size() && name[i] == u'-') {  // "&-" is "&" itself
      out.push_back(u'&');
      ++i;
      continue;
    }
    uint32_t bits = 0;
    int count = 0;  // bits held in `bits`
    bool closed = false;
    bool any = false;
    while (i < name.size()) {
      const char16_t d = name[i++];
      if (d == u'-') {
        closed = true;
        break;
      }
      const int v = Base64Value(d);
      if (v < 0) return std::nullopt;
      any = true;
      bits = (bits << 6) | uint32_t(v);
      count += 6;
      if (count >= 16) {
        count -= 16;
        out.push_back(char16_t((bits >> count) & 0xFFFF));
        bits &= (1u << count) - 1;
      }
    }
    // What is left over must be padding: fewer than six bits, all zero.
    if (!closed || !any || count >= 6 || bits != 0) return std::nullopt;
  }
  return out;
}

std::u16string ImapMailboxDisplayName(std::u16string_view name) {
  if (name.find(u'&') == std::u16string_view::npos) return std::u16string(name);
  std::optional<std::u16string> decoded = DecodeImapMailboxName(name);
  return decoded ? *decoded : std::u16string(name);
}

}  // namespace kv
