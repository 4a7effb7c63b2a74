// The frame that hosts viewers: a top-level window around an MDI client. It opens a viewer per
// command (a local scan, or each history file of a list) and reports what fails in error boxes.
#pragma once

#include <windows.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "system/context.h"
#include "ui/locale.h"

namespace kv::win32 {

class Tmdi_zof_Viewer;

class TMdiFrame {
 public:
  TMdiFrame(const TSystemContext& context, TLocale locale);
  ~TMdiFrame();
  TMdiFrame(const TMdiFrame&) = delete;
  TMdiFrame& operator=(const TMdiFrame&) = delete;

  // Makes the window, its client area `width` x `height` pixels at 96 dpi, centred; shown
  // with `show` (SW_HIDE keeps it hidden).
  void Create(int show, int width = 792, int height = 676);
  HWND Window() const { return FWindow; }
  HWND Client() const { return FClient; }
  // Whether closing the window ends the message loop (the program's frame does).
  void SetQuitOnClose(bool quit) { FQuitOnClose = quit; }
  // Where a local viewer's scan appends; empty keeps the viewer's own choice.
  void SetLocalDataFile(std::function<std::u16string(const TStartupFacts&)> rule) {
    FLocalDataFile = std::move(rule);
  }

  // A local viewer that scans this machine's user; an error of the scan shows in an error
  // box and the viewer stays with what it shows.
  Tmdi_zof_Viewer* OpenLocal();
  // A viewer for each existing file of the list; a missing file or one that fails to load
  // gets an error box, and the half-opened viewer is closed.
  void OpenFiles(const std::vector<std::u16string>& paths);
  Tmdi_zof_Viewer* OpenFile(const std::u16string& path);

  std::vector<Tmdi_zof_Viewer*> Viewers() const;
  Tmdi_zof_Viewer* ActiveViewer() const;

 private:
  static LRESULT CALLBACK WindowProc(HWND window, UINT message, WPARAM w, LPARAM l);
  LRESULT Handle(UINT message, WPARAM w, LPARAM l);
  Tmdi_zof_Viewer* ShowChild(std::u16string_view caption);

  const TSystemContext& FContext;
  TLocale FLocale;
  HWND FWindow = nullptr;
  HWND FClient = nullptr;
  HICON FIcon = nullptr;
  HICON FSmallIcon = nullptr;
  bool FQuitOnClose = false;
  std::function<std::u16string(const TStartupFacts&)> FLocalDataFile;
};

}  // namespace kv::win32
