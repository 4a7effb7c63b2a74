// Text at the edge of the Windows API: wchar_t is a UTF-16 code unit there, so the controller's
// std::u16string passes through unchanged.
#pragma once

#include <string>
#include <string_view>

namespace kv::win32 {

static_assert(sizeof(wchar_t) == sizeof(char16_t), "the Windows API speaks UTF-16");

inline std::wstring W(std::u16string_view text) { return {text.begin(), text.end()}; }
inline std::u16string U(std::wstring_view text) { return {text.begin(), text.end()}; }
inline std::u16string U(const wchar_t* text) { return text ? U(std::wstring_view(text)) : u""; }

}  // namespace kv::win32
