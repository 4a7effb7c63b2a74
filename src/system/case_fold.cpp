/*
 * Builds whole-string folding, equality, ordering, search and replace on the single-unit FoldCase,
 * comparing code unit by code unit, so folding never changes a length or a position.
 */
#include "system/case_fold.h"

#include <algorithm>

namespace kv {

std::u16string FoldCase(std::u16string_view text) {
  std::u16string out(text);
  for (char16_t& c : out) c = FoldCase(c);
  return out;
}

bool SameTextFold(std::u16string_view a, std::u16string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    // Equal raw units skip both fold calls.
    if (a[i] != b[i] && FoldCase(a[i]) != FoldCase(b[i])) return false;
  }
  return true;
}

bool NameBefore(std::u16string_view a, std::u16string_view b) {
  const size_t n = std::min(a.size(), b.size());
  for (size_t i = 0; i < n; ++i) {
    const char16_t x = FoldCase(a[i]), y = FoldCase(b[i]);
    if (x != y) return x < y;
  }
  if (a.size() != b.size()) return a.size() < b.size();
  // Names of one length that fold alike are ordered by their raw units, so "A" comes before "a"
  // (0x41 < 0x61).
  return a < b;
}

size_t FindFold(std::u16string_view text, std::u16string_view needle, size_t from) {
  if (from > text.size()) return std::u16string_view::npos;
  // `from` is at most the size here, so the subtraction cannot wrap.
  if (needle.size() > text.size() - from) return std::u16string_view::npos;
  for (size_t i = from; i + needle.size() <= text.size(); ++i) {
    if (SameTextFold(text.substr(i, needle.size()), needle)) return i;
  }
  return std::u16string_view::npos;
}

std::u16string ReplaceFirstFold(std::u16string_view text, std::u16string_view from,
                                std::u16string_view to) {
  size_t pos = FindFold(text, from);
  // An empty `from` is found at 0, but the text is still returned as it is.
  if (pos == std::u16string_view::npos || from.empty()) return std::u16string(text);
  std::u16string out(text.substr(0, pos));
  out += to;
  out += text.substr(pos + from.size());
  return out;
}

}  // namespace kv
