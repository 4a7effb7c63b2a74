#include "ui/win32/frame_window.h"

#include <algorithm>

#include "system/platform.h"
#include "ui/frame_commands.h"
#include "ui/viewer.h"
#include "ui/win32/dpi.h"
#include "ui/win32/error_box.h"
#include "ui/win32/images.h"
#include "ui/win32/viewer_window.h"
#include "ui/win32/win_text.h"

namespace kv::win32 {

namespace {

constexpr const wchar_t* kClassName = L"Twnd_zof_Main";
constexpr const wchar_t* kCaption = L"Quorl Kolvane";
constexpr std::u16string_view kErrorCaption = u"Error";
// WM_DPICHANGED (Windows 8.1), which the headers for older systems leave out.
constexpr UINT kDpiChanged = 0x02E0;

void RegisterClassOnce(WNDPROC proc) {
  static const bool registered = [proc] {
    WNDCLASSEXW c{};
    c.cbSize = sizeof c;
    c.lpfnWndProc = proc;
    c.hInstance = GetModuleHandleW(nullptr);
    c.hCursor = LoadCursorW(nullptr, IDC_ARROW);
    c.hbrBackground = GetSysColorBrush(COLOR_APPWORKSPACE);
    c.hIcon = LoadProgramIcon(GetSystemMetrics(SM_CXICON));
    c.hIconSm = LoadProgramIcon(GetSystemMetrics(SM_CXSMICON));
    c.lpszClassName = kClassName;
    return RegisterClassExW(&c) != 0;
  }();
  (void)registered;
}

}  // namespace

TMdiFrame::TMdiFrame(const TSystemContext& context, TLocale locale)
    : FContext(context), FLocale(std::move(locale)) {}

TMdiFrame::~TMdiFrame() {
  if (FWindow) DestroyWindow(FWindow);
  if (FIcon) DestroyIcon(FIcon);
  if (FSmallIcon) DestroyIcon(FSmallIcon);
}

void TMdiFrame::Create(int show, int width, int height) {
  RegisterClassOnce(WindowProc);
  const DWORD style = WS_OVERLAPPEDWINDOW | WS_CLIPCHILDREN;
  const int dpi = WindowDpi(nullptr);
  RECT frame = {0, 0, Scaled(width, dpi), Scaled(height, dpi)};
  AdjustWindowRectEx(&frame, style, FALSE, 0);
  const int cx = frame.right - frame.left, cy = frame.bottom - frame.top;
  RECT work{};
  SystemParametersInfoW(SPI_GETWORKAREA, 0, &work, 0);
  const int x = work.left + (work.right - work.left - cx) / 2;
  const int y = work.top + (work.bottom - work.top - cy) / 2;
  FWindow = CreateWindowExW(0, kClassName, kCaption, style, x > 0 ? x : 0, y > 0 ? y : 0, cx, cy,
                            nullptr, nullptr, GetModuleHandleW(nullptr), this);
  FSmallIcon = LoadProgramIcon(Scaled(16, dpi));
  if (show != SW_HIDE) {
    ShowWindow(FWindow, show);
    UpdateWindow(FWindow);
  }
}

LRESULT CALLBACK TMdiFrame::WindowProc(HWND window, UINT message, WPARAM w, LPARAM l) {
  auto* self = reinterpret_cast<TMdiFrame*>(GetWindowLongPtrW(window, GWLP_USERDATA));
  if (message == WM_NCCREATE) {
    self = static_cast<TMdiFrame*>(reinterpret_cast<CREATESTRUCTW*>(l)->lpCreateParams);
    self->FWindow = window;
    SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(self));
  }
  if (!self) return DefWindowProcW(window, message, w, l);
  // Nothing may leave a window procedure by an exception.
  LRESULT result = 0;
  if (!ReportErrors(window, [&] { result = self->Handle(message, w, l); }))
    return DefFrameProcW(window, self->FClient, message, w, l);
  return result;
}

