// The frame's window bar as the mouse drives it and as it paints: a button dragged to another
// place, with the insertion mark while it moves, and a button whose image the list lacks.
#include <QImage>
#include <QMdiArea>
#include <QTest>

#include <gtest/gtest.h>

#include <ostream>

#include "core/memory_collector.h"
#include "ui/qt/images.h"
#include "ui/qt/mdi_button_group.h"
#include "ui/qt/qt_text.h"
#include "viewer_support.h"

// A colour that differs shows as #rrggbb.
inline void PrintTo(const QColor& color, std::ostream* out) { *out << color.name().toStdString(); }

namespace kv::test {
namespace {

class WindowBar : public ::testing::Test {
 protected:
  TFrame frame{FakeContext()};
  qt::Twnd_zof_Main& w = *frame.Frame;
  qt::TMDIButtonGroup* bar = w.Bar();

  qt::Tmdi_zof_Viewer* Viewer(const QString& caption, int image = qt::kViewerBarImage) {
    qt::Tmdi_zof_Viewer* v = w.ShowChild(caption, image, caption, *frame.Context);
    Settle();
    return v;
  }
  QStringList Captions() const {
    QStringList captions;
    for (int i = 0; i < bar->ItemCount(); ++i) captions << bar->Item(i).Caption;
    return captions;
  }
  QColor Pixel(QPoint at) const { return bar->grab().toImage().pixelColor(at); }
};

QColor ToQColor(TRgb c) { return QColor(c.R, c.G, c.B); }

TEST_F(WindowBar, AButtonDraggedToAnotherPlaceTakesItsWindowAlong) {
  qt::Tmdi_zof_Viewer* a = Viewer(QStringLiteral("A"));
  qt::Tmdi_zof_Viewer* b = Viewer(QStringLiteral("B"));
  qt::Tmdi_zof_Viewer* c = Viewer(QStringLiteral("C"));
  ASSERT_EQ(Captions(), (QStringList{"A", "B", "C"}));
  const QRect first = bar->ButtonRect(0), third = bar->ButtonRect(2);

  // A press on A and a short move is no drag yet; beside its own place it shows no mark.
  QTest::mousePress(bar, Qt::LeftButton, {}, first.center());
  QTest::mouseMove(bar, first.center() + QPoint(1, 0));
  EXPECT_FALSE(bar->Drag().Active());
  QTest::mouseMove(bar, first.center() + QPoint(first.width() / 3, 0));
  ASSERT_TRUE(bar->Drag().Active());
  EXPECT_EQ(bar->Drag().Gap(), -1);

  // Over the left half of C: the gap between B and C, marked on both edges that meet there.
  const QPoint overC(third.left() + third.width() / 4, third.center().y());
  QTest::mouseMove(bar, overC);
  EXPECT_EQ(bar->Drag().Gap(), 2);
  Screenshot(&w, QStringLiteral("window-bar-drag-mark"));
  const QRect bFace = bar->ButtonRect(1).adjusted(1, 1, -1, -1);
  const QRect cFace = third.adjusted(1, 1, -1, -1);
  const int y = cFace.center().y();
  TButtonColors& colors = bar->Colors();
  // B is neither hot nor selected; C is under the pointer, and selected.
  const QColor markOnB = ToQColor(InsertMarkColor(colors, ButtonFace(colors, false, false)));
  const QColor markOnC = ToQColor(InsertMarkColor(colors, ButtonFace(colors, true, true)));
  EXPECT_EQ(Pixel({bFace.right(), y}), markOnB);
  EXPECT_EQ(Pixel({bFace.right() - 1, y}), markOnB);
  EXPECT_EQ(Pixel({cFace.left(), y}), markOnC);
  EXPECT_EQ(Pixel({cFace.left() + 1, y}), markOnC);
  EXPECT_NE(Pixel({cFace.left() + 2, y}), markOnC);  // two pixels wide
  EXPECT_NE(Pixel({bar->ButtonRect(0).adjusted(1, 1, -1, -1).right(), y}), markOnB);

  // Dropped there: A goes between B and C; the windows stay as they are.
  QTest::mouseRelease(bar, Qt::LeftButton, {}, overC);
  Settle();
  EXPECT_FALSE(bar->Drag().Active());
  EXPECT_EQ(Captions(), (QStringList{"B", "A", "C"}));
  EXPECT_EQ(bar->GetChildIndex(a), 1);
  EXPECT_EQ(bar->ActiveMDIChild(), c);  // no click on C: still the selected one
  EXPECT_EQ(w.Area()->subWindowList(), (QList<QMdiSubWindow*>{a, b, c}));
  EXPECT_NE(Pixel({cFace.left(), y}), markOnC);  // the mark is gone
  Screenshot(&w, QStringLiteral("window-bar-after-drop"));

  // A click on A's new place brings A forward; the pop-up acts on the button moved there.
  QTest::mouseClick(bar, Qt::LeftButton, {}, bar->ButtonRect(1).center());
  Settle();
  EXPECT_EQ(w.Area()->activeSubWindow(), a);
  QTest::mousePress(bar, Qt::RightButton, {}, bar->ButtonRect(0).center());
  QTest::mouseRelease(bar, Qt::RightButton, {}, bar->ButtonRect(0).center());
  EXPECT_EQ(bar->HotWindow(), b);

  // Dropped off the bar, or back beside its place, a button stays where it is.
  QTest::mousePress(bar, Qt::LeftButton, {}, bar->ButtonRect(2).center());
  QTest::mouseMove(bar, bar->ButtonRect(2).center() + QPoint(0, 200));
  EXPECT_EQ(bar->Drag().Gap(), -1);
  QTest::mouseRelease(bar, Qt::LeftButton, {}, bar->ButtonRect(2).center() + QPoint(0, 200));
  QTest::mousePress(bar, Qt::LeftButton, {}, bar->ButtonRect(0).center());
  QTest::mouseMove(bar, bar->ButtonRect(1).center() - QPoint(bar->ButtonRect(1).width() / 4, 0));
  EXPECT_EQ(bar->Drag().Gap(), -1);
  QTest::mouseRelease(bar, Qt::LeftButton, {}, bar->ButtonRect(1).center());
  Settle();
  EXPECT_EQ(Captions(), (QStringList{"B", "A", "C"}));
  EXPECT_EQ(bar->cursor().shape(), Qt::PointingHandCursor);  // the drag's cursor is gone again
}

// The open-path event's viewer asks for image 6 of a list of six.
TEST_F(WindowBar, AButtonWhoseImageIsBeyondTheListShowsNoIconAndKeepsNoRoomForIt) {
  ASSERT_EQ(qt::WindowBarImages().size(), 6u);
  Viewer(QStringLiteral("samples"), 6);
  Viewer(QStringLiteral("samples"), -1);
  Viewer(QStringLiteral("samples"), qt::kViewerBarImage);
  Viewer(QStringLiteral("selected"));  // the others are drawn alike, neither selected nor hot
  const QImage image = bar->grab().toImage();
  auto button = [&](int index) { return image.copy(bar->ButtonRect(index)); };
  EXPECT_TRUE(button(0) == button(1));
  EXPECT_FALSE(button(0) == button(2));
  Screenshot(bar, QStringLiteral("window-bar-image-beyond-the-list"));
}

}  // namespace
}  // namespace kv::test
