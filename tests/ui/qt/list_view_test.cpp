// The message list and folder tree as a user meets them: incremental search with its pause and
// Backspace, tooltips of cut-off cells, the Subject column taking up width changes, only the
// visible rows read while scrolling, and one folder switch per choice under a busy cursor that
// is always restored.
#include <QGuiApplication>
#include <QHeaderView>
#include <QCheckBox>
#include <QComboBox>
#include <QHelpEvent>
#include <QProxyStyle>
#include <QPushButton>
#include <QMdiArea>
#include <QScrollBar>
#include <QStyleOptionHeader>
#include <QTabBar>
#include <QTest>
#include <QToolTip>

#include <gtest/gtest.h>

#include <set>

#include "core/memory_collector.h"
#include "ui/message_list.h"
#include "ui/qt/client_bar.h"
#include "ui/qt/folder_tree_view.h"
#include "ui/qt/header_style.h"
#include "ui/qt/images.h"
#include "ui/qt/message_list_model.h"
#include "ui/qt/message_list_view.h"
#include "viewer_support.h"

namespace kv::test {
namespace {

class ListView : public SamplesViewer {
 protected:
  qt::TMessageListView* list = v->MessageList();
  uint64_t now = 0;

  void SetUp() override {
    list->Clock = [this] { return now; };
  }
  QString Current() const {
    return list->currentIndex().siblingAtColumn(lcSubject).data().toString();
  }
};

TEST_F(ListView, IncrementalSearchFindsSubjectsFromTheTopCaseSensitively) {
  list->setFocus();
  QTest::keyClicks(list, QStringLiteral("Gr"));
  EXPECT_TRUE(list->selectionModel()->selectedRows().isEmpty())
      << "no row focused yet: nothing found";
  ClickRow(list, list->model()->index(0, lcSender));
  QTest::keyClicks(list, QStringLiteral("Gr"));
  EXPECT_EQ(Current(), QStringLiteral("Grüße aus München"));
  EXPECT_EQ(list->selectionModel()->selectedRows().size(), 1);
  QTest::keyClick(list, Qt::Key_Backspace);  // "G" still matches the same row
  EXPECT_EQ(Current(), QStringLiteral("Grüße aus München"));
  now += 1000;  // a pause: the next character starts a new text
  QTest::keyClicks(list, QStringLiteral("W"));
  EXPECT_EQ(Current(), QStringLiteral("Willkommen bei Outlook Express 6"));
  now += 1000;
  QTest::keyClicks(list, QStringLiteral("gr"));
  EXPECT_EQ(Current(), QStringLiteral("Willkommen bei Outlook Express 6"));
  now += 999;  // no pause: "grx" finds nothing either
  QTest::keyClick(list, Qt::Key_Backspace);
  QTest::keyClick(list, Qt::Key_Backspace);
  QTest::keyClicks(list, QStringLiteral("R"));
  EXPECT_EQ(Current(), QStringLiteral("Rechnung Nr. 4711 – bitte prüfen"));
}

TEST_F(ListView, ACutOffCellShowsItsWholeTextAsTooltip) {
  QHeaderView* header = list->header();
  const QModelIndex cut =
      FindText(list, QStringLiteral("Rechnung Nr. 4711 – bitte prüfen"), lcSubject);
  ASSERT_TRUE(cut.isValid());
  auto tip = [&](const QModelIndex& index) {
    const QPoint at = list->visualRect(index).center();
    QHelpEvent event(QEvent::ToolTip, at, list->viewport()->mapToGlobal(at));
    QApplication::sendEvent(list->viewport(), &event);
    return QToolTip::isVisible() ? QToolTip::text() : QString();
  };
  EXPECT_EQ(tip(cut), QString());
  // Subject takes what the other columns leave, down to its own width.
  frame.Frame->resize(700, 800);
  Settle();
  ASSERT_LT(header->sectionSize(lcSubject),
            list->fontMetrics().horizontalAdvance(cut.data().toString()));
  EXPECT_EQ(tip(cut), QStringLiteral("Rechnung Nr. 4711 – bitte prüfen"));
  QToolTip::hideText();
}

TEST_F(ListView, SubjectTakesUpWidthChangesAndColumnsMove) {
  QHeaderView* header = list->header();
  const int subject = header->sectionSize(lcSubject), sender = header->sectionSize(lcSender);
  const int viewport = list->viewport()->width();
  frame.Frame->resize(1100, 800);
  Settle();
  const int shrink = viewport - list->viewport()->width();
  ASSERT_GT(shrink, 100);
  EXPECT_EQ(header->sectionSize(lcSubject), subject - shrink);
  EXPECT_EQ(header->sectionSize(lcSender), sender);
  header->moveSection(header->visualIndex(lcSize), 0);
  EXPECT_EQ(header->logicalIndex(0), lcSize);
  ClickHeader(header, lcSize);
  EXPECT_EQ(header->sortIndicatorSection(), lcSize);
  EXPECT_EQ(ColumnTexts(list, lcSize).front(), QStringLiteral("392"));
}

// A viewer over folders in memory: how often folders are read, and what the view asks.
class MemoryViewer : public ::testing::Test {
 protected:
  TFrame frame{FakeContext()};
  TMemoryCollector* oe = nullptr;
  qt::Tmdi_zof_Viewer* v = nullptr;

