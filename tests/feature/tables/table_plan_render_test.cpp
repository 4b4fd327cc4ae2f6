// The table plan screen and the guest count sheet as a waiter sees them,
// rendered offscreen to PNG at phone and tablet sizes, over the registry of
// a signed-in till against the simulated restaurant on loopback.

#include <gtest/gtest.h>

#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>

#include "app/composition/feature_modules.h"
#include "kit/widgets/qml_registration.h"
#include "feature/tables/cubit/table_plan_cubit.h"
#include "feature/tables/view/table_plan_view_model.h"
#include "testing/backend/basket_endpoints.h"
#include "testing/backend/table_endpoints.h"
#include "tests/support/qml_items.h"
#include "tests/support/feature_screenshot.h"
#include "tests/support/screenshot.h"
#include "tests/support/shown_texts.h"
#include "tests/feature/tables/restaurant_session.h"

namespace oklavo {
namespace {

// Renders the plan screen and the guest count sheet from their QML files and saves each size as a
// picture. The fixture first fills the simulated restaurant with bills, a reservation and one
// long-open table, so the screens have all three statuses to show. Each case hands the renderer a
// ready callback that is asked repeatedly: it performs its one action, answers false so the scene
// can follow, and answers true once the expected items exist. Flags set inside the callback carry
// what it saw out to the checks after the picture.
class TablePlanRender : public testing::RestaurantSessionTest {
 protected:
  void SetUp() override {
    RestaurantSessionTest::SetUp();
    // A busy evening: bills on four tables, one open for long, a reservation.
    const std::tuple<const char*, int, int, const char*> open[] = {
        {"salon-01", 4, 2, "Ayşe Yılmaz"}, {"salon-03", 2, 5, "Mehmet Demir"}, {"bahce-02", 6, 1, nullptr}, {"teras-05", 3, 3, "Zeynep Kaya"}};
    // Each entry is table, guests, number of bill lines and waiter. For "salon-03" that means 5
    // lines, the first five products in quantities 1 to 5; "bahce-02" has no waiter, which covers
    // a card without a name.
    for (const auto& [table, guests, lines, waiter] : open) {
      auto opened = tables->open(QStringLiteral("Bearer demo"), QString::fromLatin1(table), guests,
                                 waiter ? std::optional<QString>(QString::fromUtf8(waiter)) : std::nullopt);
      // Throws if the opening was refused, so a broken setup stops here and not later in a
      // picture.
      auto* session = std::get<sim::SimTableSession*>(opened);
      for (int i = 0; i < lines; ++i) {
        // An added line gives back nothing and a refused one gives an error, hence the negative
        // check.
        ASSERT_FALSE(book->addLine(*book->find(session->basketId), book->catalogue().at(std::size_t(i)), 1 + i, true));
      }
    }
    // Dated with the current day so that the reservation counts for the evening being shown
    // whenever the test runs.
    Json reservation = {{"name", "Çağla Öztürk"}, {"guests", 4}, {"tableId", "salon-06"},
                        {"date", QDate::currentDate().toString(Qt::ISODate).toStdString()}, {"time", "20:30"}};
    ASSERT_TRUE(std::holds_alternative<sim::SimReservation*>(tables->createReservation(reservation)));
    QString longOpen;
    // The sessions are keyed by their own id, so the one on "salon-03" is found by its table.
    for (const auto& [id, s] : tables->sessions()) {
      if (s.tableId == QStringLiteral("salon-03")) longOpen = id;
    }
    // Moves the opening 75 minutes back, beyond the 60 minutes from which a table is marked as
    // long open.
    tables->session(longOpen)->openedAt = tables->session(longOpen)->openedAt.addSecs(-75 * 60);
  }
};

TEST_F(TablePlanRender, ThePlanAtPhoneAndTabletSizes) {
  for (const auto& [size, name, list] :
       {std::tuple{QSize(400, 800), "table_plan_phone_400x800", false},
        std::tuple{QSize(400, 800), "table_plan_phone_list_400x800", true},
        std::tuple{QSize(1024, 768), "table_plan_tablet_1024x768", false},
        std::tuple{QSize(1280, 800), "table_plan_tablet_1280x800", false},
        std::tuple{QSize(1280, 800), "table_plan_tablet_list_1280x800", true}}) {
    // Both flags belong to one case; they live outside the callback because it runs many times for
    // a single picture.
    bool switched = false;
    bool texts = false;
    auto opts = options(size);
    opts.ready = [&](QQuickItem* page) {
      auto* model = qobject_cast<TablePlanViewModel*>(testing::findNamed(page, QStringLiteral("tablePlanViewModel")));
      // Early calls may find no view model yet, or one that is still loading; both mean asking
      // again.
      if (!model || model->kind() != QLatin1String("loaded")) return false;
      // The switch to the list is made once. Answering false right after it gives the rows time to
      // be built before they are looked for.
      if (list && !switched) {
        model->showList(true);
        switched = true;
        return false;
      }
      // Taken anew on each call, so it holds what the last one saw. It does not hold up the
      // picture: a missing text fails the check below and not the rendering.
      texts = testing::showsText(page, QStringLiteral("S1")) && testing::showsText(page, QStringLiteral("Tümü"));
      return testing::findNamed(page, list ? QStringLiteral("tableRow_salon-01") : QStringLiteral("tableCard_salon-01")) != nullptr;
    };
    const auto shot = testing::renderQmlFile(QUrl(QStringLiteral("qrc:/Oklavo/Feature/Tables/TablePlanView.qml")),
                                             QString::fromLatin1(name), opts);
    ASSERT_FALSE(shot.image.isNull()) << name << ": " << shot.error.toStdString();
    EXPECT_TRUE(texts) << name;
  }
}

TEST_F(TablePlanRender, TheConnectivityPillAndThePulledRefresh) {
  const QString path = QStringLiteral("/App/TablePlan/GetTablePlan");
  // The last value tells whether the size has the tablet bar and with it the offline pill.
  for (const auto& [size, name, tablet] : {std::tuple{QSize(400, 800), "table_plan_pull_refresh_400x800", false},
                                           std::tuple{QSize(1024, 768), "table_plan_pull_refresh_1024x768", true},
                                           std::tuple{QSize(1280, 800), "table_plan_pull_refresh_1280x800", true}}) {
    bool pulled = false;
    bool pill = false;
    // The plan's holder outlives the view: until this view's own read has
    // reached the back-end, "loaded" may be the previous case's answer, and a
    // read still on its way would take the held reply meant for the pull.
    const std::size_t before = server.requestsTo(path).size();
    auto opts = options(size);
    opts.ready = [&](QQuickItem* page) {
      auto* model = qobject_cast<TablePlanViewModel*>(testing::findNamed(page, QStringLiteral("tablePlanViewModel")));
      if (!model || model->kind() != QLatin1String("loaded") || server.requestsTo(path).size() <= before) return false;
      // The held reply has to be scripted before the pull, so that the pull's request is the one
      // that meets it. Unanswered, it keeps the spinner on screen for the picture.
      if (!pulled) {
        server.script(path, sim::ScriptedReply::held());
        model->pullRefresh();
        pulled = true;
        return false;
      }
      // No hub of this till is connected: the tablet bar says so, the phone has no pill.
      pill = testing::showsText(page, QStringLiteral("Çevrimdışı"));
      auto* spinner = qobject_cast<QQuickItem*>(testing::findNamed(page, QStringLiteral("tablePlanPullRefresh")));
      // The held request proves that the pull reached the back-end, and the card shows that the
      // old plan stays visible under the spinner.
      return server.heldCount(path) == 1 && spinner && spinner->isVisible() &&
             testing::findNamed(page, QStringLiteral("tableCard_salon-01")) != nullptr;
    };
    const auto shot = testing::renderQmlFile(QUrl(QStringLiteral("qrc:/Oklavo/Feature/Tables/TablePlanView.qml")),
                                             QString::fromLatin1(name), opts);
    ASSERT_FALSE(shot.image.isNull()) << name << ": " << shot.error.toStdString();
    EXPECT_EQ(pill, tablet) << name;
    // Lets the held request finish before the next size begins; exactly one may have been waiting.
    EXPECT_EQ(server.release(path), 1u);
  }
}

TEST_F(TablePlanRender, TheGuestCountSheet) {
  for (const auto& [size, name] : {std::pair{QSize(400, 800), "guest_count_sheet_400x800"},
                                   std::pair{QSize(1280, 800), "guest_count_sheet_1280x800"}}) {
    bool shown = false;
    auto opts = options(size);
    opts.ready = [&](QQuickItem* root) {
      // The sheet is rendered alone, so the test plays its caller: it sets the texts first, then
      // calls show once by name, and looks at the result from the next call on.
      if (!shown) {
        root->setProperty("title", QStringLiteral("Kaç kişilik açılsın?"));
        root->setProperty("cancelText", QStringLiteral("Vazgeç"));
        root->setProperty("confirmText", QStringLiteral("Onayla"));
        QMetaObject::invokeMethod(root, "show");
        shown = true;
        return false;
      }
      return testing::showsText(root, QStringLiteral("Kaç kişilik açılsın?")) && testing::showsText(root, QStringLiteral("Onayla"));
    };
    const auto shot = testing::renderQmlFile(QUrl(QStringLiteral("qrc:/Oklavo/Feature/Tables/GuestCountSheet.qml")),
                                             QString::fromLatin1(name), opts);
    ASSERT_FALSE(shot.image.isNull()) << name << ": " << shot.error.toStdString();
  }
}

}  // namespace
}  // namespace oklavo
