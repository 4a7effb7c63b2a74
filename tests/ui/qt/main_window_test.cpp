// The main window: its commands, the getting-started page, the window bar and its pop-up, the
// splash; error boxes are observed through the window's seam instead of shown.
#include <QAction>
#include <QApplication>
#include <QCursor>
#include <QEventLoop>
#include <QLabel>
#include <QMdiArea>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QPainter>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <fstream>

#include <unistd.h>

#include "base/error.h"
#include "core/memory_collector.h"
#include "storage/storage_file.h"
#include "system/offline_windows_platform.h"
#include "ui/qt/dpi.h"
#include "ui/qt/getting_started_page.h"
#include "ui/qt/images.h"
#include "ui/frame_commands.h"
#include "ui/history_file.h"
#include "ui/qt/mdi_button_group.h"
#include "ui/qt/message_list_view.h"
#include "ui/qt/qt_text.h"
#include "ui/qt/splash_window.h"
#include "viewer_support.h"

namespace kv::test {
namespace {

namespace fs = std::filesystem;

// The samples' history file with its first FAT sector placed past the end of the file: still a
// compound file by its header, damaged inside.
std::u16string DamagedHistory() {
  const fs::path damaged = RunFolder() / "damaged.qmr";
  fs::copy_file(SamplesHistory(), damaged, fs::copy_options::overwrite_existing);
  std::fstream file(damaged, std::ios::in | std::ios::out | std::ios::binary);
  file.seekp(0x4C);
  file.write("\x00\x10\x00\x00", 4);
  return damaged.u16string();
}
constexpr char16_t kDamagedReason[] = u"a FAT sector lies past the end of the file";

// Runs an event loop for a while, as the program's own runs: a deferred delete posted before it
// began, from inside an event, waits there until the loop ends.
void RunEventLoop(int milliseconds) {
  QEventLoop loop;
  QTimer::singleShot(milliseconds, &loop, &QEventLoop::quit);
  loop.exec();
}

// Refuses every open of `refused` as the file system refuses a file without read permission.
struct TRefusedFile {
  explicit TRefusedFile(std::u16string refused) {
    SetHistoryFileOpenHook([refused](std::u16string_view path) {
      if (path == refused)
        throw EStorageError(TStorageStatus::AccessDenied,
                            u"\"" + refused + u"\": cannot open the file (Permission denied)");
    });
  }
  ~TRefusedFile() { SetHistoryFileOpenHook({}); }
};

// Answers each modal error box as it comes with its OK button, noting its text and how many
// boxes stood open at that moment. `OnBox` looks at a box before it is answered.
class TBoxAnswers {
 public:
  TBoxAnswers() {
    QObject::connect(&FTimer, &QTimer::timeout, [this] {
      auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
      if (!box || !box->isVisible()) return;
      int open = 0;
      for (QWidget* widget : QApplication::allWidgets())
        open += qobject_cast<QMessageBox*>(widget) && widget->isVisible() ? 1 : 0;
      MostOpenAtOnce = std::max(MostOpenAtOnce, open);
      Texts << box->text();
      if (OnBox) OnBox(box);
      box->button(QMessageBox::Ok)->click();
    });
    FTimer.start(10);
  }
  QStringList Texts;
  int MostOpenAtOnce = 0;
  std::function<void(QMessageBox*)> OnBox;

 private:
  QTimer FTimer;
};

// The widget's picture with the popup menu drawn where it shows over it.
QString ScreenshotWithMenu(QWidget* widget, QMenu* menu, const QString& name) {
  Settle();
  QPixmap shot = widget->grab();
  QPainter painter(&shot);
  painter.drawPixmap(menu->pos() - widget->mapToGlobal(QPoint(0, 0)), menu->grab());
  painter.end();
  const QString path = Screenshot(widget, name);  // the path the screenshots go to
  shot.save(path);
  return path;
}

class MainWindow : public ::testing::Test {
 protected:
  TFrame frame{FakeContext()};
  qt::Twnd_zof_Main& w = *frame.Frame;
  QStringList boxes;  // "caption: text" of every error box

