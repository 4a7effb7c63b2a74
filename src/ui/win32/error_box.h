// Error boxes and the busy cursor of the Windows windows.
#pragma once

#include <windows.h>

#include <exception>
#include <functional>
#include <string>
#include <string_view>

namespace kv::win32 {

// The application title: the caption of the error box of the general error report.
inline constexpr std::u16string_view kApplicationTitle = u"Kolvane";

// A modal MessageBoxW with the error icon and an OK button, owned by `owner`.
void ShowErrorBox(HWND owner, std::u16string_view caption, std::u16string_view text);

// Where error boxes go instead of the screen while a test holds the hook: it hears the owner,
// caption and text of each box. None: the box shows.
using TErrorBoxHook = std::function<void(HWND owner, std::u16string_view caption,
                                         std::u16string_view text)>;
void SetErrorBoxHook(TErrorBoxHook hook);

// The message of any exception, as the error box shows it.
std::u16string ErrorText(const std::exception& error);

// Runs `action`; an error it raises shows in an error box titled with the application title,
// the program's general error report. Returns whether it ran without one.
bool ReportErrors(HWND owner, const std::function<void()>& action);

// The hourglass while long work runs on the window's thread. Push and pop nest; the last pop
// brings back the cursor the window had.
void PushBusyCursor();
void PopBusyCursor();
bool BusyCursorShown();

}  // namespace kv::win32