  void SetUp() override {
    std::vector<TClientPage> pages;
    auto c = std::make_unique<TMemoryCollector>(*frame.Context);
    oe = c.get();
    TMessages many;
    for (int i = 0; i < 2000; ++i) many.push_back(Message(u"m" + IntToStr(i), i));
    oe->Store[u"C:\\Id\\Inbox.dbx"] = many;
    oe->Store[u"C:\\Id\\Sent.dbx"] = {Message(u"s", 1)};
    oe->SetStore(u"C:\\Id\\");
    pages.push_back({u"Outlook Express", "", std::move(c)});
    auto controller =
        std::make_unique<TViewerController>(*frame.Context, std::move(pages), English());
    controller->SetDataFile((RunFolder() / "memory.qmr").u16string());
    v = new qt::Tmdi_zof_Viewer(std::move(controller));
    frame.Frame->AddChild(v, qt::kViewerBarImage, QString());
    v->OpenLocal();
    Settle();
  }
};

TEST_F(MemoryViewer, EachChoiceReadsItsFolderOnceAndRestoresTheCursor) {
  EXPECT_EQ(oe->Reads, 2 + 1);  // the scan's two folders, then the shown Inbox
  EXPECT_EQ(TreeTexts(v->FolderTree()), (QStringList{"Id", "  Inbox", "  Sent"}));
  EXPECT_EQ(v->FolderTree()->currentIndex().data().toString(), QStringLiteral("Inbox"));
  ClickRow(v->FolderTree(), FindText(v->FolderTree(), QStringLiteral("Sent")));
  EXPECT_EQ(oe->Reads, 4);
  EXPECT_EQ(v->StatusTab()->tabText(0), QStringLiteral("1 messages"));
  QTest::keyClick(v->FolderTree(), Qt::Key_Up);  // the keyboard chooses too
  Settle();

  EXPECT_EQ(oe->Reads, 5);
  EXPECT_EQ(v->StatusTab()->tabText(0), QStringLiteral("2000 messages"));
  EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
}

TEST_F(MemoryViewer, ScrollingReadsOnlyTheVisibleRows) {
  qt::TMessageListView* list = v->MessageList();
  std::set<int> read;
  list->ListModel()->OnCellRead = [&](int row) { read.insert(row); };
  list->verticalScrollBar()->setValue(list->verticalScrollBar()->maximum() / 2);
  list->viewport()->repaint();
  Settle();
  ASSERT_FALSE(read.empty());
  const int first = list->indexAt(QPoint(1, 1)).row();
  const int last = list->indexAt(QPoint(1, list->viewport()->height() - 2)).row();
  EXPECT_GT(first, 900);
  EXPECT_GE(*read.begin(), first - 1);
  EXPECT_LE(*read.rbegin(), last + 1);
  EXPECT_LT(read.size(), 100u);
  list->ListModel()->OnCellRead = nullptr;
}

// A viewer over one large folder in memory, every third message an invoice, and a small one;
// a second page has another large folder.
class LargeList : public ::testing::Test {
 protected:
  static constexpr int kRows = 30000;
  TFrame frame{FakeContext()};
  qt::Tmdi_zof_Viewer* v = nullptr;
  qt::TMessageListView* list = nullptr;

