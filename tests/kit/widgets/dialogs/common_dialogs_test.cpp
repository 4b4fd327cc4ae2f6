// The shared dialogs: the confirmation's close box and tones, the date
// picker's month page and results, the tutorial dialog's video states, the
// table-sheet frame's sizes and title row, and each drawn at a phone and a
// tablet width.

#include <gtest/gtest.h>

#include <QQmlContext>
#include <QQmlEngine>
#include <QQuickItem>
#include <QSignalSpy>

#include "kit/widgets/common_dialogs.h"
#include "kit/widgets/qml_registration.h"
#include "tests/kit/keyboard/qml_test_window.h"
#include "tests/kit/widgets/dialogs/dialog_test_support.h"
#include "tests/support/async.h"
#include "tests/support/manual_clock.h"
#include "tests/support/qt_print.h"
#include "tests/support/real_input.h"
#include "tests/support/screenshot.h"

namespace oklavo {
namespace {

using namespace std::chrono_literals;
using testing::ManualClock;
using testing::QmlTestWindow;
using testing::tapItem;

// ---------------------------------------------------------------- sizes

TEST(DialogSizes, FramesFollowTheWindow) {
  // 504 is 84% of 600. The same share of 400 and 900 would be 336 and 756, but the results are 360
  // and 620, so small windows meet a floor and large ones a ceiling.
  for (const auto& [height, bounded] : std::vector<std::pair<double, double>>{{400, 360}, {600, 504}, {900, 620}})
    EXPECT_DOUBLE_EQ(dialog_sizes::tableManagementBoundedHeight(height), bounded) << height;
  // The width is the window's less 32, up to a cap: 400 gives 368, and 1280 stops at 420. The
  // optional second argument replaces the cap, so 380 with a cap of 360 gives 348.
  EXPECT_DOUBLE_EQ(dialog_sizes::tableManagementWidth(400), 368);
  EXPECT_DOUBLE_EQ(dialog_sizes::tableManagementWidth(1280), 420);
  EXPECT_DOUBLE_EQ(dialog_sizes::tableManagementWidth(1280, 360), 360);
  EXPECT_DOUBLE_EQ(dialog_sizes::tableManagementWidth(380, 360), 348);
  // Same margin of 32 with a cap of 480: 390 gives 358.
  EXPECT_DOUBLE_EQ(dialog_sizes::confirmWidth(390), 358);
  EXPECT_DOUBLE_EQ(dialog_sizes::confirmWidth(1024), 480);
}

// ---------------------------------------------------------------- date picker

TEST(DatePicker, TheMonthPageKeepsWithinItsLimits) {
  // The clock stands in December while the initial date is in February, so the page shown tells
  // which of the two was used.
  ManualClock clock(QDateTime(QDate(2026, 12, 15), QTime(18, 40), Qt::LocalTime));
  // The dates are the first allowed day, the initial day and the last allowed day, in that order.
  DatePickerModel model(QDate(2000, 1, 1), QDate(2026, 2, 10), QDate(2100, 1, 1), &clock);
  EXPECT_EQ(model.shownMonth(), QDate(2026, 2, 1));
  EXPECT_EQ(model.monthTitle(), "Şubat 2026");
  const QVariantList days = model.days();
  // Six weeks of seven days. 1 February 2026 is a Sunday, so its week, and with it the page,
  // starts on Monday 26 January.
  ASSERT_EQ(days.size(), 42);
  EXPECT_EQ(days.first().toMap().value("iso").toString(), "2026-01-26") << "weeks start on Monday";
  int selected = 0;
  for (const QVariant& d : days) selected += d.toMap().value("selected").toBool() ? 1 : 0;
  // The page also holds days of the neighbouring months, yet just the initial date may be marked.
  EXPECT_EQ(selected, 1);

  // Without an initial date the page shows today's month.
  DatePickerModel empty(QDate(2000, 1, 1), QDate(), QDate(2100, 1, 1), &clock);
  EXPECT_EQ(empty.shownMonth(), QDate(2026, 12, 1));

  // The arrows stop at the limits; days outside them cannot be picked.
  DatePickerModel narrow(QDate(2026, 3, 5), QDate(2026, 3, 20), QDate(2026, 4, 10), &clock);
  // The first allowed day is 5 March, so no day of February could be picked and the page cannot go
  // back.
  EXPECT_FALSE(narrow.canGoBack());
  // Calling the step at a limit is allowed and leaves the page where it is, so callers need not
  // ask canGoBack or canGoForward first.
  narrow.previousMonth();
  EXPECT_EQ(narrow.shownMonth(), QDate(2026, 3, 1));
  narrow.nextMonth();
  EXPECT_EQ(narrow.shownMonth(), QDate(2026, 4, 1));
  EXPECT_FALSE(narrow.canGoForward());
  narrow.nextMonth();
  EXPECT_EQ(narrow.shownMonth(), QDate(2026, 4, 1));
  QSignalSpy picked(&narrow, &DatePickerModel::picked);
  // One day before the first limit, one day after the last, a date not in ISO form and an empty
  // text: each is dropped without a signal.
  for (const char* refused : {"2026-03-04", "2026-04-11", "31.03.2026", ""}) narrow.pickDay(QString::fromLatin1(refused));
  EXPECT_EQ(picked.count(), 0);
  // The limits themselves can be picked.
  narrow.pickDay(QStringLiteral("2026-04-10"));
  ASSERT_EQ(picked.count(), 1);
  EXPECT_EQ(picked.at(0).at(0).toDate(), QDate(2026, 4, 10));
}

// pickToday does not apply the limits that pickDay does: the last allowed day is 31 December 2001,
// yet the clock's 15 December 2026 is reported. Half a minute before midnight still counts as that
// local day.
TEST(DatePicker, TodayIsTheClocksDateEvenOutsideTheLimits) {
  ManualClock clock(QDateTime(QDate(2026, 12, 15), QTime(23, 59, 30), Qt::LocalTime));
  DatePickerModel model(QDate(2000, 1, 1), QDate(2001, 5, 5), QDate(2001, 12, 31), &clock);
  QSignalSpy picked(&model, &DatePickerModel::picked);
  QSignalSpy dismissed(&model, &DatePickerModel::dismissed);
  model.pickToday();
  ASSERT_EQ(picked.count(), 1);
  EXPECT_EQ(picked.at(0).at(0).toDate(), QDate(2026, 12, 15));
  // Leaving without a date has its own signal, so picked does not have to carry an empty date.
  model.cancel();
  EXPECT_EQ(dismissed.count(), 1);
}

// ---------------------------------------------------------------- tutorial

class FakeVideo : public VideoController {
 public:
  // Counts itself in the caller's counter and out again on destruction, so a test can tell how
  // many controllers still exist. The counter is not owned and must outlive the object.
  explicit FakeVideo(int* alive) : alive_(alive) { ++*alive_; }
  ~FakeVideo() override { --*alive_; }
  // Just notes the address. The tests emit prepared or failed themselves and so decide when and
  // how the loading ends.
  void prepare(const QUrl& url) override { asked = url; }
  QUrl asked;

