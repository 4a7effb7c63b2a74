// The window bar and the main window's rules, without widgets.
#include "ui/window_bar.h"

#include <gtest/gtest.h>

#include <optional>
#include <set>
#include <utility>

#include "ui/frame_commands.h"

namespace kv {
namespace {

TEST(WindowBar, HeightGrowsByOneButtonRowAndKeepsTheFrameAllowance) {
  TBarMetrics m;  // the frame's bar: bevels top and bottom, 150 x 22, automatic height
  EXPECT_EQ(FrameAllowance(m), 6);
  EXPECT_EQ(WindowBarHeight(m, 0, 500), 6);
  EXPECT_EQ(WindowBarHeight(m, 3, 500), 6 + 22);
  EXPECT_EQ(WindowBarHeight(m, 7, 500), 6 + 66);      // three to a row
  EXPECT_EQ(WindowBarHeight(m, 7, 100), 6 + 7 * 22);  // narrower than a button: one to a row
  m.AutoSize = false;
  EXPECT_EQ(WindowBarHeight(m, 7, 500), 6 + 22);
  m.Border = true;
  EXPECT_EQ(FrameAllowance(m), 6);
  m = {};
  m.BevelTop = m.BevelBottom = false;
  EXPECT_EQ(FrameAllowance(m), 2);
  m.BevelTop = true;
  EXPECT_EQ(FrameAllowance(m), 4);
}

TEST(WindowBar, FacesEdgesAndTheGlassFill) {
  TButtonColors colors;
  EXPECT_EQ(ButtonFace(colors, true, true), colors.Hot);
  EXPECT_EQ(ButtonFace(colors, false, true), colors.Selected);
  EXPECT_EQ(ButtonFace(colors, false, false), colors.Regular);
  EXPECT_EQ(ButtonEdge(colors, colors.Regular), RgbOfTColor(0xA4A0A0));
  colors.Edge.reset();
  const TRgb darker = ButtonEdge(colors, TRgb{200, 200, 200});
  EXPECT_LT(darker.R, 200);
  EXPECT_EQ(darker.R, darker.G);  // a grey stays grey

  // Blend weighs the first colour by c / 256, the second by (255 - c) / 256.
  EXPECT_EQ(Blend({255, 0, 0}, {0, 0, 255}, 255), (TRgb{254, 0, 0}));
  EXPECT_EQ(Blend({255, 0, 0}, {0, 0, 255}, 0), (TRgb{0, 0, 254}));
  // Row 0 is the glass colour; the last row nearly the face; the upper half lighter still.
  const TRgb face = RgbOfTColor(0xFFFF), glass{255, 255, 255};
  EXPECT_EQ(GlassRowColor(face, glass, 0, 22), (TRgb{254, 254, 254}));
  const TRgb last = GlassRowColor(face, glass, 21, 22);
  EXPECT_GE(last.R, 250);
  EXPECT_LE(last.B, 20);
  EXPECT_GT(GlassRowColor(face, glass, 10, 22).B, GlassRowColor(face, glass, 11, 22).B);
}

TEST(WindowBar, CaptionsSplitAtTabsIntoThreeLinesAtMost) {
  EXPECT_EQ(CaptionLines(u"one"), (std::vector<std::u16string>{u"one"}));
  EXPECT_EQ(CaptionLines(u"a\tb\tc\td"), (std::vector<std::u16string>{u"a", u"b", u"c\td"}));
  EXPECT_EQ(CaptionTop(22, 1, 13, false), 4);
  EXPECT_EQ(CaptionTop(22, 3, 13, false), 0);  // never above the top
  EXPECT_EQ(CaptionTop(22, 1, 13, true), 5);
}

struct TBarEvents {
  std::vector<TMDIAction> Changes;
  std::vector<const void*> Forward;
};

TWindowBarModel MakeBar(TBarEvents& events) {
  TWindowBarModel bar;
  bar.OnChange = [&events](TMDIAction a) { events.Changes.push_back(a); };
  bar.OnBringForward = [&events](const void* w) { events.Forward.push_back(w); };
  return bar;
}

TEST(WindowBar, ButtonsFollowTheWindowsAndTheirOwnHandlersStillRun) {
  TBarEvents events;
  TWindowBarModel bar = MakeBar(events);
  int a = 0, b = 0, c = 0;
  std::vector<std::string> calls;
  EXPECT_TRUE(bar.AddButton(
      &a, u"A", 5, u"first", [&] { calls.push_back("activate A"); },
      [&] { calls.push_back("destroy A"); }));
  EXPECT_FALSE(bar.AddButton(&a, u"A again", 5, u""));  // the same window twice: one button
  EXPECT_FALSE(bar.AddButton(nullptr, u"none", 5, u""));
  bar.AddButton(&b, u"B", 5, u"");
  bar.AddButton(&c, u"C", 5, u"");
  ASSERT_EQ(bar.ButtonCount(), 3u);
  EXPECT_EQ(bar.Selected(), 2);  // the new button is selected
  EXPECT_EQ(bar.Button(0).Caption, u"A");

  bar.WindowActivated(&a);
  EXPECT_EQ(bar.Selected(), 0);
  EXPECT_EQ(calls, (std::vector<std::string>{"activate A"}));
  EXPECT_EQ(events.Changes.back(), TMDIAction::mdiOpen);

  bar.Click(1);
  EXPECT_EQ(bar.ActiveMDIChild(), &b);
  EXPECT_EQ(events.Forward, (std::vector<const void*>{&b}));
  EXPECT_EQ(events.Changes.back(), TMDIAction::mdiActivate);

  // Closing A: its handler runs, its button goes, the selection follows the window the frame
  // activates next.
  bar.WindowDestroyed(&a, &c);
  EXPECT_EQ(calls.back(), "destroy A");
  ASSERT_EQ(bar.ButtonCount(), 2u);
  EXPECT_EQ(bar.ActiveMDIChild(), &c);
  EXPECT_EQ(bar.GetChildIndex(&a), -1);
  EXPECT_EQ(events.Changes.back(), TMDIAction::mdiClose);
  // Closing the last active window with itself still reported active: nothing selected.
  bar.WindowDestroyed(&c, &c);
  EXPECT_EQ(bar.Selected(), -1);
  EXPECT_EQ(bar.WindowsLastFirst(), (std::vector<const void*>{&b}));
}

TEST(WindowBar, ThePopUpActsOnTheButtonUnderTheLastPress) {
  TBarEvents events;
  TWindowBarModel bar = MakeBar(events);
  int a = 0, b = 0;
  bar.AddButton(&a, u"A_B", 5, u"");
  bar.AddButton(&b, u"PC_ANNA", 5, u"");
  bar.MousePress(-1);
  TBarPopup none = BarPopupFor(bar);
  EXPECT_EQ(none.Title, u"<none>");
  EXPECT_FALSE(none.WindowItems);
  EXPECT_TRUE(none.AllItems);
  bar.MousePress(1);
  EXPECT_EQ(bar.HotWindow(), &b);
  EXPECT_EQ(BarPopupFor(bar).Title, u"PC_ANNA");
  EXPECT_TRUE(BarPopupFor(bar).WindowItems);
  bar.WindowDestroyed(&b, &a);  // the hot button's window goes
  EXPECT_EQ(bar.HotButtonIndex(), -1);
  bar.MousePress(7);  // past the last button
  EXPECT_EQ(bar.HotButtonIndex(), -1);
}

TEST(WindowBar, TheDropGapIsTheOneNearestThePointer) {
  // The frame's bar, 500 pixels wide: three buttons of 150 to a row, from 3 pixels down.
  const TButtonGrid grid{3, 150, 22, 3, false, 500};
  EXPECT_EQ(ButtonCell(grid, 4), (TCell{150, 25, 150, 22}));
  EXPECT_EQ(GapAt(grid, 7, 10, 10), 0);   // the left half of the first button
  EXPECT_EQ(GapAt(grid, 7, 75, 10), 0);   // its middle
  EXPECT_EQ(GapAt(grid, 7, 76, 10), 1);   // past it
  EXPECT_EQ(GapAt(grid, 7, 160, 10), 1);  // the left half of the second
  EXPECT_EQ(GapAt(grid, 7, 440, 10), 3);  // the right half of the row's last
  EXPECT_EQ(GapAt(grid, 7, 480, 10), 3);  // beside the row: after its last
  EXPECT_EQ(GapAt(grid, 7, 10, 30), 3);   // the second row begins with the fourth
  EXPECT_EQ(GapAt(grid, 7, 200, 60), 7);  // past the last button
  EXPECT_EQ(GapAt(grid, 7, 10, 0), 0);    // in the bevel above: the first row
  EXPECT_EQ(GapAt(grid, 7, 10, 200), 6);  // below the rows: the last row
  EXPECT_EQ(GapAt(grid, 7, -20, 30), 3);  // left of the bar
  EXPECT_EQ(GapAt(grid, 0, 100, 10), 0);  // no buttons
  // One button per row: above or below a button's middle.
  const TButtonGrid column{3, 150, 22, 3, true, 500};
  EXPECT_EQ(ButtonCell(column, 1), (TCell{0, 25, 500, 22}));
  EXPECT_EQ(GapAt(column, 3, 400, 10), 0);
  EXPECT_EQ(GapAt(column, 3, 400, 20), 1);
  EXPECT_EQ(GapAt(column, 3, 400, 500), 3);
}

TEST(WindowBar, ADragMarksTheGapItWouldDropIntoAndMovesNothingBesideItsPlace) {
  using TMove = std::optional<std::pair<int, int>>;
  const TInsertMarks none, left{true, false, false, false}, right{false, false, true, false},
      top{false, true, false, false}, bottom{false, false, false, true};
  TButtonDrag drag;
  EXPECT_FALSE(drag.Active());
  drag.Over(2);  // no drag: nothing
  EXPECT_EQ(drag.Gap(), -1);
  drag.Begin(0, 4);
  for (int besideItsPlace : {0, 1}) {
    drag.Over(besideItsPlace);
    EXPECT_EQ(drag.Gap(), -1);
    for (int i = 0; i < 4; ++i) EXPECT_EQ(drag.MarksOf(i, false), none);
  }
  drag.Over(3);  // between the third and the fourth
  EXPECT_EQ(drag.MarksOf(2, false), right);
  EXPECT_EQ(drag.MarksOf(3, false), left);
  EXPECT_EQ(drag.MarksOf(1, false), none);
  EXPECT_EQ(drag.MarksOf(2, true), bottom);
  EXPECT_EQ(drag.MarksOf(3, true), top);
  drag.Over(4);  // after the last: its right edge alone
  EXPECT_EQ(drag.MarksOf(3, false), right);
  drag.Over(-1);  // off the bar
  EXPECT_EQ(drag.Gap(), -1);
  EXPECT_EQ(drag.Drop(), TMove{});
  EXPECT_FALSE(drag.Active());

  // The gaps count the dragged button: past it, the index it gets is one less.
  drag.Begin(0, 4);
  drag.Over(3);
  EXPECT_EQ(drag.Drop(), (TMove{{0, 2}}));
  drag.Begin(3, 4);
  drag.Over(0);
  EXPECT_EQ(drag.Drop(), (TMove{{3, 0}}));
  drag.Begin(1, 4);
  drag.Over(4);
  EXPECT_EQ(drag.Drop(), (TMove{{1, 3}}));
  drag.Begin(1, 4);
  drag.Over(3);
  drag.Cancel();
  EXPECT_EQ(drag.Drop(), TMove{});
  drag.Begin(4, 4);  // no such button
  EXPECT_FALSE(drag.Active());

  // The mark is the edge darkened further; an image beyond the list is no image.
  const TButtonColors colors;
  const TRgb edge = ButtonEdge(colors, colors.Regular),
             mark = InsertMarkColor(colors, colors.Regular);
  EXPECT_LT(mark.R + mark.G + mark.B, edge.R + edge.G + edge.B);
  EXPECT_TRUE(ButtonShowsImage(5, 6));
  EXPECT_FALSE(ButtonShowsImage(6, 6));
  EXPECT_FALSE(ButtonShowsImage(-1, 6));
}

TEST(WindowBar, AMovedButtonKeepsItsWindowHandlersSelectionAndHotState) {
  TBarEvents events;
  TWindowBarModel bar = MakeBar(events);
  int a = 0, b = 0, c = 0, d = 0;
  std::vector<std::string> calls;
  bar.AddButton(&a, u"A", 5, u"", {}, [&] { calls.push_back("destroy A"); });
  bar.AddButton(&b, u"B", 5, u"", {}, [&] { calls.push_back("destroy B"); });
  bar.AddButton(&c, u"C", 5, u"", [&] { calls.push_back("activate C"); });
  bar.AddButton(&d, u"D", 5, u"");
  bar.WindowActivated(&c);
  bar.MousePress(1);  // B hot
  calls.clear();
  bar.MoveButton(0, 3);
  auto captions = [&] {
    std::u16string text;
    for (size_t i = 0; i < bar.ButtonCount(); ++i) text += bar.Button(i).Caption;
    return text;
  };
  EXPECT_EQ(captions(), u"BCDA");
  EXPECT_EQ(bar.ActiveMDIChild(), &c);
  EXPECT_EQ(bar.HotWindow(), &b);
  EXPECT_EQ(bar.GetChildIndex(&a), 3);
  bar.MoveButton(3, 1);
  EXPECT_EQ(captions(), u"BACD");
  bar.MoveButton(1, 7);  // out of range: nothing
  EXPECT_EQ(captions(), u"BACD");
  // Each window's own handlers went with its button.
  bar.WindowDestroyed(&a, &c);
  bar.WindowActivated(&c);
  EXPECT_EQ(calls, (std::vector<std::string>{"destroy A", "activate C"}));
  EXPECT_EQ(captions(), u"BCD");
  EXPECT_EQ(bar.HotWindow(), &b);
}

TEST(FrameCommands, RefreshScansTheActiveViewerElseTheOneActiveLast) {
  TWindowBarModel bar;
  EXPECT_EQ(RefreshTarget(bar, nullptr), nullptr);  // none open: Local Machine
  int a = 0, b = 0, c = 0;
  bar.AddButton(&a, u"A", 5, u"");
  bar.AddButton(&b, u"B", 5, u"");
  EXPECT_EQ(RefreshTarget(bar, nullptr), &b);  // none active yet: the selected one
  bar.AddButton(&c, u"C", 5, u"");
  bar.WindowActivated(&a);
  bar.WindowActivated(&b);
  EXPECT_EQ(RefreshTarget(bar, &c), &c);
  EXPECT_EQ(RefreshTarget(bar, nullptr), &b);
  bar.Click(0);
  EXPECT_EQ(RefreshTarget(bar, nullptr), &a);
  bar.WindowDestroyed(&a, nullptr);  // the last active goes: the one active before it
  EXPECT_EQ(bar.LastActiveWindow(), &b);
  EXPECT_EQ(RefreshTarget(bar, nullptr), &b);
}

TEST(FrameCommands, TheStatusBarShowsAHintsShortPart) {
  EXPECT_EQ(ShortHint(u"Open|Opens an existing file"), u"Open");
  EXPECT_EQ(LongHint(u"Open|Opens an existing file"), u"Opens an existing file");
  EXPECT_EQ(ShortHint(u"Tile Horizontal"), u"Tile Horizontal");
  EXPECT_EQ(LongHint(u"Tile Horizontal"), u"Tile Horizontal");
  EXPECT_EQ(ShortHint(u""), u"");
}

TEST(FrameCommands, TheCommandLineIsRejoinedIntoExistingPathsAndWhatNamesNoFileIsDropped) {
  const std::set<std::u16string> files{u"C:\\My Data\\A_B.qmr", u"/tmp/x.qmr", u"Data\\A_B.qmr"};
  auto exists = [&](const std::u16string& p) { return files.count(p) > 0; };
  using TPaths = std::vector<std::u16string>;
  auto join = [&](const TPaths& args) { return JoinCommandLine(args, exists); };
  // The longest run of arguments that names a file wins over its last argument alone.
  EXPECT_EQ(join({u"C:\\My", u"Data\\A_B.qmr"}).Paths, TPaths{u"C:\\My Data\\A_B.qmr"});
  EXPECT_TRUE(join({u"C:\\My", u"Data\\A_B.qmr"}).Dropped.empty());
  // What names no file is dropped as one text, and does not swallow the paths that follow.
  const TCommandLineFiles mixed =
      join({u"/tmp/x.qmr", u"no", u"thing", u"C:\\My", u"Data\\A_B.qmr", u"gone.qmr"});
  EXPECT_EQ(mixed.Paths, (TPaths{u"/tmp/x.qmr", u"C:\\My Data\\A_B.qmr"}));
  EXPECT_EQ(mixed.Dropped, (TPaths{u"no thing", u"gone.qmr"}));
  EXPECT_EQ(join({u"missing.qmr"}).Dropped, TPaths{u"missing.qmr"});
  EXPECT_TRUE(join({u"missing.qmr"}).Paths.empty());
  EXPECT_TRUE(join({}).Paths.empty());
  EXPECT_TRUE(join({}).Dropped.empty());
  EXPECT_EQ(NoSuchFileText(u"no thing"), u"no thing: no such file");
}

TEST(FrameCommands, CaptionsVisibilityAndErrorTexts) {
  EXPECT_EQ(FileViewerCaption(u"C:\\My Data\\A_B.qmr", false, u'\\'), u"A_B");
  EXPECT_EQ(FileViewerCaption(u"C:\\My Data\\A_B.qmr", true, u'\\'), u"A_B.qmr");
  EXPECT_EQ(FileViewerCaption(u"/home/anna/PC_ANNA.qmr", false, u'/'), u"PC_ANNA");
  EXPECT_EQ(FileViewerCaption(u"/home/an.na/history", false, u'/'), u"history");
  EXPECT_EQ(LocalViewerCaption(u"clara-pc", u"Clara"), u"CLARA-PC_CLARA");

  EXPECT_TRUE(GettingStartedVisible(0, TMDIAction::mdiOpen));
  EXPECT_FALSE(GettingStartedVisible(1, TMDIAction::mdiOpen));
  EXPECT_TRUE(GettingStartedVisible(1, TMDIAction::mdiClose));  // the only one is closing
  EXPECT_FALSE(GettingStartedVisible(2, TMDIAction::mdiClose));

  EXPECT_EQ(FileDoesNotExistText(u"/x.qmr"), u"File /x.qmr does not exist.");
  // The reason on a line of its own, without the file's name a second time.
  EXPECT_EQ(CannotOpenFileText(u"/x.qmr", u"locked"), u"Cannot open file /x.qmr.\nlocked");
  EXPECT_EQ(CannotOpenFileText(u"/x.qmr", u"\"/x.qmr\": a FAT sector lies past the end"),
            u"Cannot open file /x.qmr.\na FAT sector lies past the end");
  EXPECT_EQ(CannotOpenFileText(u"/x.qmr", u"\"/y.qmr\": locked"),
            u"Cannot open file /x.qmr.\n\"/y.qmr\": locked");
  EXPECT_EQ(CannotOpenFileText(u"/x.qmr", u""), u"Cannot open file /x.qmr.");
}

}  // namespace
}  // namespace kv
