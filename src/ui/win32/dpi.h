// Pixels at the monitor's dots per inch: the layout is given at 96 and scaled.
#pragma once

#include <windows.h>

namespace kv::win32 {

// The DPI of the monitor the window is on (GetDpiForWindow where the system has it, else the
// screen's), 96 when it cannot be told.
int WindowDpi(HWND window);
inline int Scaled(int pixels96, int dpi) { return MulDiv(pixels96, dpi, 96); }

// The system's message font at `dpi`, as the controls of a window on that monitor use it. The
// caller owns the font.
HFONT CreateUiFont(int dpi);

}  // namespace kv::win32