 private:
  int* alive_;
};

// Runs the deletions the model left for later.
void releaseDeferred() { QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete); }

// Declare it before the models of a test: locals are destroyed in reverse order, so the models
// then hand over their controllers before this destructor flushes the deletions.
struct VideoWorld {
  // The models go first; what they left for later is deleted while the
  // counter still exists.
  ~VideoWorld() { releaseDeferred(); }
  int alive = 0;
  // The newest controller made by the factory. It does not own it and turns null when the
  // controller is deleted.
  QPointer<FakeVideo> last;
  // The function captures this, so the world must stay in place while a model can still call it.
  // Each call passes ownership to the model and keeps just an observing pointer in last.
  TutorialIntroModel::ControllerFactory factory() {
    return [this] {
      auto video = std::make_unique<FakeVideo>(&alive);
      last = video.get();
      return std::unique_ptr<VideoController>(std::move(video));
    };
  }
};

TEST(TutorialIntro, PreparesTheVideoThenShowsReadyOrTheFailure) {
  VideoWorld world;
  TutorialIntroModel model(world.factory());
  model.setVideoUrl(QStringLiteral("https://cdn.example.test/tanitim.mp4"));
  ASSERT_TRUE(world.last);
  // The controller is created and given its address within setVideoUrl, with no event loop needed
  // in between.
  EXPECT_EQ(world.last->asked, QUrl("https://cdn.example.test/tanitim.mp4"));
  EXPECT_FALSE(model.failed());
  EXPECT_FALSE(model.ready());
  EXPECT_EQ(model.description(), "Tanıtım içeriği.");
  // Until this signal the model is neither ready nor failed, which is the loading state.
  Q_EMIT world.last->prepared();
  EXPECT_TRUE(model.ready());
  EXPECT_TRUE(model.hasController());

  // From here on last points at the second model's controller; the first model keeps its own.
  TutorialIntroModel failing(world.factory());
  failing.setVideoUrl(QStringLiteral("http://127.0.0.1:9/yok.mp4"));
  Q_EMIT world.last->failed();
  EXPECT_TRUE(failing.failed());
  EXPECT_FALSE(failing.hasController());
  // The model lets go of the controller at once but deletes it later, so the count is right only
  // after this flush. The one left belongs to the first model, which is still ready.
  releaseDeferred();
  EXPECT_EQ(world.alive, 1) << "the failed controller is released";
}

// Empty, blank, without a scheme, with another scheme, without a host and a local file: each fails
// inside setVideoUrl, so no signal from a controller is needed to reach the failed state.
TEST(TutorialIntro, UnusableAddressesFailWithoutAController) {
  VideoWorld world;
  for (const char* url : {"", "   ", "not a url", "ftp://cdn.example.test/a.mp4", "http://", "file:///etc/passwd"}) {
    // A new model for each address, so that a failure cannot carry over from the one before.
    TutorialIntroModel model(world.factory());
    model.setVideoUrl(QString::fromLatin1(url));
    EXPECT_TRUE(model.failed()) << url;
    EXPECT_FALSE(model.hasController()) << url;
  }
  EXPECT_EQ(world.alive, 0);
}

TEST(TutorialIntro, ClosingWhilePreparingReleasesTheControllerAndALateResultChangesNothing) {
  VideoWorld world;
  TutorialIntroModel model(world.factory());
  model.setVideoUrl(QStringLiteral("https://cdn.example.test/tanitim.mp4"));
  QPointer<FakeVideo> video = world.last;
  // Attached after the address is set, so it counts just what teardown and the late signal cause;
  // both have to stay silent.
  QSignalSpy changed(&model, &TutorialIntroModel::stateChanged);
  model.teardown();
  EXPECT_FALSE(model.hasController());
  // The controller may be gone already or still be waiting for its deletion. In the second case it
  // can still emit, and the model must no longer listen.
  if (video) Q_EMIT video->prepared();
  EXPECT_FALSE(model.ready());
  EXPECT_EQ(changed.count(), 0);
  releaseDeferred();
  EXPECT_EQ(world.alive, 0);
}

TEST(TutorialIntro, TheMediaPlayerReportsAnUnreachableVideoAsFailed) {
  // Built without the fake factory, so the failure has to come from the model's default
  // controller. It arrives asynchronously, hence the generous wait.
  TutorialIntroModel model;
  model.setVideoUrl(QStringLiteral("http://127.0.0.1:9/tanitim.mp4"));
  EXPECT_TRUE(testing::waitUntil([&] { return model.failed(); }, 10s));
}

// ---------------------------------------------------------------- in a window

const QByteArray kWindow = QByteArrayLiteral(
    "import QtQuick\nimport QtQuick.Window\nimport Oklavo.Kit\n"
    "Window {\n  width: %W; height: %H; visible: true\n"
    "  property var log: []\n"
    "  property var lastResult: 'none'\n"
    "  readonly property color themeDestructive: Theme.errorContainer\n"
    "  readonly property color themeNeutral: Theme.surfaceContainerHighest\n"
    "  Item { id: page; anchors.fill: parent\n%BODY\n  }\n}\n");

// Puts a QML body into the window template, whose log and lastResult properties let the body
// report back to the test. The body goes in last, so a "%W" or "%H" inside it would be left as it
// is.
QByteArray windowQml(const QByteArray& body, int width = 390, int height = 760) {
  QByteArray out = kWindow;
  out.replace("%W", QByteArray::number(width)).replace("%H", QByteArray::number(height)).replace("%BODY", body);
  return out;
}

TEST(CommonDialogsInAWindow, TheConfirmCloseBoxRunsOnlyOnCloseAndTonesColourTheButtons) {
  QmlTestWindow screen(windowQml(
      "AppConfirmDialog { id: confirm; objectName: 'confirm'\n"
      "  title: 'Park edilmiş fiş silinsin mi?'; message: 'Bu işlem geri alınamaz.'\n"
      "  onClose: () => { log = log.concat(['close']) }\n"
      "  leftAction: ({ label: 'Vazgeç', tone: 'neutral', onPressed: () => { log = log.concat(['left']) } })\n"
      "  rightAction: ({ label: 'Sil', tone: 'destructive', onPressed: () => { log = log.concat(['right']) } })\n"
      "  Component.onCompleted: open() }\n"));
  // Prints the QML warnings on failure, since a mistake in the snippet otherwise shows up just as
  // missing items.
  ASSERT_TRUE(screen.ok()) << screen.warnings().join('\n').toStdString();
  QmlTestWindow::settle();
  auto* root = screen.window();
  tapItem(root, screen.find("appConfirmDialogClose"));
  EXPECT_EQ(root->property("log").toStringList(), QStringList{"close"});
  EXPECT_TRUE(screen.find("confirm")->property("opened").toBool()) << "the dialog never closes itself";
  tapItem(root, screen.find("appConfirmDialogRight"));
  tapItem(root, screen.find("appConfirmDialogLeft"));
  // Each button adds its own entry and nothing more. The taps go on working because the dialog
  // leaves closing to its callbacks.
  EXPECT_EQ(root->property("log").toStringList(), (QStringList{"close", "right", "left"}));

  auto* right = screen.find("appConfirmDialogRight");
  auto* left = screen.find("appConfirmDialogLeft");
  // The colours are compared with theme values that the window template exposes, so a change of
  // theme does not break the test.
  EXPECT_EQ(right->property("color").value<QColor>(), root->property("themeDestructive").value<QColor>());
  EXPECT_EQ(left->property("color").value<QColor>(), root->property("themeNeutral").value<QColor>());
  // Both corners are mapped to the scene, as x alone is relative to each item's own parent.
  EXPECT_LT(left->mapToScene({0, 0}).x(), right->mapToScene({0, 0}).x());
  // The default test window is 390 wide, and 390 less 32 is 358, as in the size rules above.
  EXPECT_DOUBLE_EQ(screen.find("appConfirmDialogCard")->width(), 358);
}

// Tiles beneath the dialogs take taps with a TapHandler, as the sales grid's
// product cards do; a MouseArea in the middle of each stands for other pages.
const QByteArray kTilesBeneath = QByteArrayLiteral(
    "GridView { anchors.fill: parent; cellWidth: 100; cellHeight: 100; model: 120\n"
    "  delegate: Rectangle { width: 96; height: 96; color: 'lightgray'\n"
    "    TapHandler { onTapped: log = log.concat(['tile']) }\n"
    "    MouseArea { anchors.fill: parent; anchors.margins: 30; onClicked: log = log.concat(['area']) } } }\n");

// The log shows who received each click: "tile" or "area" would mean that it went through the
// dialog to the page. The key uses a TapHandler as the tiles do, so handlers of the same kind lie
// on top of each other.
TEST(CommonDialogsInAWindow, ClicksInsideADialogNeverReachThePageBeneath) {
  QmlTestWindow screen(windowQml(kTilesBeneath +
                                     "AppModalDialog { id: modal; objectName: 'modal'\n"
                                     "  onClosed: log = log.concat(['closed'])\n"
                                     "  Rectangle { objectName: 'card'; anchors.centerIn: parent; width: 300; height: 300\n"
                                     "    MouseArea { anchors.fill: parent }\n"
                                     "    Rectangle { objectName: 'key'; width: 80; height: 80; color: 'steelblue'\n"
                                     "      TapHandler { onTapped: log = log.concat(['key']) } } }\n"
                                     "  Component.onCompleted: open() }\n",
                                 1280, 800));
  ASSERT_TRUE(screen.ok()) << screen.warnings().join('\n').toStdString();
  QmlTestWindow::settle();
  auto* root = screen.window();
  tapItem(root, screen.find("key"));
  tapItem(root, screen.find("key"));
  // The card swallows this tap: no new entry follows and the dialog stays open.
  tapItem(root, screen.find("card"));
  EXPECT_EQ(root->property("log").toStringList(), (QStringList{"key", "key"}));
  EXPECT_TRUE(screen.find("modal")->property("opened").toBool());
  // The card covers 490 to 790 across and 250 to 550 down, so this point is beside it. It also
  // lies on the MouseArea of the tile that starts at 100, 100, which spans 130 to 166, yet
  // "closed" must be the only new entry.
  QTest::mouseClick(root, Qt::LeftButton, Qt::NoModifier, QPoint(150, 150));  // the barrier
  testing::drainEvents();
  EXPECT_EQ(root->property("log").toStringList(), (QStringList{"key", "key", "closed"}));
  EXPECT_FALSE(screen.find("modal")->property("opened").toBool());
  // Ten pixels into the same tile and outside its MouseArea, so "tile" is logged and not "area".
  // It proves that a closed dialog no longer blocks the page.
  QTest::mouseClick(root, Qt::LeftButton, Qt::NoModifier, QPoint(110, 110));  // closed: the tile's again
  testing::drainEvents();
  EXPECT_EQ(root->property("log").toStringList(), (QStringList{"key", "key", "closed", "tile"}));
}

// The mouse wheel over an open dialog: a list inside it scrolls, the list of
// the page behind it never, wherever over the dialog the wheel turns (its
// list, its list scrolled to the end, its card, the dimmed barrier).
TEST(CommonDialogsInAWindow, TheWheelOverADialogNeverScrollsThePageBeneath) {
  // The inner list holds 12 rows of 40, so 480 in a view of 300, and can scroll by 180. The page's
  // list writes to the log the first time it leaves its top, which also catches a movement that
  // later returns to zero.
  QmlTestWindow screen(windowQml(
      "ListView { objectName: 'beneath'; anchors.fill: parent; model: 200\n"
      "  delegate: Rectangle { width: 1280; height: 40; color: index % 2 ? 'white' : 'lightgray' }\n"
      "  onContentYChanged: if (contentY !== 0 && log.length === 0) log = ['beneath'] }\n"
      "AppModalDialog { objectName: 'modal'\n"
      "  Rectangle { objectName: 'card'; anchors.centerIn: parent; width: 400; height: 400\n"
      "    MouseArea { anchors.fill: parent }\n"
      "    ListView { objectName: 'inner'; y: 100; width: 400; height: 300; clip: true; model: 12\n"
      "      delegate: Rectangle { width: 400; height: 40; color: index % 2 ? 'white' : 'steelblue' } } }\n"
      "  Component.onCompleted: open() }\n",
      1280, 800));
  ASSERT_TRUE(screen.ok()) << screen.warnings().join('\n').toStdString();
  QmlTestWindow::settle();
  auto* root = screen.window();
  QQuickItem* inner = screen.find("inner");
  QQuickItem* card = screen.find("card");
  ASSERT_TRUE(inner && card);
  QQuickItem* beneath = screen.find("beneath");
  // Notches of a mouse wheel, each let run out on both lists.
  const auto turn = [&](QPointF at, int times) {
    for (int i = 0; i < times; ++i) {
      testing::wheelNotch(root, at);
      // A wheel turn may set off an animated scroll, so both lists have to be at rest before the
      // next turn or check. A fatal failure in here leaves just the lambda, which is why the calls
      // are wrapped in ASSERT_NO_FATAL_FAILURE.
      ASSERT_TRUE(testing::waitUntil([&] {
        return !inner->property("moving").toBool() && !beneath->property("moving").toBool();
      }, 5s));
    }
  };
  const QPointF overInner = inner->mapToScene(QPointF(200, 150));
  ASSERT_NO_FATAL_FAILURE(turn(overInner, 1));
  EXPECT_GT(inner->property("contentY").toReal(), 0) << "the dialog's own list takes the wheel";
  // How far one notch scrolls is not fixed, so the list is turned until it reports its end, with
  // 40 turns as the bound against an endless loop.
  for (int i = 0; i < 40 && !inner->property("atYEnd").toBool(); ++i) ASSERT_NO_FATAL_FAILURE(turn(overInner, 1));
  ASSERT_TRUE(inner->property("atYEnd").toBool());
  // At its end the inner list has no use for the wheel, and this is where a turn could pass on to
  // the page.
  ASSERT_NO_FATAL_FAILURE(turn(overInner, 3));  // on past its end
  // The inner list starts 100 below the top of the card, so 50 down is bare card.
  ASSERT_NO_FATAL_FAILURE(turn(card->mapToScene(QPointF(200, 50)), 3));
  ASSERT_NO_FATAL_FAILURE(turn(QPointF(100, 100), 3));  // the barrier
  EXPECT_EQ(root->property("log").toStringList(), QStringList{});
  EXPECT_EQ(beneath->property("contentY").toReal(), 0);
}

// Four taps but three entries: the one on the card itself must do nothing, neither close the
// dialog nor reach a tile.
TEST(CommonDialogsInAWindow, TheConfirmDialogsButtonsNeverReachThePageBeneath) {
  QmlTestWindow screen(windowQml(kTilesBeneath +
                                     "AppConfirmDialog { objectName: 'confirm'; title: 'Silinsin mi?'; message: 'Emin misiniz?'\n"
                                     "  onClose: () => { log = log.concat(['close']) }\n"
                                     "  leftAction: ({ label: 'Vazgeç', tone: 'neutral', onPressed: () => { log = log.concat(['left']) } })\n"
                                     "  rightAction: ({ label: 'Sil', tone: 'destructive', onPressed: () => { log = log.concat(['right']) } })\n"
                                     "  Component.onCompleted: open() }\n",
                                 1280, 800));
  ASSERT_TRUE(screen.ok()) << screen.warnings().join('\n').toStdString();
  QmlTestWindow::settle();
  auto* root = screen.window();
  tapItem(root, screen.find("appConfirmDialogRight"));
  tapItem(root, screen.find("appConfirmDialogLeft"));
  tapItem(root, screen.find("appConfirmDialogCard"));
  tapItem(root, screen.find("appConfirmDialogClose"));
  EXPECT_EQ(root->property("log").toStringList(), (QStringList{"right", "left", "close"}));
}

TEST(CommonDialogsInAWindow, TheDatePickerClosesWithADayTodayOrNothing) {
  ManualClock clock(QDateTime(QDate(2026, 12, 15), QTime(18, 0), Qt::LocalTime));
  // The picker is created inside QML, where this test hands it no clock, so the default time is
  // replaced instead. Clock and override are declared before the window and so outlive it.
  DefaultTimeOverride time(clock, clock);
  QmlTestWindow screen(windowQml(
      "AppDatePickerDialog { id: picker; objectName: 'picker'\n"
      "  onClosed: (result) => { lastResult = result === undefined ? 'none' : Qt.formatDate(result, 'yyyy-MM-dd') } }\n"));
  ASSERT_TRUE(screen.ok()) << screen.warnings().join('\n').toStdString();
  QObject* picker = screen.find("picker");
  // Passes the first day, the initial day and the last day. They go over as QDateTime, which QML
  // sees as a JavaScript Date; an invalid time with a valid date means midnight.
  auto show = [&](const QVariant& initial) {
    QMetaObject::invokeMethod(picker, "show", Q_ARG(QVariant, QVariant::fromValue(QDateTime(QDate(2000, 1, 1), QTime()))),
                              Q_ARG(QVariant, initial),
                              Q_ARG(QVariant, QVariant::fromValue(QDateTime(QDate(2100, 1, 1), QTime()))));
    QmlTestWindow::settle();
  };
  auto* root = screen.window();

  show(QVariant::fromValue(QDateTime(QDate(2026, 11, 3), QTime())));
  EXPECT_EQ(screen.find("appDatePickerMonth")->property("text").toString(), "Kasım 2026");
  tapItem(root, screen.find("appDatePickerDay_2026-11-20"));
  EXPECT_EQ(root->property("lastResult").toString(), "2026-11-20");
  EXPECT_FALSE(picker->property("opened").toBool());

  // An invalid initial date opens the picker with no day chosen beforehand.
  show(QVariant());
  tapItem(root, screen.find("appDatePickerToday"));
  EXPECT_EQ(root->property("lastResult").toString(), "2026-12-15");

  for (const char* way : {"appDatePickerCancel", "appModalDialogBarrier"}) {
    // Overwrites the result of the round before, so that "none" can only come from this closing.
    root->setProperty("lastResult", "pending");
    show(QVariant());
    auto* target = screen.find(way);
    if (QString::fromLatin1(way) == u"appModalDialogBarrier") {
      // A tap beside the card.
      QTest::mouseClick(root, Qt::LeftButton, Qt::NoModifier, QPoint(5, 5));
      testing::drainEvents();
    } else {
      tapItem(root, target);
    }
    EXPECT_EQ(root->property("lastResult").toString(), "none") << way;
  }
}

// The range calendar, clicked as a person does: the first day marks the
// start and keeps it open; the second closes with the range. Today is 15
// December 2026, the last day that can be picked.
TEST(CommonDialogsInAWindow, TheRangeCalendarClosesWithTwoDaysTodayOrNothing) {
  ManualClock clock(QDateTime(QDate(2026, 12, 15), QTime(18, 0), Qt::LocalTime));
  DefaultTimeOverride time(clock, clock);
  QmlTestWindow screen(windowQml(
      "AppDatePickerDialog { id: picker; objectName: 'picker'\n"
      "  onClosed: (range) => { lastResult = range === undefined ? 'none'\n"
      "    : Qt.formatDate(range.start, 'MM-dd') + '..' + Qt.formatDate(range.end, 'MM-dd') } }\n"));
  ASSERT_TRUE(screen.ok()) << screen.warnings().join('\n').toStdString();
  QObject* picker = screen.find("picker");
  auto* root = screen.window();
  const auto at = [](int month, int day) { return QVariant::fromValue(QDateTime(QDate(2026, month, day), QTime())); };
  struct Case {
    const char* what;
    // Left invalid, they open the calendar without a range.
    QVariant start, end;  // the range the calendar opens with
    std::vector<const char*> clicks;
    const char* result;  // "open": still open
  };
  // A second day before the first becomes the new start: 10, then 3, then 5 December gives 3 to 5.
  // The 15th closes at once because no later day can be picked, and "Bugün" after a start on the
  // 7th ends the range at 7 to 15.
  const Case cases[] = {
      {"two days", {}, {}, {"appDatePickerDay_2026-12-03", "appDatePickerDay_2026-12-10"}, "12-03..12-10"},
      {"an earlier second day moves the start",
       {},
       {},
       {"appDatePickerDay_2026-12-10", "appDatePickerDay_2026-12-03", "appDatePickerDay_2026-12-05"},
       "12-03..12-05"},
      {"the same day twice", {}, {}, {"appDatePickerDay_2026-12-07", "appDatePickerDay_2026-12-07"}, "12-07..12-07"},
      {"one day marked stays open", {}, {}, {"appDatePickerDay_2026-12-07"}, "open"},
      {"a day after today is refused", {}, {}, {"appDatePickerDay_2026-12-07", "appDatePickerDay_2026-12-20"}, "open"},
      {"the last day at once", {}, {}, {"appDatePickerDay_2026-12-15"}, "12-15..12-15"},
      {"Bugün alone", {}, {}, {"appDatePickerToday"}, "12-15..12-15"},
      {"a start, then Bugün", {}, {}, {"appDatePickerDay_2026-12-07", "appDatePickerToday"}, "12-07..12-15"},
      {"a start, then İptal", at(12, 1), at(12, 4), {"appDatePickerDay_2026-12-07", "appDatePickerCancel"}, "none"},
      {"the close box", at(12, 1), at(12, 4), {"appDatePickerClose"}, "none"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // This text survives just as long as the dialog has not closed, so a case that expects "open"
    // checks that no result was reported.
    root->setProperty("lastResult", "open");
    // The last argument is today at the clock's time and sets the last day that can be picked.
    QMetaObject::invokeMethod(picker, "showRange", Q_ARG(QVariant, QVariant::fromValue(QDateTime(QDate(2000, 1, 1), QTime()))),
                              Q_ARG(QVariant, c.start), Q_ARG(QVariant, c.end),
                              Q_ARG(QVariant, QVariant::fromValue(QDateTime(QDate(2026, 12, 15), QTime(18, 0)))));
    QmlTestWindow::settle();
    // 1 December 2026 is a Tuesday, so 30 November is on the same page and can be checked as the
    // day before the range; the 5th is the day after it.
    if (c.start.isValid()) {
      // The range it opened with shows selected, the days around it not.
      for (const auto& [day, selected] : std::vector<std::pair<const char*, bool>>{
               {"2026-11-30", false}, {"2026-12-01", true}, {"2026-12-04", true}, {"2026-12-05", false}}) {
        QVariantMap cell;
        // Reads the selection from the picker's model rather than from the drawn cells, looking
        // the day up by its ISO date.
        for (const QVariant& d : picker->property("model").value<QObject*>()->property("days").toList())
          if (d.toMap().value("iso").toString() == QLatin1String(day)) cell = d.toMap();
        EXPECT_EQ(cell.value("selected").toBool(), selected) << day;
      }
    }
    for (const char* click : c.clicks) {
      QQuickItem* target = screen.find(click);
      ASSERT_TRUE(target) << click;
      tapItem(root, target);
      QmlTestWindow::settle();
    }
    EXPECT_EQ(root->property("lastResult").toString(), QString::fromLatin1(c.result));
    EXPECT_EQ(picker->property("opened").toBool(), QString::fromLatin1(c.result) == u"open");
    // Cases that end with the calendar open are closed by hand, so that the next case starts from
    // a closed picker.
    if (picker->property("opened").toBool()) QMetaObject::invokeMethod(picker, "close", Q_ARG(QVariant, QVariant()));
  }
}

TEST(CommonDialogsInAWindow, TheTableFrameAndItsHeader) {
  // The same widths as in the size rules: 400 less 32 is 368, and 1280 stops at the cap of 420.
  for (const auto& [width, expected] : std::vector<std::pair<int, double>>{{400, 368}, {1280, 420}}) {
    QmlTestWindow screen(windowQml(
        "TableManagementDialog { id: sheet; objectName: 'sheet'\n"
        "  Column { width: parent.width\n"
        "    TableManagementDialogHeader { width: parent.width\n"
        "      title: 'Masa 12 için adisyon işlemleri ve çok uzun bir başlık metni' }\n"
        "    Item { width: 1; height: 200 } }\n"
        "  Component.onCompleted: show() }\n",
        width, 800));
    ASSERT_TRUE(screen.ok()) << screen.warnings().join('\n').toStdString();
    QmlTestWindow::settle();
    EXPECT_DOUBLE_EQ(screen.find("tableManagementFrame")->width(), expected) << width;
    // The header is given no onBack here, so the arrow must be hidden and, as checked next, take
    // up no room.
    EXPECT_FALSE(screen.find("tableManagementDialogBack")->isVisible());
    auto* title = screen.find("tableManagementDialogTitle");
    EXPECT_DOUBLE_EQ(title->mapToItem(screen.find("tableManagementDialogHeader"), {0, 0}).x(), 0)
        << "no gap before the title without a back arrow";
    EXPECT_TRUE(title->property("truncated").toBool()) << "a long title is cut to one line";
    QTest::mouseClick(screen.window(), Qt::LeftButton, Qt::NoModifier, QPoint(3, 3));
    testing::drainEvents();
    EXPECT_FALSE(screen.find("sheet")->property("opened").toBool()) << "a tap outside closes it";
  }
}

// ---------------------------------------------------------------- drawn

TEST(CommonDialogsDrawn, EveryDialogWholeAtPhoneAndTabletWidths) {
  // A fixed clock keeps the day marked as today the same in each run's pictures.
  ManualClock clock(QDateTime(QDate(2026, 12, 15), QTime(18, 0), Qt::LocalTime));
  DefaultTimeOverride time(clock, clock);
  // Each entry is the name used for the picture and the QML to draw. JavaScript months start at
  // zero, so new Date(2026, 11, 9) is 9 December. The tutorial gets an unusable address, which
  // fails at once and so draws the failure state without any loading.
  const std::vector<std::pair<QString, QByteArray>> dialogs{
      {"confirm",
       "AppConfirmDialog { title: 'Park edilmiş fişi etkinleştir'\n"
       "  message: 'Sepetinizde ürünler var. Bu fişi etkinleştirmeden önce mevcut sepeti ne yapmak istersiniz?'\n"
       "  leftAction: ({ label: 'Vazgeç', tone: 'neutral' })\n"
       "  rightAction: ({ label: 'Sepeti Boşalt', tone: 'destructive', fontWeight: Font.Bold })\n"
       "  Component.onCompleted: open() }\n"},
      {"date_picker", "AppDatePickerDialog { Component.onCompleted: show(null, new Date(2026, 11, 9), null) }\n"},
      {"tutorial", "TutorialIntroDialog { Component.onCompleted: show('not a url') }\n"},
      {"table_frame",
       "TableManagementDialog { Column { width: parent.width; padding: 16; spacing: 12\n"
       "  TableManagementDialogHeader { width: parent.width - 32; title: 'Kaç kişilik açılsın?'; onBack: () => {} }\n"
       "  Text { width: parent.width - 32; wrapMode: Text.WordWrap; text: 'Masa 4 · Bahçe · Şükrü Öztürk' } }\n"
       "  Component.onCompleted: show() }\n"},
  };
  for (const auto& [size, suffix] : testing::dialogSizes()) {
    for (const auto& [name, body] : dialogs) {
      testing::ScreenshotOptions options;
      options.size = size;
      options.prepareEngine = [](QQmlEngine& engine) { registerKitQmlTypes(engine); };
      QStringList cut;
      // Used to look over the finished items for cut-off text. The list is cleared first so that,
      // if the callback runs more than once, just the last look counts.
      options.ready = [&](QQuickItem* root) {
        cut.clear();
        QList<QQuickItem*> all = root->findChildren<QQuickItem*>();
        for (QQuickItem* item : all) {
          // Items without a name are skipped, since a failure could not say which one was cut.
          if (!item->isVisible() || item->objectName().isEmpty()) continue;
          // This title is meant to be cut to one line when it is too long.
          if (item->objectName() == u"tableManagementDialogTitle") continue;
          // An item that has no such property yields an invalid value, which reads as false, so no
          // check of its type is needed.
          if (item->property("truncated").toBool()) cut << item->objectName();
        }
        return true;
      };
      // The grey rectangle comes before the dialog, because later siblings are drawn on top of
      // earlier ones.
      const QByteArray qml = "import QtQuick\nimport Oklavo.Kit\nItem {\n"
                             "  Rectangle { anchors.fill: parent; color: '#EDEDF2' }\n" +
                             body + "}\n";
      // Both placeholders are filled in a single call, giving names such as dialog_confirm_
      // followed by the size's suffix.
      const auto shot = testing::renderQml(qml, QStringLiteral("dialog_%1_%2").arg(name, suffix), options);
      ASSERT_FALSE(shot.image.isNull()) << shot.error.toStdString();
      EXPECT_TRUE(cut.isEmpty()) << name.toStdString() << " " << suffix.toStdString() << ": "
                                 << cut.join(',').toStdString();
    }
  }
}

}  // namespace
}  // namespace oklavo
