#include "ui/win32/dpi.h"

namespace kv::win32 {

namespace {

int SystemDpi() {
  HDC screen = GetDC(nullptr);
  const int dpi = screen ? GetDeviceCaps(screen, LOGPIXELSY) : 96;
  if (screen) ReleaseDC(nullptr, screen);
  return dpi > 0 ? dpi : 96;
}

}  // namespace

int WindowDpi(HWND window) {
  // Windows 10 1607 and later; the program still starts on older systems.
  using TGetDpiForWindow = UINT(WINAPI*)(HWND);
  static const auto getDpi = reinterpret_cast<TGetDpiForWindow>(
      reinterpret_cast<void*>(GetProcAddress(GetModuleHandleW(L"user32.dll"), "GetDpiForWindow")));
  if (getDpi && window) {
    const UINT dpi = getDpi(window);
    if (dpi > 0) return int(dpi);
  }
  return SystemDpi();
}

HFONT CreateUiFont(int dpi) {
  NONCLIENTMETRICSW metrics{};
  metrics.cbSize = sizeof metrics;
  LOGFONTW font{};
  if (SystemParametersInfoW(SPI_GETNONCLIENTMETRICS, sizeof metrics, &metrics, 0)) {
    font = metrics.lfMessageFont;
    font.lfHeight = MulDiv(font.lfHeight, dpi, SystemDpi());
  } else {
    font.lfHeight = -MulDiv(9, dpi, 72);
    lstrcpyW(font.lfFaceName, L"Segoe UI");
  }
  return CreateFontIndirectW(&font);
}

}  // namespace kv::win32
