// PNG pictures of windows for the tests, encoded with the Windows Imaging Component.
#pragma once

#include <windows.h>

#include <string>

namespace kv::win32::test {

// Copies what the screen shows of `window` (its frame included) into a PNG file. Returns an
// empty text, or what failed.
std::wstring SaveWindowPng(HWND window, const std::wstring& path);

}  // namespace kv::win32::test
