// The window bar's logic without widgets: a strip of buttons, one per open child window of the
// frame, kept in step with the windows (added, activated, destroyed), the button under the last
// mouse press, the order the user drags the buttons into, the bar's height, and how a button is
// painted (colours, glass fill, caption lines, the insertion mark). The windows are opaque handles;
// the toolkit's bar forwards the windows' events here and carries out what the callbacks ask for.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace kv {

// A colour as red, green and blue.
struct TRgb {
  uint8_t R = 0, G = 0, B = 0;
  bool operator==(const TRgb&) const = default;
};
// From a TColor value 0x00BBGGRR.
constexpr TRgb RgbOfTColor(uint32_t color) {
  return {uint8_t(color & 0xFF), uint8_t((color >> 8) & 0xFF), uint8_t((color >> 16) & 0xFF)};
}

// Per channel (a × c + b × (255 − c)) / 256, c in 0..255.
TRgb Blend(TRgb a, TRgb b, int c);
// The glass fill of row y of a face h rows high: the face blended towards the glass colour down
// the rows, the upper half also towards white.
TRgb GlassRowColor(TRgb face, TRgb glass, int y, int h);
// The colour with its luminance (0..240, as the colour dialog counts it) moved by `points`.
TRgb AdjustLuminance(TRgb color, int points);

struct TButtonColors {
  TRgb Hot = RgbOfTColor(0xEFD3C6);
  TRgb Selected = RgbOfTColor(0xE1FFFF);  // the tooltip background
  TRgb Regular = RgbOfTColor(0xDBE1E2);
  std::optional<TRgb> Edge = RgbOfTColor(0xA4A0A0);  // none: the face darkened by 50
  TRgb Glass = {255, 255, 255};
};
// The face of a button: hot (also when selected), else selected, else regular.
TRgb ButtonFace(const TButtonColors& colors, bool hot, bool selected);
TRgb ButtonEdge(const TButtonColors& colors, TRgb face);

// A caption split at its tabs into at most three lines (the rest of the text stays on the third).
std::vector<std::u16string> CaptionLines(std::u16string_view caption);
// The top of the caption's first line in a button `height` high, for `lines` lines of
// `textHeight`; never above 0; one pixel lower while the button is pressed.
int CaptionTop(int height, size_t lines, int textHeight, bool down);

// The colour of the insertion mark while buttons are dragged: the button's edge darkened by 50.
TRgb InsertMarkColor(const TButtonColors& colors, TRgb face);
// Whether a button shows image `imageIndex` of a list of `imageCount`: only an index within the
// list does; a button without one draws no icon and keeps no room for it.
bool ButtonShowsImage(int imageIndex, size_t imageCount);

// The frame allowance and sizes from which the bar's height follows.
struct TBarMetrics {
  bool Border = false;
  bool BevelTop = true, BevelBottom = true;  // a bevel on those edges (when no border)
  bool FullSize = false;                     // one button per row
  bool AutoSize = true;
  int ButtonWidth = 150, ButtonHeight = 22;
};
int FrameAllowance(const TBarMetrics& metrics);
// With AutoSize, the allowance plus one button height per row of buttons; without, one row.
int WindowBarHeight(const TBarMetrics& metrics, size_t buttons, int clientWidth);

// Where the buttons lie: rows of `PerRow` buttons from `Top` down, each ButtonWidth × ButtonHeight
// (with FullSize one button per row, as wide as the bar).
struct TButtonGrid {
  int Top = 0;
  int ButtonWidth = 150, ButtonHeight = 22;
  int PerRow = 1;
  bool FullSize = false;
  int BarWidth = 0;
};
struct TCell {
  int Left = 0, Top = 0, Width = 0, Height = 0;
  bool operator==(const TCell&) const = default;
};
TCell ButtonCell(const TButtonGrid& grid, int index);
// The gap a dragged button would go to when dropped at (x, y) over the bar, 0 (before the first
// button) to `count` (after the last): the gap before the button under the point, or after it
// when the point is past its middle (right of it; below it with one button per row). A point
// above the first row or below the last is taken in the row nearest it; one beside the buttons
// of its row, or past the last button, takes the gap after the last button it passes.
int GapAt(const TButtonGrid& grid, size_t count, int x, int y);

// The edges of a button that carry the insertion mark while a button is dragged.
struct TInsertMarks {
  bool Left = false, Top = false, Right = false, Bottom = false;
  bool operator==(const TInsertMarks&) const = default;
};

