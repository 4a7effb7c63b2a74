// The message list: a virtual report ListView (LVS_OWNERDATA) that holds no items, only the
// controller's row count. Texts and images come from the list rules (ui/message_list.h) when
// the control asks for them (LVN_GETDISPINFO); a header click changes the controller's sort;
// typing searches the Subject column (ui/incremental_search.h).
#pragma once

#include <windows.h>
#include <commctrl.h>

#include <functional>
#include <string>

#include "ui/incremental_search.h"
#include "ui/viewer.h"

namespace kv::win32 {

class TMessageListView {
 public:
  TMessageListView(HWND parent, int id, TViewerController& controller);
  ~TMessageListView();
  TMessageListView(const TMessageListView&) = delete;
  TMessageListView& operator=(const TMessageListView&) = delete;

  HWND Window() const { return FList; }
  HWND Header() const;

  // A notification of the list or its header, sent to the parent. Sets `handled` when it is
  // the list's and returns what the parent answers.
  LRESULT Notify(NMHDR* header, bool& handled);
  // The fonts and images at a new DPI; the column widths scale with it.
  void SetDpi(int dpi, HFONT font, HIMAGELIST images);
  // Subject takes up whatever width the other columns leave.
  void FitMainColumn();

  std::function<void(int column)> OnHeaderClick;
  std::function<void(int row)> OnActivate;
  std::function<uint64_t()> Clock;

 private:
  static LRESULT CALLBACK HeaderProc(HWND header, UINT message, WPARAM w, LPARAM l, UINT_PTR id,
                                     DWORD_PTR self);
  static LRESULT CALLBACK ListProc(HWND list, UINT message, WPARAM w, LPARAM l, UINT_PTR id,
                                   DWORD_PTR self);
  void Changed(TViewChange change, bool done);
  void InsertColumns();
  void ShowFolderColumn();
  void SyncSortMark();
  void ShowAfterSort();
  void GetDispInfo(LVITEMW& item);
  bool CutOff(int row, int column, const std::u16string& text) const;
  void Find(const std::u16string& typed);
  void PaintEmptyText();
  int ColumnWidth96(int column) const;

  TViewerController& FController;
  HWND FList = nullptr;
  size_t FListener = 0;
  int FDpi = 96;
  HFONT FFont = nullptr;
  std::wstring FCellText;  // the text the list last asked for; it reads it before asking again
  TIncrementalSearch FTyped;
  bool FFolderColumn = false;
  bool FFitting = false;
  bool FFrozen = false;  // the rows are changing: no cell is read
  int FMainMinimum = 0;
};

}  // namespace kv::win32