LRESULT TMdiFrame::Handle(UINT message, WPARAM w, LPARAM l) {
  switch (message) {
    case WM_CREATE: {
      CLIENTCREATESTRUCT client{};
      client.idFirstChild = 50000;
      FClient = CreateWindowExW(WS_EX_CLIENTEDGE, L"MDICLIENT", nullptr,
                                WS_CHILD | WS_CLIPCHILDREN | WS_VISIBLE,
                                0, 0, 0, 0, FWindow, nullptr, GetModuleHandleW(nullptr), &client);
      return 0;
    }
    case WM_CLOSE: {
      // The viewers go from the last to the first, then the frame.
      auto viewers = Viewers();
      for (auto it = viewers.rbegin(); it != viewers.rend(); ++it)
        SendMessageW(FClient, WM_MDIDESTROY, reinterpret_cast<WPARAM>((*it)->Window()), 0);
      DestroyWindow(FWindow);
      return 0;
    }
    case kDpiChanged: {
      // Moved to a monitor of another DPI: the size the system suggests; the viewers scale
      // their own layout as they hear of it.
      const auto* suggested = reinterpret_cast<const RECT*>(l);
      SetWindowPos(FWindow, nullptr, suggested->left, suggested->top,
                   suggested->right - suggested->left, suggested->bottom - suggested->top,
                   SWP_NOZORDER | SWP_NOACTIVATE);
      return 0;
    }
    case WM_DESTROY:
      if (FQuitOnClose) PostQuitMessage(0);
      break;
    case WM_NCDESTROY: {
      const LRESULT result = DefFrameProcW(FWindow, FClient, message, w, l);
      FWindow = nullptr;
      FClient = nullptr;
      return result;
    }
    default: break;
  }
  return DefFrameProcW(FWindow, FClient, message, w, l);
}

Tmdi_zof_Viewer* TMdiFrame::ShowChild(std::u16string_view caption) {
  Tmdi_zof_Viewer* viewer = Tmdi_zof_Viewer::Create(
      FClient, Tmdi_zof_Viewer::MakeController(FContext, FLocale), caption, FSmallIcon);
  // The frame's title names the maximised viewer: "Quorl Kolvane - [samples]". The frame's
  // default handling composes it as the title is set; a frame without a menu is not told
  // when a child opens maximised.
  SetWindowTextW(FWindow, kCaption);
  return viewer;
}

Tmdi_zof_Viewer* TMdiFrame::OpenLocal() {
  const TStartupFacts& facts = FContext.Facts();
  Tmdi_zof_Viewer* viewer =
      ShowChild(LocalViewerCaption(facts.MachineName, facts.CurrentUserName));
  if (!viewer) return nullptr;
  if (FLocalDataFile) {
    const std::u16string file = FLocalDataFile(facts);
    if (!file.empty()) viewer->Controller().SetDataFile(file);
  }
  if (!ReportErrors(FWindow, [viewer] { viewer->OpenLocal(); })) return viewer;
  // What the scan could not read is named, so no missed mail goes unnoticed.
  const std::u16string warnings = ScanWarningsText(viewer->Controller().LastScan());
  if (!warnings.empty()) ShowErrorBox(FWindow, kApplicationTitle, warnings);
  return viewer;
}

void TMdiFrame::OpenFiles(const std::vector<std::u16string>& paths) {
  for (const auto& path : paths) OpenFile(path);
}

Tmdi_zof_Viewer* TMdiFrame::OpenFile(const std::u16string& path) {
  // A folder exists: its open says why it is no history file.
  if (!FContext.Platform().Status(path)) {
    ShowErrorBox(FWindow, kErrorCaption, FileDoesNotExistText(path));
    return nullptr;
  }
  Tmdi_zof_Viewer* viewer = ShowChild(FileViewerCaption(path, false, FContext.Separator()));
  if (!viewer) return nullptr;
  try {
    viewer->OpenFile(path);
  } catch (const std::exception& error) {
    SendMessageW(FClient, WM_MDIDESTROY, reinterpret_cast<WPARAM>(viewer->Window()), 0);
    ShowErrorBox(FWindow, kErrorCaption, CannotOpenFileText(path, ErrorText(error)));
    return nullptr;
  }
  return viewer;
}

std::vector<Tmdi_zof_Viewer*> TMdiFrame::Viewers() const {
  std::vector<Tmdi_zof_Viewer*> viewers;
  if (!FClient) return viewers;
  // The MDI client lists its children from the most recently activated; the order of opening
  // is the order of their ids.
  for (HWND child = GetWindow(FClient, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT))
    if (Tmdi_zof_Viewer* viewer = Tmdi_zof_Viewer::FromWindow(child)) viewers.push_back(viewer);
  std::sort(viewers.begin(), viewers.end(), [](Tmdi_zof_Viewer* a, Tmdi_zof_Viewer* b) {
    return GetWindowLongPtrW(a->Window(), GWLP_ID) < GetWindowLongPtrW(b->Window(), GWLP_ID);
  });
  return viewers;
}

Tmdi_zof_Viewer* TMdiFrame::ActiveViewer() const {
  if (!FClient) return nullptr;
  return Tmdi_zof_Viewer::FromWindow(
      reinterpret_cast<HWND>(SendMessageW(FClient, WM_MDIGETACTIVE, 0, 0)));
}

}  // namespace kv::win32