  void SetUp() override {
    w.OnErrorBox = [this](const QString& caption, const QString& text) {
      boxes << caption + ": " + text;
    };
    w.SetLocalDataFile(
        [](const TStartupFacts&) { return (RunFolder() / "local.qmr").u16string(); });
  }
  QStringList Captions() const {
    QStringList captions;
    for (auto* v : w.Viewers()) captions << v->windowTitle();
    return captions;
  }
  static void DeleteClosed() {
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    Settle();
  }
};

TEST_F(MainWindow, TheCommandLineRejoinsAPathWithBlanksAndDropsWhatNamesNoFileWithALine) {
  const fs::path folder = RunFolder() / "My Data";
  fs::create_directories(folder);
  fs::copy_file(SamplesHistory(), folder / "A_B.qmr", fs::copy_options::overwrite_existing);
  const std::u16string first = (RunFolder() / "My").u16string();
  w.SetCommandLine({first, u"Data/A_B.qmr"});
  w.OpenCommandLine();
  Settle();
  EXPECT_EQ(Captions(), QStringList{"A_B"});
  EXPECT_TRUE(boxes.isEmpty());

  TFrame other{FakeContext()};
  QStringList warnings;
  other.Frame->OnErrorBox = [this](const QString& c, const QString& t) { boxes << c + ": " + t; };
  other.Frame->OnCommandLineWarning = [&](const QString& line) { warnings << line; };
  other.Frame->SetCommandLine({u"no-such", u"file.qmr"});
  other.Frame->OpenCommandLine();
  EXPECT_TRUE(other.Frame->Viewers().empty());
  EXPECT_TRUE(boxes.isEmpty());
  EXPECT_EQ(warnings, QStringList{"no-such file.qmr: no such file"});
  EXPECT_TRUE(other.Frame->PageVisible());
}

TEST_F(MainWindow, AMissingFileLeavesTheFrameEmptyWithoutThePage) {
  ASSERT_TRUE(w.PageVisible());
  const std::u16string missing = (RunFolder() / "missing.qmr").u16string();
  w.OpenFile(std::vector<std::u16string>{missing});
  EXPECT_EQ(boxes, QStringList{"Error: File " + qt::Q(missing) + " does not exist."});
  EXPECT_TRUE(w.Viewers().empty());
  EXPECT_FALSE(w.PageVisible());
}

TEST_F(MainWindow, AFileThatFailsToLoadLeavesNoViewerAndBringsThePageBack) {
  const std::u16string file = SamplesHistory();
  const QString inUse =
      "Error: Cannot open file " + qt::Q(file) + ".\nthe file is in use by another open";
  {
    auto holder = OpenStorageFile(file, kModeReadWrite);  // a writer holds it: the load fails
    w.OpenFile(std::vector<std::u16string>{file});
  }
  EXPECT_EQ(boxes, QStringList{inUse});
  EXPECT_TRUE(w.Viewers().empty());
  EXPECT_TRUE(w.PageVisible());
  EXPECT_EQ(w.Bar()->MDIChildCount(), 0);

  // The open-path event tells the same; its viewer keeps the extension.
  boxes.clear();
  {
    auto holder = OpenStorageFile(file, kModeReadWrite);
    QCoreApplication::postEvent(&w, new qt::TOpenPathEvent(qt::Q(file)));
    QCoreApplication::sendPostedEvents(&w, qt::TOpenPathEvent::kType);
  }
  EXPECT_EQ(boxes, QStringList{inUse});
  EXPECT_EQ(w.Bar()->MDIChildCount(), 0);
  QCoreApplication::postEvent(&w, new qt::TOpenPathEvent(qt::Q(file)));
  Settle();
  EXPECT_EQ(Captions(), QStringList{"samples.qmr"});
}

// As the program starts: the window is shown before the event loop runs, and the command line
// opens from there.
TEST(CommandLine, AFileThatCannotBeOpenedLeavesThePageAndNoButtonAndWhatNamesNoFileGoesToStderr) {
  auto context = FakeContext();
  qt::Twnd_zof_Main w(*context, English());
  QStringList boxes, warnings;
  w.OnErrorBox = [&](const QString& caption, const QString& text) {
    boxes << caption + ": " + text;
  };
  w.OnCommandLineWarning = [&](const QString& line) { warnings << line; };
  const std::u16string damaged = DamagedHistory();
  w.SetCommandLine({damaged, u"no-such-file.qmr"});
  w.resize(1280, 800);
  w.show();
  RunEventLoop(300);
  EXPECT_EQ(boxes, QStringList{"Error: Cannot open file " + qt::Q(damaged) + ".\n" +
                               qt::Q(kDamagedReason)});
  EXPECT_EQ(warnings, QStringList{"no-such-file.qmr: no such file"});
  EXPECT_TRUE(w.Viewers().empty());
  EXPECT_EQ(w.Bar()->MDIChildCount(), 0);
  EXPECT_TRUE(w.PageVisible());
}

TEST_F(MainWindow, AFileThatCannotBeReadIsNamedWithItsReasonOnASecondLine) {
  const std::u16string damaged = DamagedHistory();
  const fs::path folder = RunFolder() / "a-folder.qmr";
  fs::create_directories(folder);
  const fs::path refused = RunFolder() / "refused.qmr";
  fs::copy_file(SamplesHistory(), refused, fs::copy_options::overwrite_existing);
  const TRefusedFile refuse(refused.u16string());
  const std::pair<std::u16string, std::u16string> cases[] = {
      {damaged, kDamagedReason},
      {folder.u16string(), u"is a folder, not a history file"},
      {refused.u16string(), u"cannot open the file (Permission denied)"},
  };
  for (const auto& [file, reason] : cases) {
    boxes.clear();
    w.OnChooseFile = [file = file] { return qt::Q(file); };
    w.Action("&Open...")->trigger();
    Settle();
    EXPECT_EQ(boxes, QStringList{"Error: Cannot open file " + qt::Q(file) + ".\n" + qt::Q(reason)});
    EXPECT_TRUE(w.Viewers().empty());
    EXPECT_EQ(w.Bar()->MDIChildCount(), 0);
    EXPECT_TRUE(w.PageVisible());
  }

  // The box itself: the reason beneath the line it always had.
  w.OnErrorBox = nullptr;
  w.OnChooseFile = [&] { return qt::Q(damaged); };
  TBoxAnswers answers;
  answers.OnBox = [](QMessageBox* box) {
    Screenshot(box, QStringLiteral("error-box-cannot-open-damaged"));
  };
  w.Action("&Open...")->trigger();
  Settle();
  ASSERT_EQ(answers.Texts.size(), 1);
  const QStringList lines = answers.Texts.front().split('\n');
  ASSERT_EQ(lines.size(), 2);
  EXPECT_EQ(lines[0], "Cannot open file " + qt::Q(damaged) + ".");
  EXPECT_EQ(lines[1], qt::Q(kDamagedReason));
  Screenshot(&w, QStringLiteral("main-after-a-file-that-cannot-be-opened"));
}

// A loop over the files names each missing one in a box of its own, the next only once the
// one before is closed.
TEST_F(MainWindow, ErrorBoxesAreModalAndComeOneAfterTheOther) {
  w.OnErrorBox = nullptr;
  const QString first = qt::Q((RunFolder() / "first-missing.qmr").u16string());
  const QString second = qt::Q((RunFolder() / "second-missing.qmr").u16string());
  TBoxAnswers answers;
  answers.OnBox = [this](QMessageBox* box) {
    EXPECT_EQ(box->windowTitle(), QStringLiteral("Error"));
    EXPECT_EQ(box->icon(), QMessageBox::Critical);
    EXPECT_EQ(box->windowModality(), Qt::ApplicationModal);
    EXPECT_EQ(box->parentWidget(), &w);
    if (box->text().contains(QStringLiteral("first")))
      Screenshot(box, QStringLiteral("error-box-file-does-not-exist"));
  };
  w.OpenFile(std::vector<std::u16string>{qt::U(first), qt::U(second)});
  // Both were answered before the loop returned, one at a time.
  EXPECT_EQ(answers.Texts, (QStringList{"File " + first + " does not exist.",
                                        "File " + second + " does not exist."}));
  EXPECT_EQ(answers.MostOpenAtOnce, 1);
  EXPECT_TRUE(w.Viewers().empty());
}

// Where the tests do not run as root, permissions alone refuse the file.
TEST_F(MainWindow, AFileWithoutReadPermissionIsNamedWithTheSystemsReason) {
  if (::geteuid() == 0) GTEST_SKIP() << "root reads every file: the open hook stands in for this";
  const fs::path file = RunFolder() / "no-permission.qmr";
  fs::copy_file(SamplesHistory(), file, fs::copy_options::overwrite_existing);
  fs::permissions(file, fs::perms::none);
  w.OpenFile(std::vector<std::u16string>{file.u16string()});
  fs::permissions(file, fs::perms::owner_read | fs::perms::owner_write);
  EXPECT_EQ(boxes, QStringList{"Error: Cannot open file " + qt::Q(file.u16string()) +
                               ".\ncannot open the file (Permission denied)"});
  EXPECT_TRUE(w.Viewers().empty());
}

TEST_F(MainWindow, LocalMachineTwiceGivesTwoViewersAndRefreshWithoutOneScans) {
  w.Refresh();  // no viewer: Local Machine
  Settle();
  ASSERT_EQ(w.Viewers().size(), 1u);
  const QString caption = w.Viewers()[0]->windowTitle();
  EXPECT_EQ(caption, qt::Q(LocalViewerCaption(frame.Context->Facts().MachineName,
                                              frame.Context->Facts().CurrentUserName)));
  w.OpenLocal();
  Settle();
  EXPECT_EQ(Captions(), (QStringList{caption, caption}));
  EXPECT_EQ(w.Bar()->MDIChildCount(), 2);
  EXPECT_FALSE(w.PageVisible());
  EXPECT_TRUE(boxes.isEmpty());
  EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);  // the splash's busy cursor is gone
  EXPECT_EQ(qt::CurrentSplash(), nullptr);

