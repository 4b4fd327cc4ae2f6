// The reservations screen and its sheets as a waiter sees them, rendered
// offscreen to PNG at phone and tablet sizes, and the form used by taps and
// keys in a window, over the registry of a signed-in till against the
// simulated restaurant on loopback.

#include <gtest/gtest.h>

#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>

#include "app/composition/feature_modules.h"
#include "kit/widgets/qml_registration.h"
#include "feature/tables/view/reservation_view_models.h"
#include "testing/backend/basket_endpoints.h"
#include "testing/backend/table_endpoints.h"
#include "tests/feature/tables/restaurant_session.h"
#include "tests/support/keyboard_cover.h"
#include "tests/support/qml_items.h"
#include "tests/support/qml_window.h"
#include "tests/support/real_input.h"
#include "tests/support/feature_screenshot.h"
#include "tests/support/screenshot.h"
#include "tests/support/shown_texts.h"

namespace oklavo {
namespace {

// The screen with one sheet over it; `sheet` is empty for the screen alone.
QByteArray pageWith(const QByteArray& sheet) {
  QByteArray qml =
      "import QtQuick\n"
      "import Oklavo.Feature.Tables\n"
      "Item {\n"
      "  id: root\n"
      "  ReservationView { id: view; anchors.fill: parent }\n";
  if (!sheet.isEmpty()) {
    // The sheet is bound to the view model of the screen below it, so both work on the same list.
    // The object name is what sheetOverTheLoadedScreen() searches for.
    qml += "  " + sheet + " { id: sheet; objectName: \"sheetUnderTest\"; anchors.fill: parent; screen: view.viewModel }\n";
  }
  qml += "}\n";
  return qml;
}

// Puts three reservations straight into the back-end's book before a page is made, so that the
// screen reads them in its first load.
class ReservationRender : public testing::RestaurantSessionTest {
 protected:
  void SetUp() override {
    RestaurantSessionTest::SetUp();
    const QString day = QDate::currentDate().toString(Qt::ISODate);
    // The rows vary what the cards must cope with: with and without a table, a note or a phone
    // number, and a name too long for a narrow card.
    const std::tuple<const char*, int, const char*, const char*, const char*, const char*> made[] = {
        {"Çağla Öztürk", 4, "salon-06", "20:30", "05551234567", "Pencere kenarı, doğum günü pastası gelecek"},
        {"İbrahim Güneş", 2, nullptr, "19:00", "", nullptr},
        {"Şükrü Ağaoğlu ve ailesi, uzun bir isim ile gelen misafirler", 8, "bahce-04", "21:30", "+90 532 000 11 22", nullptr}};
    for (const auto& [name, guests, table, time, phone, note] : made) {
      Json body = {{"name", name}, {"guests", guests}, {"date", day.toStdString()}, {"time", time}, {"phone", phone}};
      // A null pointer in the table or note column leaves the key out of the body altogether.
      if (table) body["tableId"] = table;
      if (note) body["note"] = note;
      auto result = tables->createReservation(body);
      ASSERT_TRUE(std::holds_alternative<sim::SimReservation*>(result));
      // Kept in the order of the rows above, so ids[0] is the reservation at salon-06 and ids[1]
      // the one without a table.
      ids.push_back(std::get<sim::SimReservation*>(result)->id);
    }
    // Confirming the second gives the screen two different statuses to show.
    ASSERT_FALSE(tables->updateReservationStatus(ids[1], QStringLiteral("Confirmed")).has_value());
  }

  // Null until the page has created its view model, so the ready callbacks have to check for it
  // and try again later.
  static ReservationsViewModel* screenOf(QQuickItem* root) {
    return qobject_cast<ReservationsViewModel*>(testing::findNamed(root, QStringLiteral("reservationsViewModel")));
  }
  // The sheet over the screen once the screen's list is read, or null.
  static QObject* sheetOverTheLoadedScreen(QQuickItem* root) {
    ReservationsViewModel* vm = screenOf(root);
    if (!vm || vm->kind() != QLatin1String("loaded")) return nullptr;
    return testing::findNamed(root, QStringLiteral("sheetUnderTest"));
  }