// Reordering the buttons by dragging one of them. The drag begins once the pointer, pressed on a
// button, has moved as far as the platform asks of a drag. While the pointer is over the bar the
// drop target is a gap between buttons (GapAt); a gap next to the dragged button would leave the
// order as it is, so it shows no mark and a drop there moves nothing, as does a drop off the bar.
// The mark shows on both edges that meet at the gap: the right edge of the button before it and
// the left edge of the one after it (bottom and top with one button per row).
class TButtonDrag {
 public:
  // A drag of button `index` of `count` begins.
  void Begin(int index, size_t count);
  // The pointer is over the bar at `gap` (GapAt), or off it (-1).
  void Over(int gap);
  // Ends the drag: the move a drop at the last gap makes, as (from, to) with `to` the index the
  // button gets; none when it would move nothing.
  std::optional<std::pair<int, int>> Drop();
  void Cancel();

  bool Active() const { return FDragged >= 0; }
  int Dragged() const { return FDragged; }
  // The gap a drop would move the button to; -1 when a drop would move nothing.
  int Gap() const { return FGap; }
  TInsertMarks MarksOf(int index, bool fullSize) const;

 private:
  int FDragged = -1;
  int FGap = -1;
  size_t FCount = 0;
};

enum class TMDIAction { mdiOpen, mdiActivate, mdiClose };

// The buttons of the bar and their rules. A window gets at most one button; the handlers a
// window had before the bar took them over are called after the bar has updated itself.
class TWindowBarModel {
 public:
  using TWindow = const void*;
  struct TButton {
    TWindow Window = nullptr;
    std::u16string Caption;
    std::u16string Hint;
    int ImageIndex = -1;
  };

  // Adds a button for `window` (nothing when it is none or has one already), selects it.
  // Returns whether a button was added.
  bool AddButton(TWindow window, std::u16string caption, int imageIndex, std::u16string hint,
                 std::function<void()> ownActivate = {}, std::function<void()> ownDestroy = {});
  // A click on button `index`: selects it, asks for its window to come forward, reports
  // mdiActivate.
  void Click(int index);
  // The window became active: its button is selected, its own handler runs, mdiOpen is reported.
  void WindowActivated(TWindow window);
  // The window is being destroyed: its own handler runs, its button goes, the button of
  // `activeAfter` (the frame's active window at that moment, or none) is selected and mdiClose
  // reported. Errors inside are swallowed.
  void WindowDestroyed(TWindow window, TWindow activeAfter);
  // A mouse press over the bar: the button under the pointer, or -1.
  void MousePress(int index) { FHot = index >= 0 && size_t(index) < FButtons.size() ? index : -1; }
  // A window's caption changed (the bar shows the caption a window had when it was added, and
  // the frame may refresh it).
  void SetCaption(TWindow window, std::u16string caption);
  // A button dragged from `from` to index `to`: the others close up behind it. Its window keeps
  // it, with its own handlers; the selection and the hot button stay with their windows.
  void MoveButton(int from, int to);

  int GetChildIndex(TWindow window) const;
  size_t ButtonCount() const { return FButtons.size(); }
  const TButton& Button(size_t index) const { return FButtons.at(index); }
  int Selected() const { return FSelected; }
  int HotButtonIndex() const { return FHot; }
  TWindow HotWindow() const { return FHot >= 0 ? FButtons[size_t(FHot)].Window : nullptr; }
  TWindow ActiveMDIChild() const {
    return FSelected >= 0 ? FButtons[size_t(FSelected)].Window : nullptr;
  }
  // Every window, last first: the order in which Minimize All and Close All act.
  std::vector<TWindow> WindowsLastFirst() const;
  // The window that became active (or was clicked) most recently of those still open; none
  // before any did. It stays when the frame's active window goes to none (the frame lost the
  // focus, or no window is active).
  TWindow LastActiveWindow() const { return FActivated.empty() ? nullptr : FActivated.back(); }

  // Carried out by the toolkit: give the window the focus, bring it to the front and restore
  // it when minimised; scroll a button into view.
  std::function<void(TWindow)> OnBringForward;
  std::function<void(int index)> OnScrollIntoView;
  std::function<void(TMDIAction)> OnChange;

 private:
  void Select(int index);
  void Activated(TWindow window);
  struct TSaved {
    std::function<void()> Activate, Destroy;
  };
  std::vector<TButton> FButtons;
  std::vector<TSaved> FSaved;       // parallel to the buttons
  std::vector<TWindow> FActivated;  // the windows in the order they last became active
  int FSelected = -1;
  int FHot = -1;
};

}  // namespace kv
