#include "ui/win32/error_box.h"

#include "base/codepage.h"
#include "base/error.h"
#include "ui/win32/win_text.h"

namespace kv::win32 {

namespace {

TErrorBoxHook& Hook() {
  static TErrorBoxHook hook;
  return hook;
}

int g_busyDepth = 0;
HCURSOR g_cursorBefore = nullptr;

}  // namespace

void SetErrorBoxHook(TErrorBoxHook hook) { Hook() = std::move(hook); }

void ShowErrorBox(HWND owner, std::u16string_view caption, std::u16string_view text) {
  if (Hook()) {
    Hook()(owner, caption, text);
    return;
  }
  // The box waits for its OK with the normal cursor, whatever work it interrupts.
  HCURSOR busy = g_busyDepth > 0 ? SetCursor(LoadCursorW(nullptr, IDC_ARROW)) : nullptr;
  MessageBoxW(owner, W(text).c_str(), W(caption).c_str(), MB_OK | MB_ICONERROR);
  if (busy) SetCursor(busy);
}

std::u16string ErrorText(const std::exception& error) {
  if (const auto* own = dynamic_cast<const EKolvaneError*>(&error)) return own->Message();
  return Utf8ToUtf16(error.what());
}

bool ReportErrors(HWND owner, const std::function<void()>& action) {
  try {
    action();
    return true;
  } catch (const std::exception& error) {
    ShowErrorBox(owner, kApplicationTitle, ErrorText(error));
  } catch (...) {
    ShowErrorBox(owner, kApplicationTitle, u"Unknown error");
  }
  return false;
}

void PushBusyCursor() {
  HCURSOR before = SetCursor(LoadCursorW(nullptr, IDC_WAIT));
  if (g_busyDepth++ == 0) g_cursorBefore = before;
}

void PopBusyCursor() {
  if (g_busyDepth == 0) return;
  if (--g_busyDepth == 0) SetCursor(g_cursorBefore ? g_cursorBefore : LoadCursorW(nullptr, IDC_ARROW));
}

bool BusyCursorShown() { return g_busyDepth > 0; }

}  // namespace kv::win32
