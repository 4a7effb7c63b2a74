// "Message details": every field of one record, a label and its text in a read-only box each,
// in a window of its own that the viewer owns.
#pragma once

#include <windows.h>

#include "core/message.h"
#include "ui/locale.h"

namespace kv::win32 {

// The first field's box has this id, the next ones follow it.
inline constexpr int kDetailsFirstField = 1000;

// Shows the window and returns it; Escape or "Close" closes it.
HWND ShowMessageDetailsWindow(HWND owner, const TMessageView& record, const TLocale& locale,
                              int dpi);

}  // namespace kv::win32