  // File › Close is enabled exactly with a viewer; the Windows menu's items likewise.
  w.SetControls();
  EXPECT_TRUE(w.Action("Close")->isEnabled());
  emit w.WindowsMenu()->aboutToShow();
  EXPECT_TRUE(w.Action("&Cascade")->isEnabled());
  w.Bar()->CloseAll();
  DeleteClosed();
  w.SetControls();
  emit w.WindowsMenu()->aboutToShow();
  EXPECT_FALSE(w.Action("Close")->isEnabled());
  EXPECT_FALSE(w.Action("Tile &Horizontally")->isEnabled());
  EXPECT_TRUE(w.PageVisible());
}

// The frame has no viewer active (it lost the focus): Refresh scans the one active last, and
// opens no new one.
TEST_F(MainWindow, RefreshWithNoViewerActiveScansTheOneThatWasActiveLast) {
  qt::Tmdi_zof_Viewer* local = w.OpenLocal();
  w.OpenFile(std::vector<std::u16string>{SamplesHistory()});
  Settle();
  w.Area()->setActiveSubWindow(local);
  Settle();
  local->Controller().SetSearchText(u"left over");  // a scan clears it
  w.Area()->setActiveSubWindow(nullptr);
  Settle();
  ASSERT_EQ(w.Area()->activeSubWindow(), nullptr);
  w.Refresh();
  Settle();
  EXPECT_EQ(local->Controller().SearchText(), u"");
  EXPECT_EQ(w.Viewers().size(), 2u);
  EXPECT_TRUE(boxes.isEmpty()) << boxes.join("\n").toStdString();
}

TEST_F(MainWindow, AMenuItemsShortHintShowsInTheStatusBarWhileItsMenuIsOpen) {
  QLabel* panel = w.StatusPanel(qt::Twnd_zof_Main::kHintPanel);
  EXPECT_EQ(panel->text(), QString());
  QAction* open = w.Action("&Open...");
  EXPECT_EQ(open->statusTip(), QStringLiteral("Open|Opens an existing file"));
  QMenu* file = w.FileMenu();
  QTest::mouseClick(w.menuBar(), Qt::LeftButton, {},
                    w.menuBar()->actionGeometry(file->menuAction()).center());
  Settle();
  ASSERT_TRUE(file->isVisible());
  QTest::mouseMove(file, file->actionGeometry(w.Action("Refresh")).center());
  Settle();
  EXPECT_EQ(panel->text(), QStringLiteral("Refresh"));
  QTest::mouseMove(file, file->actionGeometry(open).center());
  Settle();
  EXPECT_EQ(panel->text(), QStringLiteral("Open"));  // the part before the bar
  EXPECT_TRUE(panel->isVisible());
  EXPECT_GE(panel->contentsRect().width(), panel->fontMetrics().horizontalAdvance(panel->text()));
  ScreenshotWithMenu(&w, file, QStringLiteral("main-file-menu-hint"));
  // Closed, the panel shows what it showed before.
  QTest::keyClick(file, Qt::Key_Escape);
  Settle();
  EXPECT_FALSE(file->isVisible());
  EXPECT_EQ(panel->text(), QString());
}

TEST_F(MainWindow, AScanThatFindsNoMailStoreSaysSoInTheEmptyList) {
  qt::Tmdi_zof_Viewer* v = w.OpenLocal();
  Settle();
  const QString expected =
      "No mail store found for user " + qt::Q(frame.Context->Facts().CurrentUserName);
  EXPECT_EQ(qt::Q(v->Controller().EmptyListText()), expected);
  EXPECT_TRUE(boxes.isEmpty());
  // The text is painted where the rows would be: the empty list is not blank.
  const QImage list = v->MessageList()->viewport()->grab().toImage();
  const QRgb background = list.pixel(1, 1);
  int marked = 0;
  for (int y = 0; y < list.height(); ++y)
    for (int x = 0; x < list.width(); ++x) marked += list.pixel(x, y) != background ? 1 : 0;
  EXPECT_GT(marked, 50);
  Screenshot(&w, QStringLiteral("viewer-no-mail-store"));
}

TEST_F(MainWindow, TheWindowBarFollowsTheViewersAndItsPopUpTheLastPress) {
  const std::u16string file = SamplesHistory();
  w.OpenFile(std::vector<std::u16string>{file});
  w.OpenFile(std::vector<std::u16string>{file});
  Settle();
  qt::TMDIButtonGroup* bar = w.Bar();
  ASSERT_EQ(bar->MDIChildCount(), 2);
  auto viewers = w.Viewers();
  EXPECT_EQ(bar->ActiveMDIChild(), viewers[1]);
  // The maximised viewer's caption in the frame's title, as an MDI frame shows it.
  EXPECT_EQ(w.windowTitle(), QStringLiteral("Quorl Kolvane - [samples]"));
  bar->AddButton(viewers[0], 5, QString());  // the same window twice: still one button
  EXPECT_EQ(bar->MDIChildCount(), 2);

  // A right click on empty space: no hot button.
  const QPoint empty(bar->width() - 5, bar->height() / 2);
  QTest::mousePress(bar, Qt::RightButton, {}, empty);
  QTest::mouseRelease(bar, Qt::RightButton, {}, empty);
  w.PrepareBarMenu();
  const QList<QAction*> items = w.BarMenu()->actions();
  EXPECT_EQ(items[0]->text(), QStringLiteral("<none>"));
  int disabled = 0;
  for (QAction* a : items) disabled += !a->isSeparator() && !a->isEnabled() ? 1 : 0;
  EXPECT_EQ(disabled, 5);  // the title, Restore, Minimize, Maximize, Close
  EXPECT_EQ(w.BarMenu()->defaultAction()->text(), QStringLiteral("Close"));

  // A press on the first button makes it hot; a click brings its viewer forward.
  const QPoint first = bar->ButtonRect(0).center();
  QTest::mousePress(bar, Qt::RightButton, {}, first);
  w.PrepareBarMenu();
  EXPECT_EQ(items[0]->text(), QStringLiteral("samples"));
  EXPECT_TRUE(items[0]->isEnabled());
  QTest::mouseClick(bar, Qt::LeftButton, {}, first);
  Settle();
  EXPECT_EQ(w.Area()->activeSubWindow(), viewers[0]);
  EXPECT_EQ(bar->ActiveMDIChild(), viewers[0]);

  // Closing the active viewer: the selection follows the one the area activates next.
  viewers[0]->close();
  DeleteClosed();
  ASSERT_EQ(bar->MDIChildCount(), 1);
  EXPECT_EQ(bar->ActiveMDIChild(), viewers[1]);
  EXPECT_EQ(bar->HotButtonIndex(), -1);
}

TEST_F(MainWindow, TheBarGrowsByRowsAndIsTheOnlyOneOfItsFrame) {
  const std::u16string file = SamplesHistory();
  for (int i = 0; i < 7; ++i) w.OpenFile(std::vector<std::u16string>{file});
  Settle();
  qt::TMDIButtonGroup* bar = w.Bar();
  bar->setFixedWidth(500);
  Settle();
  // Three 150-pixel buttons to a row in 500 pixels: three rows, with bevels on both edges.
  EXPECT_EQ(bar->height(), 6 + 3 * qt::Scaled(bar, 22));
  // Each unfit owner is refused, before anything is built, with the rule it breaks.
  auto refusal = [](QWidget* owner) -> std::u16string {
    try {
      qt::TMDIButtonGroup bar(owner);
    } catch (const EKolvaneError& e) {
      return e.Message();
    }
    return u"(built)";
  };
  QWidget plain;
  QWidget child(&plain);
  EXPECT_EQ(refusal(&child), u"MDIButtonGroup can be put only on Form.");
  EXPECT_EQ(refusal(&plain), u"MDIButtonGroup can be put only on MDIForm.");
  EXPECT_EQ(refusal(&w), u"Only one MDIButtonGroup can be put on MDIForm.");
  EXPECT_EQ(plain.findChildren<qt::TMDIButtonGroup*>().size(), 0);
}

TEST_F(MainWindow, ThePageOpensWhatItsTextsSayAndShowsTheProductLine) {
  EXPECT_EQ(w.windowTitle(), QStringLiteral("Quorl Kolvane"));
  QUrl opened;
  w.OnOpenUrl = [&](const QUrl& url) { opened = url; };
  w.SetHomepage(QUrl(QStringLiteral("https://example.org/kolvane")));
  QTest::mouseClick(w.Page()->Logo(), Qt::LeftButton);
  EXPECT_EQ(opened, QUrl(QStringLiteral("https://example.org/kolvane")));
  bool asked = false;
  w.OnChooseFile = [&] {
    asked = true;
    return QString();  // cancelled
  };
  QTest::mouseClick(w.Page()->BrowseText(), Qt::LeftButton);
  EXPECT_TRUE(asked);
  EXPECT_TRUE(w.Viewers().empty());
  QTest::mouseClick(w.Page()->ScanText(), Qt::LeftButton);
  Settle();
  EXPECT_EQ(w.Viewers().size(), 1u);
  EXPECT_EQ(w.StatusPanel(0)->text(), qt::Q(frame.Context->Facts().CurrentUserName));
}

TEST_F(MainWindow, AnOfflineTreeWithSeveralUsersAsksWhichOne) {
  const fs::path tree = RunFolder() / "two-users";
  fs::create_directories(tree / "Users" / "anna");
  fs::create_directories(tree / "Users" / "bert");
  QStringList offered;
  w.OnChooseFolder = [&] { return QString::fromStdString(tree.string()); };
  w.OnChooseUser = [&](const QStringList& users) {
    offered = users;
    return QStringLiteral("bert");
  };
  w.Action("Scan Windows Folder...")->trigger();
  Settle();
  EXPECT_EQ(offered, (QStringList{"anna", "bert"}));
  ASSERT_EQ(w.Viewers().size(), 1u);
  EXPECT_TRUE(w.Viewers()[0]->windowTitle().endsWith("_BERT"))
      << w.Viewers()[0]->windowTitle().toStdString();
  EXPECT_TRUE(boxes.isEmpty()) << boxes.join("\n").toStdString();
  w.Bar()->CloseAll();  // the tree's context goes with its viewer
  DeleteClosed();
}

TEST(Splash, OneSplashAtATimeAndHideSplashSetsTheNormalCursorAlsoWhenItsWindowIsGone) {
  qt::ShowSplash();
  qt::Twnd_zof_Splash* first = qt::CurrentSplash();
  ASSERT_TRUE(first);
  qt::ShowSplash();  // again: the same window
  EXPECT_EQ(qt::CurrentSplash(), first);
  ASSERT_TRUE(QGuiApplication::overrideCursor());
  EXPECT_EQ(QGuiApplication::overrideCursor()->shape(), Qt::WaitCursor);
  qt::SplashProgress(QStringLiteral("Mozilla Thunderbird: Inbox (12 messages)"));
  EXPECT_EQ(first->LowerLine(), QStringLiteral("Mozilla Thunderbird: Inbox (12 messages)"));
  // Closed by other means, the splash is gone; the busy cursor stays until HideSplash.
  first->close();
  EXPECT_EQ(qt::CurrentSplash(), nullptr);
  ASSERT_TRUE(QGuiApplication::overrideCursor());
  qt::HideSplash();  // no splash shown: it only sets the normal cursor
  EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
  qt::ShowSplash();
  qt::HideSplash();
  EXPECT_EQ(qt::CurrentSplash(), nullptr);
  EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
}

// A scan that fails half-way (a writer holds the history file) ends with its splash gone and
// the normal cursor back, and the failure in a box; the viewer stays.
TEST(Splash, AScanThatFailsTakesItsSplashAndBusyCursorAlong) {
  TFrame frame{std::make_unique<TSystemContext>(OpenOfflineWindowsTree(SamplesDir()))};
  qt::Twnd_zof_Main& w = *frame.Frame;
  QStringList boxes;
  w.OnErrorBox = [&](const QString& caption, const QString& text) {
    boxes << caption + ": " + text;
  };
  const std::u16string history = (RunFolder() / "failing-scan.qmr").u16string();
  w.SetLocalDataFile([&](const TStartupFacts&) { return history; });
  qt::Tmdi_zof_Viewer* v = w.OpenLocal();
  Settle();
  ASSERT_TRUE(boxes.isEmpty()) << boxes.join("\n").toStdString();
  TViewerController& c = v->Controller();
  bool splashShown = false;
  Qt::CursorShape cursor = Qt::ArrowCursor;
  c.ShowSplash = [&, show = c.ShowSplash] {
    show();
    splashShown = qt::CurrentSplash() != nullptr;
    if (const QCursor* busy = QGuiApplication::overrideCursor()) cursor = busy->shape();
  };
  {
    auto holder = OpenStorageFile(history, kModeReadWrite);
    w.Refresh();
  }
  EXPECT_TRUE(splashShown);
  EXPECT_EQ(cursor, Qt::WaitCursor);
  ASSERT_EQ(boxes.size(), 1);
  EXPECT_TRUE(boxes.front().contains(QStringLiteral("in use"))) << boxes.front().toStdString();
  EXPECT_EQ(qt::CurrentSplash(), nullptr);
  EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
  EXPECT_EQ(w.Viewers().size(), 1u);
}

TEST_F(MainWindow, Screenshots) {
  const QString page = Screenshot(&w, QStringLiteral("main-getting-started"));
  EXPECT_FALSE(QImage(page).isNull());
  const std::u16string file = SamplesHistory();
  w.OpenFile(std::vector<std::u16string>{file});
  w.OpenLocal();
  Settle();
  w.TileVertically();
  Settle();
  const auto viewers = w.Viewers();
  ASSERT_EQ(viewers.size(), 2u);
  EXPECT_EQ(viewers[0]->geometry().top(), viewers[1]->geometry().top());  // side by side
  EXPECT_LT(viewers[0]->geometry().right(), viewers[1]->geometry().left() + 1);
  Screenshot(&w, QStringLiteral("main-two-viewers-tiled"));
  w.TileHorizontally();
  Settle();
  EXPECT_EQ(viewers[0]->geometry().left(), viewers[1]->geometry().left());  // one above the other
  qt::ShowSplash(&w);
  qt::SplashProgress(QStringLiteral("Windows Mail: Inbox (4 messages)"));
  Screenshot(qt::CurrentSplash(), QStringLiteral("splash-during-scan"));
  qt::HideSplash();
}

}  // namespace
}  // namespace kv::test