  // Back-end ids of the seeded reservations, used to find their cards and to open the actions
  // sheet.
  std::vector<QString> ids;
};

const QSize kReservationSizes[] = {QSize(400, 800), QSize(1024, 768), QSize(1280, 800)};

// Puts the size into the name so that the shots do not overwrite each other: "reservations" at 400
// by 800 gives "reservations_400x800".
QString sizeName(const char* what, QSize size) {
  return QStringLiteral("%1_%2x%3").arg(QString::fromLatin1(what)).arg(size.width()).arg(size.height());
}

// Whether the shot of that name was made; its error where it was not.
::testing::AssertionResult madeShot(const QString& name, const testing::Screenshot& shot) {
  if (!shot.image.isNull()) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << name.toStdString() << ": " << shot.error.toStdString();
}

// The ready callback is asked again until it returns true, and then the picture is taken. It
// captures locals by reference, which works because renderQml() finishes inside the loop body.
TEST_F(ReservationRender, TheReservationsScreen) {
  for (const QSize size : kReservationSizes) {
    bool texts = false;
    auto opts = options(size);
    opts.ready = [&](QQuickItem* root) {
      ReservationsViewModel* vm = screenOf(root);
      if (!vm || vm->kind() != QLatin1String("loaded") || vm->cards().size() != 3) return false;
      // The texts are noted but do not hold back the shot, so a missing label fails the EXPECT
      // below with a picture to look at instead of running into the time limit.
      texts = testing::showsText(root, QStringLiteral("Tümü (3)")) && testing::showsText(root, QStringLiteral("S6")) &&
              testing::showsText(root, QStringLiteral("Onaylandı")) && testing::showsText(root, QStringLiteral("Bugün"));
      return testing::findNamed(root, QStringLiteral("reservationCard_") + ids[0]) != nullptr;
    };
    const QString name = sizeName("reservations", size);
    ASSERT_TRUE(madeShot(name, testing::renderQml(pageWith(QByteArray()), name, opts)));
    EXPECT_TRUE(texts) << name.toStdString();
  }
}

// Holds the refresh's reply at the server so that the spinner stays long enough to be drawn.
TEST_F(ReservationRender, ThePulledRefreshShowsItsSpinnerUntilTheListIsRead) {
  const QString path = QStringLiteral("/App/Reservations/ListReservations");
  for (const QSize size : kReservationSizes) {
    bool pulled = false;
    auto opts = options(size);
    opts.ready = [&](QQuickItem* root) {
      ReservationsViewModel* vm = screenOf(root);
      if (!vm || vm->kind() != QLatin1String("loaded") || vm->cards().size() != 3) return false;
      // The callback runs many times, but the reply may be scripted and the pull made just once.
      // The script comes first so that the request cannot be answered before it is held.
      if (!pulled) {
        server.script(path, sim::ScriptedReply::held());
        vm->pullRefresh();
        pulled = true;
        return false;
      }
      auto* spinner = qobject_cast<QQuickItem*>(testing::findNamed(root, QStringLiteral("reservationsPullRefresh")));
      // Ready once the request is waiting at the server and the spinner is visible, with the text
      // "Bugün" still on the screen.
      return server.heldCount(path) == 1 && spinner && spinner->isVisible() && testing::showsText(root, QStringLiteral("Bugün"));
    };
    const QString name = sizeName("reservations_pull_refresh", size);
    ASSERT_TRUE(madeShot(name, testing::renderQml(pageWith(QByteArray()), name, opts)));
    // Exactly one request was held. Releasing it also leaves nothing held on this path when the
    // next size begins.
    EXPECT_EQ(server.release(path), 1u);
  }
}

// Works in stages across calls of the callback: fill in and show the sheet, wait until the first
// time is drawn, change the time, then wait for the new one.
TEST_F(ReservationRender, TheFormSheet) {
  for (const QSize size : kReservationSizes) {
    bool opened = false;
    bool stepped = false;
    auto opts = options(size);
    opts.ready = [&](QQuickItem* root) {
      QObject* sheet = sheetOverTheLoadedScreen(root);
      if (!sheet) return false;
      if (!opened) {
        auto* form = qobject_cast<ReservationFormModel*>(testing::findNamed(sheet, QStringLiteral("reservationFormModel")));
        if (!form) return false;
        form->setName(QStringLiteral("Gülşen Ağaoğlu"));
        form->toggleTable(QStringLiteral("salon-02"));
        // Single digits show that the time is padded when drawn: 9 and 5 must appear as "09:05".
        form->setCustomTime(9, 5);
        QMetaObject::invokeMethod(sheet, "show");
        opened = true;
        return false;
      }
      // The second time is set on a sheet that is already open, so the final shot proves that the
      // chip and the steppers follow a later change and not just their starting values.
      if (!stepped && testing::showsText(root, QStringLiteral("09:05"))) {
        auto* form = qobject_cast<ReservationFormModel*>(testing::findNamed(sheet, QStringLiteral("reservationFormModel")));
        form->setCustomTime(10, 15);
        stepped = true;
        return false;
      }
      // Another time shows on its chip and in the hour and minute steppers.
      return testing::showsText(root, QStringLiteral("Yeni Rezervasyon")) && testing::showsText(root, QStringLiteral("Kaydet")) &&
             stepped && testing::showsText(root, QStringLiteral("10:15")) && testing::showsText(root, QStringLiteral("10")) &&
             testing::showsText(root, QStringLiteral("15"));
    };
    const QString name = sizeName("reservation_form_sheet", size);
    ASSERT_TRUE(madeShot(name, testing::renderQml(pageWith("ReservationFormSheet"), name, opts)));
  }
}

// Two sheets in turn. The actions sheet opens over the loaded screen for ids[0], which was not
// confirmed in SetUp, so the button to confirm it is expected.
TEST_F(ReservationRender, TheActionsSheetAndTheTablePicker) {
  for (const QSize size : kReservationSizes) {
    bool opened = false;
    auto opts = options(size);
    opts.ready = [&](QQuickItem* root) {
      QObject* sheet = sheetOverTheLoadedScreen(root);
      if (!sheet) return false;
      if (!opened) {
        // The id has to be set before show(), so that the sheet opens for that reservation.
        sheet->setProperty("reservationId", ids[0]);
        QMetaObject::invokeMethod(sheet, "show");
        opened = true;
        return false;
      }
      return testing::showsText(root, QStringLiteral("Masaya Oturt")) && testing::showsText(root, QStringLiteral("Onayla"));
    };
    const QString name = sizeName("reservation_actions_sheet", size);
    ASSERT_TRUE(madeShot(name, testing::renderQml(pageWith("ReservationActionsSheet"), name, opts)));
  }
  // The picker for a party of six, whose own table is held for it.
  for (const QSize size : kReservationSizes) {
    bool opened = false;
    auto opts = options(size);
    // The picker's file is rendered by itself, so the root is the sheet and the properties a
    // screen would set are set here.
    opts.ready = [&](QQuickItem* root) {
      if (!opened) {
        root->setProperty("guests", 6);
        root->setProperty("reservedTableId", QStringLiteral("salon-06"));
        QMetaObject::invokeMethod(root, "show");
        opened = true;
        return false;
      }
      // salon-06 must be offered as a row although a reservation holds it, because it is passed in
      // as the reserved table of this party.
      return testing::findNamed(root, QStringLiteral("reservationPickerRow_salon-06")) != nullptr && testing::showsText(root, QStringLiteral("Masa Seç"));
    };
    const QString name = sizeName("reservation_table_picker", size);
    ASSERT_TRUE(madeShot(name, testing::renderQmlFile(QUrl(QStringLiteral("qrc:/Oklavo/Feature/Tables/ReservationTablePickerSheet.qml")),
                                       name, opts)));
  }
}

// The dialog is rendered alone and has its texts supplied by the test, so no list needs to be
// loaded first. One phone size and one wide size are enough for it.
TEST_F(ReservationRender, TheDeleteQuestion) {
  for (const QSize size : {QSize(400, 800), QSize(1280, 800)}) {
    bool opened = false;
    auto opts = options(size);
    opts.ready = [&](QQuickItem* root) {
      if (!opened) {
        root->setProperty("title", QStringLiteral("Rezervasyonu Sil"));
        root->setProperty("message", QStringLiteral("\"Çağla Öztürk\" adlı rezervasyonu silmek istediğinize emin misiniz?"));
        root->setProperty("confirmText", QStringLiteral("Sil"));
        root->setProperty("cancelText", QStringLiteral("Vazgeç"));
        QMetaObject::invokeMethod(root, "show");
        opened = true;
        return false;
      }
      return testing::showsText(root, QStringLiteral("Sil")) && testing::showsText(root, QStringLiteral("Vazgeç"));
    };
    const QString name = sizeName("reservation_delete_confirm", size);
    ASSERT_TRUE(madeShot(name, testing::renderQmlFile(QUrl(QStringLiteral("qrc:/Oklavo/Feature/Tables/ReservationDeleteConfirm.qml")),
                                       name, opts)));
  }
}

// "Yeni Rezervasyon" tapped at each window size, the form dragged up to its
// note and the note tapped: the on-screen keyboard leaves the sheet's title,
// its close box and the note whole; what is typed goes into the form, and
// the close box closes the sheet.
TEST_F(ReservationRender, TheKeyboardLeavesTheFormsHeaderAndItsNoteFree) {
  for (const QSize size : kReservationSizes) {
    SCOPED_TRACE(size.width());
    // KeyboardHost wraps the screen because this test needs the on-screen keyboard. A real window
    // is used, not a rendered shot, since clicks, drags and focus are part of what is checked.
    testing::QmlSnippetWindow view("import QtQuick\nimport Oklavo.Kit\nimport Oklavo.Feature.Tables\n"
                                   "KeyboardHost { ReservationView { anchors.fill: parent } }",
                                   size, QStringLiteral("qrc:/oklavo/reservation_form_keyboard.qml"),
                                   testing::QmlSnippetWindow::withFeatureTypes);
    ASSERT_NE(view.root(), nullptr) << view.error().toStdString();
    ASSERT_TRUE(view.exposed());
    QQuickWindow& window = view.window();
    QQuickItem* content = window.contentItem();
    QQuickItem* add = nullptr;
    ASSERT_TRUE(testing::waitUntil([&] {
      ReservationsViewModel* vm = screenOf(view.root());
      if (!vm || vm->kind() != QLatin1String("loaded")) return false;
      // The button for a new reservation is drawn under one of two names, so whichever is found
      // first is used.
      add = testing::drawnNamedItem(content, "reservationsNewFloating");
      if (!add) add = testing::drawnNamedItem(content, "reservationsNewInBar");
      return add != nullptr;
    }, 5s));
    // Waits for a drawn frame so that the click is aimed at the place where the button really is.
    ASSERT_TRUE(testing::waitForFrame(&window));
    testing::clickOn(add);
    QQuickItem* note = nullptr;
    QQuickItem* frame = nullptr;
    ASSERT_TRUE(testing::waitUntil([&] {
      note = testing::drawnNamedItem(content, "reservationNote");
      frame = testing::drawnNamedItem(content, "tableManagementFrame");
      // A frame found without any height yet would give a useless rectangle for the drag below.
      return note && frame && frame->height() > 0;
    }, 3s));
    ASSERT_TRUE(testing::waitForFrame(&window));
    // Climbs from the note to the flickable around it, whose moving property tells when scrolling
    // has ended.
    QQuickItem* body = note->parentItem();
    while (body && !body->inherits("QQuickFlickable")) body = body->parentItem();
    ASSERT_NE(body, nullptr);
    const QRectF sheet = testing::sceneRectOf(frame);
    // Drags upwards along the middle of the sheet, from 20 above its bottom edge to 80 below its
    // top. For a sheet reaching from 0 to 800 that is from 780 to 80, a pull of 700.
    testing::mouseDrag(&window, QPoint(int(sheet.center().x()), int(sheet.bottom() - 20)),
                       QPoint(int(sheet.center().x()), int(sheet.top() + 80)));
    // The note's position counts only once the scrolling has stopped; before that the click could
    // miss it.
    ASSERT_TRUE(testing::waitUntil([&] { return !body->property("moving").toBool(); }, 3s));
    // The note must have come up inside the sheet, or the click on it would land outside the
    // visible form.
    ASSERT_LE(testing::sceneRectOf(note).bottom(), sheet.bottom());

    testing::clickOn(note);
    ASSERT_TRUE(testing::waitUntil([&] { return note->hasActiveFocus(); }, 3s));
    QQuickItem* keyboard = testing::shownOnscreenKeyboard(window);
    ASSERT_NE(keyboard, nullptr);
    // Gives the names of those items that the keyboard hides, so an empty list means all three are
    // free.
    const auto hidden = [&] {
      return testing::hiddenByKeyboard(window, keyboard, {"tableManagementDialogTitle", "tableManagementDialogClose", "reservationNote"});
    };
    // The note may still be scrolling into the room above the keyboard.
    testing::waitUntil([&] { return !body->property("moving").toBool() && hidden().isEmpty(); }, 2s);
    // The wait above may run out without failing the test; this comparison decides, and it prints
    // the names of the items still covered.
    EXPECT_EQ(hidden(), QStringList());

    testing::typeText(&window, QStringLiteral("cam kenari"));
    // Read from the form's model and not from the text field, to prove that typing reaches the
    // data that would be saved.
    EXPECT_EQ(testing::findNamed(content, QStringLiteral("reservationFormModel"))->property("note").toString(),
              QStringLiteral("cam kenari"));
    testing::clickOn(testing::drawnNamedItem(content, "tableManagementDialogClose"));
    // Closed means that the frame is no longer drawn, so the lookup has to come back empty.
    ASSERT_TRUE(testing::waitUntil([&] { return testing::drawnNamedItem(content, "tableManagementFrame") == nullptr; }, 3s));
    // Each size gets its own window, so QML warnings are checked here, at the end of each round.
    EXPECT_TRUE(view.warnings().isEmpty()) << view.warnings().join(QLatin1Char('\n')).toStdString();
  }
}

}  // namespace
}  // namespace oklavo