  void SetUp() override {
    std::vector<TClientPage> pages;
    auto c = std::make_unique<TMemoryCollector>(*frame.Context);
    TMessages many;
    many.reserve(kRows);
    for (int i = 0; i < kRows; ++i) {
      TMessageInfo m = Message(u"m" + IntToStr(i), 40000 + i * 0.01);
      // Subjects that sort in another order than the dates.
      m.Subject = (i % 3 == 0 ? u"Invoice " : u"Letter ") + IntToStr((i * 7919) % kRows);
      many.push_back(std::move(m));
    }
    c->Store[u"C:\\Id\\Inbox.dbx"] = std::move(many);
    c->Store[u"C:\\Id\\Sent.dbx"] = {Message(u"s", 1)};
    c->SetStore(u"C:\\Id\\");
    pages.push_back({u"Outlook Express", "", std::move(c)});
    auto other =
        std::make_unique<TMemoryCollector>(*frame.Context, u"WinMail", TEmailClient::ecWindowsMail);
    TMessages letters;
    for (int i = 0; i < 5000; ++i) letters.push_back(Message(u"w" + IntToStr(i), 30000 + i));
    for (TMessageInfo& m : letters) m.Subject = u"Letter " + m.ID;
    other->Store[u"C:\\Mail\\Local Folders\\Inbox"] = std::move(letters);
    pages.push_back({u"Windows Mail", "", std::move(other)});
    auto controller =
        std::make_unique<TViewerController>(*frame.Context, std::move(pages), English());
    controller->SetDataFile((RunFolder() / "large.qmr").u16string());
    v = new qt::Tmdi_zof_Viewer(std::move(controller));
    frame.Frame->AddChild(v, qt::kViewerBarImage, QString());
    v->OpenLocal();
    list = v->MessageList();
    Settle();
    ASSERT_EQ(v->Controller().RowCount(), size_t(kRows));
  }
  int TopRow() const { return list->indexAt(QPoint(1, 1)).row(); }
  bool InView(int row) const {
    return list->viewport()->rect().contains(list->visualRect(list->model()->index(row, 0)));
  }
  void ScrollToBottom() {
    list->scrollToBottom();
    Settle();
    ASSERT_GT(TopRow(), list->model()->rowCount() - 100);
  }
};

TEST_F(LargeList, ASortKeepsTheSelectedRowInViewAndShowsTheTopWhenNoneIsSelected) {
  // The window's activation hands the list the focus, and the view makes its top row current:
  // nobody chose that row, and no sort may go looking for it.
  frame.Frame->activateWindow();
  Settle();
  list->setFocus(Qt::ActiveWindowFocusReason);
  Settle();
  ASSERT_EQ(list->currentIndex().row(), 0);
  for (int column : {lcSubject, lcReceived, lcSubject}) {
    ClickHeader(list->header(), column);
    EXPECT_EQ(list->verticalScrollBar()->value(), 0) << column;
    EXPECT_EQ(TopRow(), 0) << column;
    EXPECT_FALSE(list->currentIndex().isValid()) << column;
  }
  // A row the user chose stays selected and in view through every sort.
  const QModelIndex chosen = list->model()->index(kRows / 3, lcSubject);
  const QString subject = chosen.data().toString();
  ClickRow(list, chosen);
  std::set<int> rows;
  for (int column : {lcReceived, lcReceived, lcSize}) {
    ClickHeader(list->header(), column);
    const QModelIndexList selected = list->selectionModel()->selectedRows(lcSubject);
    ASSERT_EQ(selected.size(), 1) << column;
    EXPECT_EQ(selected.front().data().toString(), subject) << column;
    EXPECT_TRUE(InView(selected.front().row())) << column;
    EXPECT_EQ(list->currentIndex().row(), selected.front().row()) << column;
    rows.insert(selected.front().row());
  }
  EXPECT_EQ(rows.size(), 3u);  // each sort moved it
  EXPECT_EQ(rows.count(kRows / 3), 0u);
}

TEST_F(LargeList, ASearchAFolderAndAPageOpenOnTheirFirstRow) {
  const auto search = [this](const QString& text) {
    v->SearchBox()->setEditText(text);
    QTest::mouseClick(v->SearchButton(), Qt::LeftButton);
    Settle();
  };
  ScrollToBottom();
  search(QStringLiteral("Invoice"));
  EXPECT_EQ(v->StatusTab()->tabText(0), QStringLiteral("10000 messages"));
  EXPECT_EQ(list->verticalScrollBar()->value(), 0);
  EXPECT_EQ(TopRow(), 0);

  // All of them again, then another folder and back.
  search(QString());
  ASSERT_EQ(v->StatusTab()->tabText(0), QStringLiteral("30000 messages"));
  EXPECT_EQ(TopRow(), 0);
  ScrollToBottom();
  ClickRow(v->FolderTree(), FindText(v->FolderTree(), QStringLiteral("Sent")));
  ClickRow(v->FolderTree(), FindText(v->FolderTree(), QStringLiteral("Inbox")));
  EXPECT_EQ(v->StatusTab()->tabText(0), QStringLiteral("30000 messages"));
  EXPECT_EQ(TopRow(), 0);

  // A search over all folders, and the same search over the page's folders once more.
  ScrollToBottom();
  QTest::mouseClick(v->AllFoldersBox(), Qt::LeftButton);
  search(QStringLiteral("Letter"));
  EXPECT_EQ(v->StatusTab()->tabText(0), QStringLiteral("20000 messages"));
  EXPECT_EQ(TopRow(), 0);
  ScrollToBottom();
  QTest::mouseClick(v->ClientBar()->Item(1), Qt::LeftButton);
  Settle();
  EXPECT_EQ(v->StatusTab()->tabText(0), QStringLiteral("5000 messages"));
  EXPECT_EQ(TopRow(), 0);
}
// The style the header is drawn with, recording the sort marks it is asked for.
class TMarkRecorder : public QProxyStyle {
 public:
  struct TMark {
    int Section;
    QStyleOptionHeader::SortIndicator Indicator;
    QRect Rect;
  };
  std::vector<TMark>* Marks;
  explicit TMarkRecorder(std::vector<TMark>* marks) : Marks(marks) {}
  void drawPrimitive(PrimitiveElement element, const QStyleOption* option, QPainter* painter,
                     const QWidget* widget) const override {
    if (const auto* h = qstyleoption_cast<const QStyleOptionHeader*>(option);
        h && element == PE_IndicatorHeaderArrow)
      Marks->push_back({h->section, h->sortIndicator, h->rect});
    QProxyStyle::drawPrimitive(element, option, painter, widget);
  }
};

TEST_F(ListView, TheSortMarkPointsUpForAscendingAndLeavesTheHeaderImageFree) {
  std::vector<TMarkRecorder::TMark> marks;
  QHeaderView* header = list->header();
  std::vector<int> images;
  for (const TListColumn& c : ListColumns())
    if (c.HeaderImage) images.push_back(c.Index);
  auto* style = new qt::THeaderStyle(new TMarkRecorder(&marks), images);
  style->setParent(header);
  header->setStyle(style);
  auto drawn = [&](int column) {
    marks.clear();
    header->repaint();
    for (const auto& m : marks)
      if (m.Section == column) return m;
    ADD_FAILURE() << "no sort mark in column " << column;
    return TMarkRecorder::TMark{};
  };

  v->Controller().SortByColumn(lcSubject);  // ascending
  EXPECT_EQ(drawn(lcSubject).Indicator, QStyleOptionHeader::SortUp);
  Screenshot(header, QStringLiteral("list-header-subject-ascending"));
  v->Controller().SortByColumn(lcSubject);
  EXPECT_EQ(drawn(lcSubject).Indicator, QStyleOptionHeader::SortDown);

  // An image column: the mark right of the image, which the header draws at its left margin.
  v->Controller().SortByColumn(lcPriority);
  const TMarkRecorder::TMark mark = drawn(lcPriority);
  EXPECT_EQ(mark.Indicator, QStyleOptionHeader::SortUp);
  const int left = header->sectionViewportPosition(lcPriority);
  const int width = header->sectionSize(lcPriority);
  const int image = header->style()->pixelMetric(QStyle::PM_HeaderMargin, nullptr, header) +
                    header->style()->pixelMetric(QStyle::PM_SmallIconSize, nullptr, header);
  EXPECT_GE(mark.Rect.left(), left + image) << "the mark covers the header image";
  EXPECT_LT(mark.Rect.right(), left + width);
  EXPECT_GE(mark.Rect.width(), 3);
  Screenshot(header, QStringLiteral("list-header-priority-ascending"));
}

}  // namespace
}  // namespace kv::test
