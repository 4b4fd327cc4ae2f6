// Controls of the running program used as a person uses them, signed in to
// the simulated back-end: clicked, typed into and dragged in the window, at
// phone and tablet sizes. Each case is a control that once looked right and
// took no input.

#include <gtest/gtest.h>

#include <cstring>

#include "kit/keyboard/onscreen_keyboard_host.h"
#include "kit/navigation/app_navigator.h"
#include "kit/overlay/app_alert.h"
#include "kit/overlay/app_scaffold_messenger.h"
#include "core/cache/token_cache.h"
#include "core/customer/selected_customer_cubit.h"
#include "core/enum/payment_type.h"
#include "core/hub/persistent_hub_service.h"
#include "core/payment_flow/payment_handler_service.h"
#include "core/router/app_router.h"
#include "core/utils/formatters.h"
#include "feature/basket/cubit/basket_cubit.h"
#include "feature/link_master/widget/instant_disconnect_button.h"
#include "feature/sales/view/payment/payment_screen_ports.h"
#include "testing/backend/diagnostics_endpoints.h"
#include "testing/backend/sim_customers.h"
#include "feature/dashboard/dashboard_routes.h"
#include "feature/home/home_routes.h"
#include "testing/backend/sim_sales_ledger.h"
#include "tests/core/till_link/slave/fake_slave_link.h"
#include "tests/support/real_input.h"
#include "tests/support/running_app.h"
#include "tests/support/sales_sign_in.h"

namespace oklavo {
namespace {

using namespace std::chrono_literals;
using namespace testing::in_app;

// A phone, a tablet, a desktop window.
const QSize kSizes[] = {QSize(400, 800), QSize(1024, 768), QSize(1280, 800)};

class ControlsByHand : public testing::RunningAppSuite {
 protected:
  static void SetUpTestSuite() {
    RunningAppSuite::SetUpTestSuite();
    QString failure;
    ASSERT_TRUE(testing::startOnHome(*backend_, failure)) << failure.toStdString();
  }
  void TearDown() override {
    // Back to home for the next case.
    auto router = AppNavigator::router();
    while (router && topRoute() != QLatin1String("HomeRoute") && router->count() > 1) router->pop();
    if (!Locator::instance().get<BasketCubit>()->state().items.empty()) emptyTheBasket();
    settle();
  }

  // The user's basket on the back-end given one of each of the catalogue's
  // products at `indexes`, loaded by the till.
  static void fillTheBasket(std::initializer_list<int> indexes) {
    auto tokens = Locator::instance().get<TokenCache>();
    const QString owner = QStringLiteral("Bearer ") + tokens->userToken().value_or(QString());
    sim::SimBasket& basket = backend_->baskets->activeBasketOf(owner);
    for (const int index : indexes) {
      ASSERT_FALSE(backend_->baskets->addLine(basket, backend_->baskets->catalogue().at(index), 1, true));
    }
    auto cubit = Locator::instance().get<BasketCubit>();
    testing::awaitTask(cubit->getActiveBasket(), 10s);
    ASSERT_EQ(cubit->state().items.size(), indexes.size());
  }
  static void emptyTheBasket() { testing::awaitTask(Locator::instance().get<BasketCubit>()->clear(), 10s); }
  static QString productName(int index) { return backend_->baskets->catalogue().at(index).name; }

  // The basket of this window size on screen: the phone's basket route, the
  // tablet sales screen's right panel.
  static void openTheBasket(QSize size) {
    // The pages of earlier cases are gone, not only off the stack.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    testing::resizeWindow(size.width(), size.height());
    auto router = AppNavigator::router();
    ASSERT_TRUE(router->pushNamed(size.width() < 600 ? QStringLiteral("BasketRoute") : QStringLiteral("SalesRoute")));
    ASSERT_TRUE(waitUntil([] { return shown("basketView") && shown("basketRow_0"); }, 10s)) << topRoute().toStdString();
    settle();
  }

  // Two lines in the basket and, from the tablet basket's "Ödeme Al", the
  // tablet payment route at this size.
  static void openTheTabletPaymentRoute(QSize size) {
    ASSERT_NO_FATAL_FAILURE(fillTheBasket({0, 1}));
    ASSERT_NO_FATAL_FAILURE(openTheBasket(size));
    ASSERT_TRUE(waitUntil([] { return shown("basketPayTablet"); }, 10s));
    ASSERT_TRUE(clickItem(findVisible("basketPayTablet")));
    ASSERT_TRUE(waitUntil([] { return topRoute() == QLatin1String("TabletPaymentRouteRoute"); }, 10s)) << topRoute().toStdString();
  }

  // Signs the current user out and the user of that name in with that PIN,
  // up to home.
  static void signInAs(const QString& name, const QString& pin) {
    auto router = AppNavigator::router();
    router->popUntil(kHomeRoute);
    QObject* menu = findVisible("homeAvatarMenu");
    ASSERT_TRUE(menu);
    QMetaObject::invokeMethod(findNamed(menu, "accountMenuModel"), "choose", Q_ARG(int, 1));
    QObject* user = nullptr;
    ASSERT_TRUE(waitUntil([&] {
      return (user = findVisible("userSignInViewModel")) != nullptr && user->property("users").toList().size() == 3;
    }, 15s));
    QVariant chosen;
    for (const QVariant& u : user->property("users").toList()) {
      if (u.toMap().value(QStringLiteral("name")).toString() == name) chosen = u;
    }
    ASSERT_TRUE(chosen.isValid()) << name.toStdString();
    QMetaObject::invokeMethod(user, "selectUser", Q_ARG(QVariant, chosen));
    user->setProperty("pin", pin);
    QMetaObject::invokeMethod(user, "submit");
    ASSERT_TRUE(waitUntil([] { return topRoute() == QLatin1String("HomeRoute"); }, 10s)) << topRoute().toStdString();
  }
  static QObject* findNamed(QObject* root, const char* name) { return testing::findNamed(root, QString::fromLatin1(name)); }

  // The back-end answers `path` once with a server error.
  static void failOnce(const QString& path) {
    backend_->server.script(path, sim::ScriptedReply::respond(sim::SimResponse::json(
                                      500, Json{{"meta", {{"statusCode", 500}, {"errorCode", "Error.InternalServerError"},
                                                          {"messages", {{{"type", 3}, {"message", "Beklenmeyen hata"}}}}}},
                                                {"result", nullptr}})));
  }
  // With the error-report sheet open: a click into its note, `typed` typed
  // (after `meanwhile`, which may change what lies beneath), the report
  // sent with it and the sheet closed.
  static void typeTheNoteAndSend(const QString& typed, const QString& shot, const std::function<void()>& meanwhile = {}) {
    QQuickItem* note = nullptr;
    ASSERT_TRUE(waitUntil([&] { return (note = visibleItem("errorReportNote")) != nullptr; }, 5s));
    settle();
    ASSERT_TRUE(clickItem(note));
    const auto focused = [] {
      QQuickItem* item = appWindow()->activeFocusItem();
      return std::string(item ? item->metaObject()->className() : "nothing");
    };
    ASSERT_TRUE(waitUntil([&] { return note->hasActiveFocus(); }, 2s)) << "the cursor is on " << focused();
    if (meanwhile) meanwhile();
    EXPECT_TRUE(note->hasActiveFocus()) << "the cursor went to " << focused();
    testing::typeText(appWindow(), typed);
    EXPECT_EQ(note->property("text").toString(), typed);
    settle();
    testing::saveShot(appWindow(), shot);
    const auto& inbox = backend_->diagnostics;
    const std::size_t before = inbox->errorReports.size();
    ASSERT_TRUE(clickItem(findVisible("errorReportSubmit")));
    ASSERT_TRUE(waitUntil([] { return shown("errorReportSuccess"); }, 10s));
    ASSERT_EQ(inbox->errorReports.size(), before + 1);
    EXPECT_EQ(inbox->errorReports.back().body["userNote"], typed.toStdString());
    settle();
    ASSERT_TRUE(clickItem(findVisible("errorReportClose")));
    ASSERT_TRUE(waitUntil([] { return !shown("errorReportSheetBox"); }, 5s));
  }

  // The customer list at this window size and, from its add button, the
  // customer form: the phone's page, the tablet's and desktop's dialog.
  static void openTheCustomerForm(QSize size) {
    testing::resizeWindow(size.width(), size.height());
    ASSERT_TRUE(AppNavigator::router()->pushNamed(QStringLiteral("CustomersRoute")));
    const bool phone = size.width() < 600;
    ASSERT_TRUE(waitUntil([&] {
      QObject* list = findVisible("customersViewModel");
      return list && list->property("listState").toString() == QLatin1String("loaded") &&
             shown(phone ? "customersAddButton" : "customersTabletAddButton");
    }, 10s));
    settle();
    ASSERT_TRUE(clickItem(findVisible(phone ? "customersAddButton" : "customersTabletAddButton")));
    ASSERT_TRUE(waitUntil([] { return shown("addCustomerForm"); }, 5s));
    settle();
  }

  // A click on the customer form's "İl" (`city`, its field or its label)
  // opens the province sheet, whose first row is picked; then the form is
  // left with "Vazgeç", and the list for home.
  static void pickAProvinceAndLeaveTheForm(QQuickItem* city) {
    ASSERT_TRUE(city && clickItem(city));
    ASSERT_TRUE(waitUntil([] { return shown("geoSearchRow_0") || !shown("addCustomerForm"); }, 5s));
    EXPECT_TRUE(shown("geoSearchSheet")) << "the click on İl opens the province sheet";
    if (shown("geoSearchRow_0")) {
      ASSERT_TRUE(clickItem(findVisible("geoSearchRow_0")));
      ASSERT_TRUE(waitUntil([] { return !shown("geoSearchSheet"); }, 5s));
    }
    keyboardHost()->closeKeyboard();
    if (shown("customerFormCancel")) {
      ASSERT_TRUE(clickItem(findVisible("customerFormCancel")));
      ASSERT_TRUE(waitUntil([] { return !shown("addCustomerForm"); }, 5s));
    }
    AppNavigator::router()->popUntil(kHomeRoute);
    ASSERT_TRUE(waitUntil([] { return topRoute() == QLatin1String("HomeRoute"); }, 5s));
  }

  // A basket line dragged two fifths of its width to the left with the
  // mouse, open, and its delete action (where the row's right quarter was)
  // clicked.
  static void swipeOpenAndDelete(QQuickItem* row) {
    const QPoint from = row->mapToScene(QPointF(row->width() * 0.45, row->height() / 2)).toPoint();
    testing::mouseDrag(appWindow(), from, from - QPoint(int(row->width() * 0.4), 0));
    QObject* swipe = row->property("swipe").value<QObject*>();
    ASSERT_TRUE(swipe);
    ASSERT_TRUE(waitUntil([&] { return swipe->property("complete").toBool(); }, 3s))
        << "the row stays at position " << swipe->property("position").toDouble();
    settle();
    QTest::mouseClick(appWindow(), Qt::LeftButton, Qt::NoModifier,
                      row->mapToScene(QPointF(row->width() * 0.88, row->height() / 2)).toPoint());
  }

  static QQuickItem* visibleItem(const char* name) { return qobject_cast<QQuickItem*>(findVisible(name)); }
  static QRectF sceneRect(QQuickItem* item) { return item->mapRectToScene(QRectF(0, 0, item->width(), item->height())); }
  static bool shown(const char* name) { return visibleItem(name) != nullptr; }

  // The keyboard host around the pages.
  static OnscreenKeyboardHost* keyboardHost() {
    const std::function<OnscreenKeyboardHost*(QQuickItem*)> hostIn = [&hostIn](QQuickItem* item) -> OnscreenKeyboardHost* {
      if (auto* found = qobject_cast<OnscreenKeyboardHost*>(item)) return found;
      for (QQuickItem* child : item->childItems())
        if (auto* found = hostIn(child)) return found;
      return nullptr;
    };
    return hostIn(appWindow()->contentItem());
  }
};

// The province and district of the customer form open their pick sheets on
// a click, on the phone page and in the tablet dialog; a clicked row fills
// the field.
TEST_F(ControlsByHand, TheProvinceAndDistrictPickersOpenOnAClick) {
  auto router = AppNavigator::router();
  for (const QSize size : kSizes) {
    SCOPED_TRACE(QStringLiteral("%1x%2").arg(size.width()).arg(size.height()).toStdString());
    ASSERT_NO_FATAL_FAILURE(openTheCustomerForm(size));

    // A click on the field opens its sheet; a click on the first row fills it.
    for (const char* field : {"customerInput_cityName", "customerInput_districtName"}) {
      SCOPED_TRACE(field);
      ASSERT_TRUE(clickItem(findVisible(field)));
      ASSERT_TRUE(waitUntil([] { return shown("geoSearchRow_0"); }, 5s)) << "the sheet opens";
      ASSERT_TRUE(clickItem(findVisible("geoSearchRow_0")));
      ASSERT_TRUE(waitUntil([] { return !shown("geoSearchSheet"); }, 5s));
      QQuickItem* input = visibleItem(field);
      ASSERT_TRUE(input);
      EXPECT_FALSE(input->property("text").toString().isEmpty()) << "the clicked row fills the field";
    }
    settle();
    testing::saveShot(appWindow(), QStringLiteral("by_hand_customer_places_%1x%2").arg(size.width()).arg(size.height()));

    ASSERT_TRUE(clickItem(findVisible("customerFormCancel")));
    ASSERT_TRUE(waitUntil([] { return !shown("addCustomerForm"); }, 5s));
    router->pop();
    ASSERT_TRUE(waitUntil([] { return topRoute() == QLatin1String("HomeRoute"); }, 5s));
  }
}

// Each field of the customer form takes its own click while the on-screen
// keyboard comes and goes, and "Kaydet" stays whole above the keyboard, on
// the phone page and in the tablet and desktop dialogs; a click on it saves
// the customer, who starts without any account history.
TEST_F(ControlsByHand, EachCustomerFieldTakesItsOwnClickAndKaydetStaysAboveTheKeyboard) {
  auto router = AppNavigator::router();
  OnscreenKeyboardHost* host = keyboardHost();
  ASSERT_TRUE(host);
  int serial = 0;
  for (const QSize size : kSizes) {
    SCOPED_TRACE(QStringLiteral("%1x%2").arg(size.width()).arg(size.height()).toStdString());
    ASSERT_NO_FATAL_FAILURE(openTheCustomerForm(size));

    ++serial;
    const QString name = QStringLiteral("Deniz Aksoy ") + QChar(u'A' + serial);
    const std::pair<const char*, QString> typed[] = {
        {"customerInput_name", name},
        {"customerInput_taxNumber", QString()},
        {"customerInput_phoneNumber", QStringLiteral("532123456%1").arg(serial)},
        {"customerInput_email", QStringLiteral("deniz%1@example.com").arg(serial)},
        // Back up while the keyboard is open (at the top for a field low on
        // the screen): the field under the click takes it.
        {"customerInput_phoneNumber", QString()},
    };
    // Whole inside the form's scrolling part, not cut off by its edges.
    const auto withinTheForm = [](QQuickItem* item) {
      const QRectF at = item->mapRectToScene(QRectF(0, 0, item->width(), item->height()));
      for (QQuickItem* up = item->parentItem(); up; up = up->parentItem()) {
        if (up->inherits("QQuickFlickable")) return up->mapRectToScene(QRectF(0, 0, up->width(), up->height())).contains(at);
      }
      return true;
    };
    for (const auto& [field, text] : typed) {
      SCOPED_TRACE(field);
      QQuickItem* input = visibleItem(field);
      ASSERT_TRUE(input);
      if (!withinTheForm(input)) {
        // Out of sight above the keyboard: a drag on the form puts the
        // keyboard away and brings the field back, as a person does it.
        QQuickItem* body = visibleItem("keyboardScrollBody");
        ASSERT_TRUE(body);
        const QPoint from = body->mapToScene(QPointF(body->width() / 2, body->height() * 0.7)).toPoint();
        testing::mouseDrag(appWindow(), from, from - QPoint(0, int(body->height() * 0.3)));
        ASSERT_TRUE(waitUntil([&] { return !host->isKeyboardOpen(); }, 2s)) << "a drag on the form puts the keyboard away";
        settle();
        ASSERT_TRUE(waitUntil([&] { return withinTheForm(input); }, 2s));
      }
      ASSERT_TRUE(clickItem(input));
      ASSERT_TRUE(waitUntil([&] { return input->hasActiveFocus(); }, 2s))
          << "the click went to " << appWindow()->activeFocusItem()->parentItem()->objectName().toStdString();
      if (!host->isKeyboardOpen()) host->openKeyboard();
      // Longer than the keyboard's opening and any scroll it brings.
      QTest::qWait(400);
      settle();
      EXPECT_TRUE(input->hasActiveFocus());
      if (!text.isEmpty()) {
        testing::typeText(appWindow(), text);
        EXPECT_EQ(input->property("text").toString(), text);
      }
      QQuickItem* save = visibleItem("customerFormSave");
      ASSERT_TRUE(save) << "the buttons stay while typing";
      const QRectF at = save->mapRectToScene(QRectF(0, 0, save->width(), save->height()));
      const qreal keysTop = host->isKeyboardOpen() && host->alignment() == OnscreenKeyboardHost::BottomCenter
                                ? appWindow()->height() - host->keyboardHeight()
                                : appWindow()->height();
      EXPECT_GE(at.top(), 0);
      EXPECT_LE(at.bottom(), keysTop) << "the keyboard covers Kaydet";
    }
    testing::saveShot(appWindow(), QStringLiteral("by_hand_customer_keyboard_%1x%2").arg(size.width()).arg(size.height()));

    ASSERT_TRUE(clickItem(findVisible("customerFormSave")));
    ASSERT_TRUE(waitUntil([] { return !shown("addCustomerForm"); }, 10s)) << "the customer is saved";
    host->closeKeyboard();
    const sim::SimCustomer* made = nullptr;
    for (const sim::SimCustomer& c : backend_->customers->all())
      if (c.name == name) made = &c;
    ASSERT_TRUE(made);
    EXPECT_EQ(made->phoneNumber, QStringLiteral("532123456%1").arg(serial));
    EXPECT_EQ(made->email, QStringLiteral("deniz%1@example.com").arg(serial));
    router->popUntil(kHomeRoute);
    ASSERT_TRUE(waitUntil([] { return topRoute() == QLatin1String("HomeRoute"); }, 5s));
  }
}

// When the on-screen keyboard opens and the buttons rise with it, the fields
// that showed above them rise too: "İl" and "İlçe" show whole and clear of
// "Kaydet", and a click on "İl" opens the province sheet instead of saving
// the customer typed so far. On the phone page, where the province row shows
// above the buttons before the keyboard opens (in the dialogs it starts below
// the fold). With the name field focused, high up, the form cannot move that
// far: the label "İl" shows above the buttons and a click on it opens the
// sheet.
TEST_F(ControlsByHand, TheButtonsRisingWithTheKeyboardCoverNoField) {
  OnscreenKeyboardHost* host = keyboardHost();
  ASSERT_TRUE(host);
  struct Case {
    QSize size;
    const char* focused;  // in the upper half: the keyboard opens at the bottom
    bool tilesWhole;      // "İl" and "İlçe" show whole, else their labels
  };
  const Case cases[] = {{QSize(400, 800), "customerInput_phoneNumber", true},
                        {QSize(360, 780), "customerInput_phoneNumber", true},
                        {QSize(400, 800), "customerInput_name", false}};
  int serial = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(QStringLiteral("%1x%2 %3").arg(c.size.width()).arg(c.size.height()).arg(c.focused).toStdString());
    ASSERT_NO_FATAL_FAILURE(openTheCustomerForm(c.size));
    const QString name = QStringLiteral("Ece Toprak ") + QChar(u'A' + serial++);
    QQuickItem* nameInput = visibleItem("customerInput_name");
    ASSERT_TRUE(nameInput && clickItem(nameInput));
    ASSERT_TRUE(waitUntil([&] { return nameInput->hasActiveFocus(); }, 2s));
    testing::typeText(appWindow(), name);
    QQuickItem* buttons = visibleItem("customerFormButtons");
    ASSERT_TRUE(buttons);
    host->closeKeyboard();
    // The form back at its full height (the buttons at the window's foot)
    // before the next click.
    ASSERT_TRUE(waitUntil([&] {
      settle();
      return !host->isKeyboardOpen() && sceneRect(buttons).bottom() >= appWindow()->height() - 13;
    }, 3s));
    QQuickItem* focused = visibleItem(c.focused);
    ASSERT_TRUE(focused && clickItem(focused));
    ASSERT_TRUE(waitUntil([&] { return focused->hasActiveFocus(); }, 2s));
    if (!host->isKeyboardOpen()) host->openKeyboard();
    // The buttons stand above the keyboard once it is up.
    ASSERT_TRUE(waitUntil([&] {
      settle();
      return host->isKeyboardOpen() && host->alignment() == OnscreenKeyboardHost::BottomCenter &&
             sceneRect(buttons).bottom() <= appWindow()->height() - host->keyboardHeight();
    }, 3s));
    settle();
    testing::saveShot(appWindow(), QStringLiteral("by_hand_customer_rows_over_buttons_%1x%2_%3")
                                       .arg(c.size.width()).arg(c.size.height()).arg(serial));

    EXPECT_TRUE(focused->hasActiveFocus()) << "the focused field stays";
    QQuickItem* body = visibleItem("keyboardScrollBody");
    ASSERT_TRUE(body);
    const auto clear = [&](QQuickItem* item) {
      return sceneRect(body).contains(sceneRect(item)) && !sceneRect(item).intersects(sceneRect(buttons));
    };
    EXPECT_TRUE(clear(focused));
    for (const char* field : {"cityName", "districtName"}) {
      SCOPED_TRACE(field);
      QQuickItem* shownPart = visibleItem(((c.tilesWhole ? "customerInput_" : "customerLabel_") + QByteArray(field)).constData());
      ASSERT_TRUE(shownPart);
      EXPECT_TRUE(clear(shownPart)) << "the buttons lie over it or it is cut off";
    }
    ASSERT_NO_FATAL_FAILURE(
        pickAProvinceAndLeaveTheForm(visibleItem(c.tilesWhole ? "customerInput_cityName" : "customerLabel_cityName")));
    for (const sim::SimCustomer& made : backend_->customers->all())
      EXPECT_NE(made.name, name) << "the click saved the customer";
  }
}

// In the tablet and desktop dialogs, where the card ends above the on-screen
// keyboard: each click into a field of the upper form, one after the other
// while the keyboard stays open and changes its layout (the letters of the
// name and the e-mail, the digits of the tax number, the phone's) and back
// up again, leaves that field whole above the keyboard and clear of the
// buttons, and with it the row below the e-mail ("İl" and "İlçe") where both
// fit; a click on "İl" then opens the province sheet.
TEST_F(ControlsByHand, TheProvinceRowStaysAboveTheKeyboardInTheCustomerDialog) {
  OnscreenKeyboardHost* host = keyboardHost();
  ASSERT_TRUE(host);
  const QSize sizes[] = {QSize(1024, 768), QSize(1280, 800)};
  for (const QSize size : sizes) {
    SCOPED_TRACE(QStringLiteral("%1x%2").arg(size.width()).arg(size.height()).toStdString());
    ASSERT_NO_FATAL_FAILURE(openTheCustomerForm(size));
    ASSERT_TRUE(shown("customerFormDialogCard"));
    QQuickItem* buttons = visibleItem("customerFormButtons");
    QQuickItem* body = visibleItem("keyboardScrollBody");
    QQuickItem* city = visibleItem("customerInput_cityName");
    QQuickItem* district = visibleItem("customerInput_districtName");
    ASSERT_TRUE(buttons && body && city && district);
    const auto keysTop = [&] {
      return host->isKeyboardOpen() ? appWindow()->height() - host->keyboardHeight() : qreal(appWindow()->height());
    };
    // Whole in the form's scrolling part, clear of the buttons and above the
    // keyboard.
    const auto clear = [&](QQuickItem* item) {
      const QRectF at = sceneRect(item);
      return sceneRect(body).contains(at) && !at.intersects(sceneRect(buttons)) && at.bottom() <= keysTop();
    };
    // The name, too far above for the row to show with it, first.
    for (const char* focusedName : {"customerInput_name", "customerInput_taxNumber", "customerInput_phoneNumber",
                                    "customerInput_email", "customerInput_phoneNumber", "customerInput_taxNumber"}) {
      SCOPED_TRACE(focusedName);
      const bool rowBelow = std::strcmp(focusedName, "customerInput_name") != 0;
      QQuickItem* focused = visibleItem(focusedName);
      ASSERT_TRUE(focused);
      ASSERT_TRUE(waitUntil([&] { settle(); return clear(focused); }, 3s)) << "the field to click shows";
      ASSERT_TRUE(clickItem(focused));
      ASSERT_TRUE(waitUntil([&] { return focused->hasActiveFocus(); }, 2s));
      if (!host->isKeyboardOpen()) host->openKeyboard();
      const auto settled = [&] {
        settle();
        return host->isKeyboardOpen() && host->alignment() == OnscreenKeyboardHost::BottomCenter &&
               sceneRect(buttons).bottom() <= keysTop() && clear(focused) &&
               (!rowBelow || (clear(city) && clear(district)));
      };
      const bool shows = waitUntil(settled, 3s);
      testing::saveShot(appWindow(), QStringLiteral("by_hand_customer_dialog_rows_%1x%2_%3")
                                         .arg(size.width()).arg(size.height()).arg(QLatin1String(focusedName)));
      EXPECT_TRUE(shows) << "field " << sceneRect(focused).y() << "-" << sceneRect(focused).bottom() << ", İl "
                         << sceneRect(city).y() << "-" << sceneRect(city).bottom() << ", body "
                         << sceneRect(body).y() << "-" << sceneRect(body).bottom() << ", keyboard at " << keysTop();
      EXPECT_TRUE(focused->hasActiveFocus()) << "the focused field stays";
    }
    ASSERT_NO_FATAL_FAILURE(pickAProvinceAndLeaveTheForm(city));
  }
}

// "Tarih Seç" of "İşlemler" on the phone: the range is picked in one
// calendar, which stays open after the first day; "İptal" then leaves the
// list as it was, asking nothing; "Bugün" picks today alone at once.
TEST_F(ControlsByHand, TheHistoryRangeIsPickedInOneCalendarAndItsCancelChangesNothing) {
  testing::resizeWindow(400, 800);
  auto router = AppNavigator::router();
  ASSERT_TRUE(router->pushNamed(QStringLiteral("TransactionRoute")));
  QObject* list = nullptr;
  ASSERT_TRUE(waitUntil([&] {
    list = findVisible("transactionViewModel");
    return list && list->property("listState").toString() == QLatin1String("loaded") && shown("transactionDateRange");
  }, 10s));
  settle();
  const QString activities = QStringLiteral("/App/Activity/List");
  const QDate today = QDate::currentDate();
  const auto openTheCalendar = [] {
    ASSERT_TRUE(clickItem(findVisible("transactionDateRange")));
    ASSERT_TRUE(waitUntil([] { return shown("appDatePickerCard"); }, 5s));
    settle();
  };
  // Two days of last month, both on its page.
  const QDate month = today.addMonths(-1);
  const QDate first(month.year(), month.month(), 10);
  const QDate last(month.year(), month.month(), 20);
  const auto clickDay = [](QDate day) {
    const QByteArray name = "appDatePickerDay_" + day.toString(Qt::ISODate).toLatin1();
    ASSERT_TRUE(waitUntil([&] { return shown(name.constData()); }, 2s)) << name.constData();
    settle();
    ASSERT_TRUE(clickItem(findVisible(name.constData())));
    settle();
  };
  const auto toLastMonth = [] { ASSERT_TRUE(clickItem(findVisible("appDatePickerBack"))); };

  // A first day, then "İptal".
  ASSERT_NO_FATAL_FAILURE(openTheCalendar());
  ASSERT_NO_FATAL_FAILURE(toLastMonth());
  ASSERT_NO_FATAL_FAILURE(clickDay(first));
  EXPECT_TRUE(shown("appDatePickerCard")) << "the calendar stays for the last day";
  const std::size_t asked = backend_->server.requestsTo(activities).size();
  ASSERT_TRUE(clickItem(findVisible("appDatePickerCancel")));
  ASSERT_TRUE(waitUntil([] { return !shown("appDatePickerCard"); }, 5s));
  settle();
  EXPECT_FALSE(shown("appDatePickerCard")) << "no second calendar";
  EXPECT_FALSE(list->property("hasDateRange").toBool()) << "İptal applied a range";
  EXPECT_EQ(backend_->server.requestsTo(activities).size(), asked);

  // Two days: the range between them.
  ASSERT_NO_FATAL_FAILURE(openTheCalendar());
  ASSERT_NO_FATAL_FAILURE(toLastMonth());
  ASSERT_NO_FATAL_FAILURE(clickDay(first));
  ASSERT_TRUE(shown("appDatePickerCard"));
  ASSERT_NO_FATAL_FAILURE(clickDay(last));
  ASSERT_TRUE(waitUntil([&] { return list->property("hasDateRange").toBool(); }, 5s));
  EXPECT_FALSE(shown("appDatePickerCard"));
  EXPECT_EQ(list->property("rangeStart").toDateTime().date(), first);
  EXPECT_EQ(list->property("rangeEnd").toDateTime().date(), last);

  // Opened again it shows that range; "İptal" keeps it.
  ASSERT_NO_FATAL_FAILURE(openTheCalendar());
  ASSERT_TRUE(clickItem(findVisible("appDatePickerCancel")));
  ASSERT_TRUE(waitUntil([] { return !shown("appDatePickerCard"); }, 5s));
  EXPECT_EQ(list->property("rangeStart").toDateTime().date(), first);
  EXPECT_EQ(list->property("rangeEnd").toDateTime().date(), last);

  // "Bugün": today alone, in one step.
  ASSERT_NO_FATAL_FAILURE(openTheCalendar());
  ASSERT_TRUE(clickItem(findVisible("appDatePickerToday")));
  ASSERT_TRUE(waitUntil([&] { return list->property("rangeStart").toDateTime().date() == today; }, 5s));
  settle();
  EXPECT_FALSE(shown("appDatePickerCard")) << "no second calendar";
  EXPECT_EQ(list->property("rangeEnd").toDateTime().date(), today);
  router->popUntil(kHomeRoute);
  ASSERT_TRUE(waitUntil([] { return topRoute() == QLatin1String("HomeRoute"); }, 5s));
}

// "Sepette ara" takes typed text on both layouts and filters the basket's
// lines; it no longer leaves for the sales screen.
TEST_F(ControlsByHand, TheBasketSearchFiltersTheLinesAsTyped) {
  ASSERT_NO_FATAL_FAILURE(fillTheBasket({0, 1}));
  const QString wanted = productName(1);
  ASSERT_FALSE(productName(0).contains(wanted.left(4), Qt::CaseInsensitive)) << "two products told apart by name";
  for (const QSize size : kSizes) {
    SCOPED_TRACE(QStringLiteral("%1x%2").arg(size.width()).arg(size.height()).toStdString());
    ASSERT_NO_FATAL_FAILURE(openTheBasket(size));
    const QString route = topRoute();
    QObject* basket = findVisible("basketScreenViewModel");
    ASSERT_TRUE(basket);
    ASSERT_EQ(basket->property("rows").toList().size(), 2);

    QQuickItem* search = visibleItem("receiptHeaderSearchInput");
    ASSERT_TRUE(search);
    ASSERT_TRUE(clickItem(search));
    settle();
    EXPECT_EQ(topRoute(), route) << "a click into the search stays on the basket";
    ASSERT_TRUE(waitUntil([&] { return search->hasActiveFocus(); }, 2s)) << "the search takes the cursor";
    testing::typeText(appWindow(), wanted.left(4));
    ASSERT_TRUE(waitUntil([&] { return basket->property("searchActive").toBool(); }, 5s));
    EXPECT_EQ(search->property("text").toString(), wanted.left(4));
    const QVariantList rows = basket->property("rows").toList();
    ASSERT_EQ(rows.size(), 1) << "only the matching line";
    EXPECT_EQ(rows.front().toMap().value(QStringLiteral("name")).toString(), wanted);
    settle();
    testing::saveShot(appWindow(), QStringLiteral("by_hand_basket_search_%1x%2").arg(size.width()).arg(size.height()));

    // The clear button brings every line back.
    ASSERT_TRUE(clickItem(findVisible("receiptHeaderSearchClear")));
    ASSERT_TRUE(waitUntil([&] { return !basket->property("searchActive").toBool(); }, 5s));
    EXPECT_EQ(basket->property("rows").toList().size(), 2);
    AppNavigator::router()->pop();
    ASSERT_TRUE(waitUntil([] { return topRoute() == QLatin1String("HomeRoute"); }, 5s));
  }
}

// A basket line dragged to the left, with the mouse and with a finger,
// shows its delete action; a click on it removes the line.
TEST_F(ControlsByHand, ABasketLineSwipesOpenWithTheMouseAndAFinger) {
  for (const QSize size : kSizes) {
    for (const bool finger : {false, true}) {
      SCOPED_TRACE(QStringLiteral("%1x%2 %3").arg(size.width()).arg(size.height())
                       .arg(finger ? QStringLiteral("finger") : QStringLiteral("mouse")).toStdString());
      ASSERT_NO_FATAL_FAILURE(fillTheBasket({0}));
      ASSERT_NO_FATAL_FAILURE(openTheBasket(size));
      QQuickItem* row = visibleItem("basketRow_0");
      ASSERT_TRUE(row);
      if (size.width() < 600 && !finger) {
        // A click on the line still opens its detail.
        ASSERT_TRUE(clickItem(row));
        QObject* detail = findVisible("basketLineDetailSheet");
        ASSERT_TRUE(detail);
        ASSERT_TRUE(waitUntil([&] { return detail->property("opened").toBool(); }, 5s)) << "a click opens the line";
        QMetaObject::invokeMethod(detail, "close");
        ASSERT_TRUE(waitUntil([&] { return !detail->property("visible").toBool(); }, 5s));
      }
      // From the line's name (clear of the stepper) two thirds of the row leftwards.
      const QPoint from = row->mapToScene(QPointF(row->width() * 0.45, row->height() / 2)).toPoint();
      const QPoint to = from - QPoint(int(row->width() * 0.4), 0);
      if (finger) {
        testing::touchDrag(appWindow(), from, to);
      } else {
        testing::mouseDrag(appWindow(), from, to);
      }
      QObject* swipe = row->property("swipe").value<QObject*>();
      ASSERT_TRUE(swipe);
      ASSERT_TRUE(waitUntil([&] { return swipe->property("complete").toBool(); }, 3s))
          << "the row stays at position " << swipe->property("position").toDouble();
      settle();
      testing::saveShot(appWindow(), QStringLiteral("by_hand_basket_swipe_%1x%2").arg(size.width()).arg(size.height()));
      // The delete action lies where the row's right quarter was.
      const QPoint bin = row->mapToScene(QPointF(row->width() * 0.88, row->height() / 2)).toPoint();
      QTest::mouseClick(appWindow(), Qt::LeftButton, Qt::NoModifier, bin);
      auto cubit = Locator::instance().get<BasketCubit>();
      ASSERT_TRUE(waitUntil([&] { return cubit->state().items.empty(); }, 10s)) << "the line is removed";
      AppNavigator::router()->pop();
      ASSERT_TRUE(waitUntil([] { return topRoute() == QLatin1String("HomeRoute"); }, 5s));
    }
  }
}

// A line swiped away and deleted leaves no mark on its product's tile: the
// tablet grid beside the basket follows at once, the phone grid opened from
// the basket's "Ürün Seç" shows it too; the other line's tile keeps its 1.
TEST_F(ControlsByHand, ASwipedAwayLineLeavesNoMarkOnItsTile) {
  auto cubit = Locator::instance().get<BasketCubit>();
  // The first two products of the sales grid, as its tiles sell them.
  const auto firstTwo = backend_->catalogue->listing(std::nullopt);
  ASSERT_GE(firstTwo.size(), 2u);
  const QString kept = firstTwo.at(0)->product.id;
  const QString removed = firstTwo.at(1)->product.id;
  const auto fill = [&] {
    auto tokens = Locator::instance().get<TokenCache>();
    sim::SimBasket& basket =
        backend_->baskets->activeBasketOf(QStringLiteral("Bearer ") + tokens->userToken().value_or(QString()));
    for (const auto* product : {firstTwo.at(0), firstTwo.at(1)}) {
      ASSERT_FALSE(backend_->baskets->addLine(basket, product->product, 1, true));
    }
    testing::awaitTask(cubit->getActiveBasket(), 10s);
    ASSERT_EQ(cubit->state().items.size(), 2u);
  };
  const auto tile = [](const QString& id) { return visibleItem(("salesTile_" + id).toUtf8().constData()); };
  for (const QSize size : kSizes) {
    SCOPED_TRACE(QStringLiteral("%1x%2").arg(size.width()).arg(size.height()).toStdString());
    const bool phone = size.width() < 600;
    ASSERT_NO_FATAL_FAILURE(fill());
    ASSERT_NO_FATAL_FAILURE(openTheBasket(size));
    if (!phone) {
      ASSERT_TRUE(waitUntil([&] { return tile(removed) && tile(removed)->property("quantity").toDouble() == 1.0; }, 10s))
          << "the tile of a line in the basket is marked";
    }
    QQuickItem* row = nullptr;
    for (const char* name : {"basketRow_0", "basketRow_1"}) {
      QQuickItem* candidate = visibleItem(name);
      if (candidate && candidate->property("line").toMap().value(QStringLiteral("productId")).toString() == removed) row = candidate;
    }
    ASSERT_TRUE(row);
    ASSERT_NO_FATAL_FAILURE(swipeOpenAndDelete(row));
    ASSERT_TRUE(waitUntil([&] { return cubit->state().items.size() == 1; }, 10s)) << "the line is removed";
    EXPECT_EQ(cubit->state().items.begin()->productId, kept);
    if (phone) {
      ASSERT_TRUE(clickItem(findVisible("basketSelectProduct")));
      ASSERT_TRUE(waitUntil([] { return topRoute() == QLatin1String("SalesRoute"); }, 10s)) << topRoute().toStdString();
    }
    ASSERT_TRUE(waitUntil([&] { return tile(kept) && tile(removed); }, 10s)) << "both tiles on the grid";
    EXPECT_TRUE(waitUntil([&] { return tile(removed)->property("quantity").toDouble() == 0.0; }, 5s))
        << "the removed line's tile still shows " << tile(removed)->property("quantity").toDouble();
    EXPECT_EQ(tile(kept)->property("quantity").toDouble(), 1.0);
    settle();
    testing::saveShot(appWindow(), QStringLiteral("by_hand_swiped_line_tiles_%1x%2").arg(size.width()).arg(size.height()));
    AppNavigator::router()->popUntil(kHomeRoute);
    ASSERT_TRUE(waitUntil([] { return topRoute() == QLatin1String("HomeRoute"); }, 5s)) << topRoute().toStdString();
    emptyTheBasket();
  }
}

// A row of a dashboard figure's drill-down, clicked, opens that sale's
// detail with its lines, at a phone's and a tablet's size.
TEST_F(ControlsByHand, ADrillDownRowOpensItsSale) {
  // A sale paid in cash at this till: in the figures and in the history.
  ASSERT_NO_FATAL_FAILURE(fillTheBasket({0}));
  auto cubit = Locator::instance().get<BasketCubit>();
  PaymentRequest request;
  request.paymentType = PaymentType::cash;
  request.totalAmount = cubit->state().totalAmount();
  const int booked = backend_->ledger->bookedCount();
  auto salesHub = Locator::instance().get<hub::SalesPersistentHubService>();
  ASSERT_TRUE(waitUntil([&] { return salesHub->isConnected(); }, 20s));
  ASSERT_TRUE(testing::awaitTask(Locator::instance().get<PaymentHandlerService>()->handlePayment({}, request), 20s));
  ASSERT_TRUE(waitUntil([&] { return backend_->ledger->bookedCount() > booked && cubit->state().items.empty(); }, 20s));
  const QString saleId = sim::SimSalesLedger::bare(backend_->ledger->commits().back().saleId);
  // The payment's success alert comes a moment later and goes by itself.
  waitUntil([] { return AppNavigator::alerts().count() > 0; }, 5s);
  ASSERT_TRUE(waitUntil([] { return AppNavigator::alerts().count() == 0; }, 15s));

  for (const QSize size : kSizes) {
    SCOPED_TRACE(QStringLiteral("%1x%2").arg(size.width()).arg(size.height()).toStdString());
    testing::resizeWindow(size.width(), size.height());
    ASSERT_TRUE(AppNavigator::router()->pushNamed(QStringLiteral("DashboardRoute")));
    ASSERT_TRUE(waitUntil([] { return shown("kpiTile_revenue"); }, 10s));
    settle();
    ASSERT_TRUE(clickItem(findVisible("kpiTile_revenue")));
    QObject* drill = nullptr;
    int index = -1;
    ASSERT_TRUE(waitUntil([&] {
      drill = findVisible("widgetDetailViewModel");
      if (!drill || topRoute() != QLatin1String("WidgetDetailRoute")) return false;
      const QVariantList rows = drill->property("rows").toList();
      for (int i = 0; i < rows.size(); ++i) {
        if (sim::SimSalesLedger::bare(rows[i].toMap().value(QStringLiteral("id")).toString()) == saleId) index = i;
      }
      return index >= 0;
    }, 10s)) << topRoute().toStdString();
    // The sale's amount reads as money, the till's way.
    const QStringList cells = drill->property("rows").toList()[index].toMap().value(QStringLiteral("cells")).toStringList();
    const QString total = QStringLiteral("₺") + formatLiraAmount(request.totalAmount);
    EXPECT_TRUE(cells.contains(total)) << cells.join(QStringLiteral(" | ")).toStdString() << " lacks " << total.toStdString();
    const QByteArray rowName = "widgetDetailRow_" + QByteArray::number(index);
    ASSERT_TRUE(waitUntil([&] { return shown(rowName.constData()); }, 5s));
    settle();
    auto* row = visibleItem(rowName.constData());
    ASSERT_TRUE(row);
    // Near the row's left end: the table is wider than a phone's window.
    QTest::mouseClick(appWindow(), Qt::LeftButton, Qt::NoModifier, row->mapToScene(QPointF(40, row->height() / 2)).toPoint());
    ASSERT_TRUE(waitUntil([] { return topRoute() == QLatin1String("TransactionDetailRoute"); }, 5s)) << topRoute().toStdString();
    QObject* detail = nullptr;
    ASSERT_TRUE(waitUntil([&] {
      detail = findVisible("transactionDetailViewModel");
      return detail && detail->property("state").toString() != QLatin1String("loading");
    }, 10s));
    EXPECT_EQ(detail->property("state").toString(), QStringLiteral("loaded")) << detail->property("errorText").toString().toStdString();
    EXPECT_FALSE(detail->property("products").toList().isEmpty()) << "the sale's lines";
    settle();
    testing::saveShot(appWindow(), QStringLiteral("by_hand_drill_down_sale_%1x%2").arg(size.width()).arg(size.height()));
    AppNavigator::router()->popUntil(kHomeRoute);
    ASSERT_TRUE(waitUntil([] { return topRoute() == QLatin1String("HomeRoute"); }, 5s));
  }
}

// The account menus of home (the avatar's and the arrow's), clicked: every
// row lies inside the window, its text whole; signed out from it and in
// again, its very first opening names the sales point.
TEST_F(ControlsByHand, TheAccountMenuFitsTheWindowAndNamesTheSalesPoint) {
  // The menu's popup and the rows drawn in it, once open.
  const auto openMenu = [](const char* name, QObject*& popup) {
    // A resize swaps the home layouts: the menu is the one shown once they
    // have settled.
    settle();
    QQuickItem* menu = nullptr;
    ASSERT_TRUE(waitUntil([&] { return (menu = visibleItem(name)) != nullptr; }, 10s)) << name;
    ASSERT_TRUE(clickItem(testing::firstNamedItem(menu, "accountMenuAnchor")));
    popup = testing::findNamed(menu, QStringLiteral("accountMenuPopup"));
    ASSERT_TRUE(popup);
    ASSERT_TRUE(waitUntil([&] { return popup->property("opened").toBool(); }, 5s)) << name << " opens";
    settle();
  };
  const auto texts = [](QObject* popup) {
    // The Text items shown in it (a text is an item with a "truncated" property).
    QList<QQuickItem*> out;
    const auto walk = [&out](const auto& self, QQuickItem* item) -> void {
      if (!item || !item->isVisible()) return;
      if (item->property("truncated").isValid() && !item->property("text").toString().isEmpty()) out.append(item);
      for (QQuickItem* child : item->childItems()) self(self, child);
    };
    walk(walk, popup->property("contentItem").value<QQuickItem*>());
    return out;
  };
  const auto closeMenu = [](QObject* popup) {
    QMetaObject::invokeMethod(popup, "close");
    ASSERT_TRUE(waitUntil([&] { return !popup->property("visible").toBool(); }, 5s));
  };

  for (const QSize size : kSizes) {
    testing::resizeWindow(size.width(), size.height());
    for (const char* name : {"homeAvatarMenu", "homeArrowMenu"}) {
      SCOPED_TRACE(QStringLiteral("%1x%2 %3").arg(size.width()).arg(size.height()).arg(QLatin1String(name)).toStdString());
      QObject* popup = nullptr;
      ASSERT_NO_FATAL_FAILURE(openMenu(name, popup));
      const QList<QQuickItem*> shownTexts = texts(popup);
      ASSERT_FALSE(shownTexts.isEmpty());
      for (QQuickItem* text : shownTexts) {
        const std::string label = text->property("text").toString().toStdString();
        const QRectF inWindow = text->mapRectToScene(QRectF(0, 0, text->width(), text->height()));
        EXPECT_GE(inWindow.left(), 0.0) << label;
        EXPECT_LE(inWindow.right(), double(size.width())) << label << " runs off the right edge";
        EXPECT_FALSE(text->property("truncated").toBool()) << label << " is cut";
      }
      testing::saveShot(appWindow(), QStringLiteral("by_hand_account_menu_%1_%2x%3").arg(QLatin1String(name)).arg(size.width()).arg(size.height()));
      ASSERT_NO_FATAL_FAILURE(closeMenu(popup));
    }
  }

  // "Çıkış Yap", clicked, signs the user out; signed in again, the first
  // opening shows the sales point's rows.
  testing::resizeWindow(1024, 768);
  QObject* popup = nullptr;
  ASSERT_NO_FATAL_FAILURE(openMenu("homeAvatarMenu", popup));
  QQuickItem* logout = testing::firstNamedItem(popup->property("contentItem").value<QQuickItem*>(), "accountMenuItem1");
  ASSERT_TRUE(logout);
  ASSERT_TRUE(clickItem(logout));
  ASSERT_TRUE(waitUntil([] { return topRoute() == QLatin1String("LoginRoute"); }, 10s)) << topRoute().toStdString();
  QString failure;
  ASSERT_TRUE(testing::signInFirstUser(failure)) << failure.toStdString();
  ASSERT_NO_FATAL_FAILURE(openMenu("homeAvatarMenu", popup));
  const QString salesPoint = backend_->server.data().salesPoint.name;
  ASSERT_TRUE(waitUntil([&] {
    for (QQuickItem* text : texts(popup)) {
      if (text->property("text").toString() == salesPoint) return true;
    }
    return false;
  }, 5s)) << "the sales point's name " << salesPoint.toStdString();
  ASSERT_NO_FATAL_FAILURE(closeMenu(popup));
}

// "Bekleyen Fişler" of the tablet sales screen is dimmed for a user without
// the right to read sales: a click shows the notice and opens nothing. For
// one with the right it opens the parked receipts.
TEST_F(ControlsByHand, TheTabletParkedReceiptsButtonNeedsTheRightToReadSales) {
  struct Case {
    const char* user;
    const char* pin;
    bool allowed;
  };
  for (const Case& c : {Case{"Zeynep Kaya", "2580", false}, Case{"Ayşe Yılmaz", "1234", true}}) {
    SCOPED_TRACE(c.user);
    ASSERT_NO_FATAL_FAILURE(signInAs(QString::fromUtf8(c.user), QString::fromLatin1(c.pin)));
    testing::resizeWindow(1024, 768);
    ASSERT_TRUE(AppNavigator::router()->pushNamed(QStringLiteral("SalesRoute")));
    ASSERT_TRUE(waitUntil([] { return shown("salesParkedReceipts") && findVisible("salesScreenViewModel"); }, 10s));
    settle();
    QObject* screen = findVisible("salesScreenViewModel");
    auto& toasts = AppNavigator::toasts();
    ASSERT_TRUE(clickItem(findVisible("salesParkedReceipts")));
    settle();
    if (c.allowed) {
      ASSERT_TRUE(waitUntil([&] { return screen->property("parkedReceiptsOpen").toBool(); }, 5s));
    } else {
      ASSERT_TRUE(waitUntil([&] { return toasts.hasToast(); }, 5s));
      EXPECT_EQ(toasts.message(), QStringLiteral("Bu işlem için yetkiniz bulunmuyor."));
      EXPECT_FALSE(screen->property("parkedReceiptsOpen").toBool()) << "nothing opens";
      EXPECT_LT(visibleItem("salesParkedReceipts")->parentItem()->opacity(), 0.5) << "dimmed";
      testing::saveShot(appWindow(), QStringLiteral("by_hand_parked_receipts_forbidden_1024x768"));
    }
    AppNavigator::router()->popUntil(kHomeRoute);
    ASSERT_TRUE(waitUntil([] { return topRoute() == QLatin1String("HomeRoute"); }, 5s));
  }
}

// "Ödeme Al" of the tablet basket runs the customer accounts' guard with its
// own warning: "Uyarı" with one "Tamam", which a click on its button closes.
// A large sale without a customer then offers the picker; a customer without
// a province and district, the invoice-data form.
TEST_F(ControlsByHand, TheBasketCheckoutWarnsWithTheGuardsTextAndTamam) {
  testing::resizeWindow(1024, 768);
  // A large sale: 42 kg of cheese and more.
  ASSERT_NO_FATAL_FAILURE(fillTheBasket({0}));
  {
    auto tokens = Locator::instance().get<TokenCache>();
    sim::SimBasket& b = backend_->baskets->activeBasketOf(QStringLiteral("Bearer ") + tokens->userToken().value_or(QString()));
    ASSERT_FALSE(backend_->baskets->addLine(b, backend_->baskets->catalogue().at(3), 42, true));
    testing::awaitTask(Locator::instance().get<BasketCubit>()->getActiveBasket(), 10s);
    ASSERT_GE(Locator::instance().get<BasketCubit>()->state().totalAmount(), 12000.0);
  }
  auto payments = Locator::instance().get<PaymentCustomerPort>();
  auto saleCustomer = Locator::instance().get<SelectedCustomerCubit>();
  saleCustomer->clearCustomer();
  const auto pressPayAndAnswerTheWarning = [](const QString& message) {
    ASSERT_TRUE(AppNavigator::router()->pushNamed(QStringLiteral("SalesRoute")));
    ASSERT_TRUE(waitUntil([] { return shown("basketPayTablet"); }, 10s));
    settle();
    ASSERT_TRUE(clickItem(findVisible("basketPayTablet")));
    QObject* ok = nullptr;
    ASSERT_TRUE(waitUntil([&] { return (ok = findVisible("alertButton_close")) != nullptr; }, 10s));
    settle();
    EXPECT_EQ(findVisible("alertTitle")->property("text").toString(), QStringLiteral("Uyarı"));
    const QString shownMessage = findVisible("alertMessage")->property("text").toString();
    EXPECT_TRUE(shownMessage.startsWith(message)) << shownMessage.toStdString();
    EXPECT_EQ(ok->property("text").toString(), QStringLiteral("Tamam"));
    testing::saveShot(appWindow(), QStringLiteral("by_hand_basket_invoice_warning_1024x768"));
    ASSERT_TRUE(clickItem(ok));
  };

  ASSERT_NO_FATAL_FAILURE(pressPayAndAnswerTheWarning(QStringLiteral("Bu tutarın üzerindeki satışlarda müşteri seçimi zorunludur.")));
  QObject* close = nullptr;
  ASSERT_TRUE(waitUntil([&] { return (close = findVisible("selectCustomerClose")) != nullptr; }, 10s)) << "the picker follows";
  settle();
  ASSERT_TRUE(clickItem(close));
  ASSERT_TRUE(waitUntil([] { return !shown("selectCustomerDialog"); }, 5s));
  settle();
  EXPECT_EQ(topRoute(), QStringLiteral("SalesRoute")) << "no customer picked: no payment";
  AppNavigator::router()->popUntil(kHomeRoute);

  // A customer without a province and district.
  QString placeless;
  ASSERT_FALSE(backend_->customers->create(Json{{"name", "Selin Aksoy"}, {"personType", 1}}, &placeless));
  payments->select(PaymentCustomer{placeless, QStringLiteral("Selin Aksoy"), std::nullopt, std::nullopt, std::nullopt});
  ASSERT_NO_FATAL_FAILURE(pressPayAndAnswerTheWarning(QStringLiteral("Müşteri bilgilerinde ")));
  ASSERT_TRUE(waitUntil([] { return shown("customerFormDialog"); }, 10s)) << "the invoice-data form follows";
  settle();
  ASSERT_TRUE(clickItem(findVisible("customerFormCancel")));
  ASSERT_TRUE(waitUntil([] { return !shown("customerFormDialog"); }, 5s));
  EXPECT_EQ(topRoute(), QStringLiteral("SalesRoute"));
  saleCustomer->clearCustomer();
}

// The tablet payment route's basket panel has the basket's header: its
// "Fiş Beklet", clicked, opens the park dialog, and a basket parked there
// closes the route.
TEST_F(ControlsByHand, TheTabletPaymentRouteParksTheBasket) {
  for (const QSize size : {QSize(1024, 768), QSize(1280, 800)}) {
    SCOPED_TRACE(size.width());
    ASSERT_NO_FATAL_FAILURE(openTheTabletPaymentRoute(size));
    QQuickItem* park = nullptr;
    ASSERT_TRUE(waitUntil([&] {
      QQuickItem* header = visibleItem("tabletPaymentBasketHeader");
      park = header ? testing::firstNamedItem(header, "receiptHeaderPark") : nullptr;
      return park && park->isVisible();
    }, 10s)) << "the park button";
    settle();
    testing::saveShot(appWindow(), QStringLiteral("by_hand_tablet_payment_basket_%1x%2").arg(size.width()).arg(size.height()));
    ASSERT_TRUE(clickItem(park));
    ASSERT_TRUE(waitUntil([] { return shown("parkReceiptSave") && shown("parkReceiptNameField"); }, 10s))
        << "the park dialog opens";
    settle();
    ASSERT_TRUE(clickItem(findVisible("parkReceiptNameField")));
    testing::typeText(appWindow(), QStringLiteral("Masa yanı %1").arg(size.width()));
    ASSERT_TRUE(clickItem(findVisible("parkReceiptSave")));
    auto cubit = Locator::instance().get<BasketCubit>();
    ASSERT_TRUE(waitUntil([&] { return cubit->state().items.empty(); }, 10s)) << "the basket is parked";
    ASSERT_TRUE(waitUntil([] { return topRoute() != QLatin1String("TabletPaymentRouteRoute"); }, 10s))
        << "the route closes";
    // What the park shows afterwards goes by itself.
    ASSERT_TRUE(waitUntil([] { return AppNavigator::alerts().count() == 0 && !AppNavigator::toasts().hasToast(); }, 15s));
    AppNavigator::router()->popUntil(kHomeRoute);
    ASSERT_TRUE(waitUntil([] { return topRoute() == QLatin1String("HomeRoute"); }, 5s));
  }
}

// A line change the back-end refuses: its toast offers "Bildir"; the sheet it
// opens takes a click into the note and the typed note, and the report sent
// carries it.
TEST_F(ControlsByHand, ANoteTypesIntoTheReportSheetOpenedFromAToast) {
  for (const QSize size : kSizes) {
    SCOPED_TRACE(QStringLiteral("%1x%2").arg(size.width()).arg(size.height()).toStdString());
    ASSERT_NO_FATAL_FAILURE(fillTheBasket({0}));
    ASSERT_NO_FATAL_FAILURE(openTheBasket(size));
    QQuickItem* row = visibleItem("basketRow_0");
    ASSERT_TRUE(row);
    // Refused over the hub, and then over REST.
    backend_->hubs->failNextCompletion(QStringLiteral("SendDeviceMessage"), QStringLiteral("Sunucu hatası"));
    failOnce(QStringLiteral("/App/Basket/UpdateQuantity"));
    ASSERT_TRUE(clickItem(testing::firstNamedItem(row, "basketRowPlus")));
    QObject* bildir = nullptr;
    ASSERT_TRUE(waitUntil([&] { return (bildir = findVisible("toastAction")) != nullptr; }, 10s)) << "the failure's toast";
    EXPECT_EQ(bildir->property("text").toString(), QStringLiteral("Bildir"));
    settle();
    ASSERT_TRUE(clickItem(bildir));
    ASSERT_NO_FATAL_FAILURE(typeTheNoteAndSend(
        QStringLiteral("Adet artmadi %1").arg(size.width()),
        QStringLiteral("by_hand_report_note_%1x%2").arg(size.width()).arg(size.height())));
    AppNavigator::router()->popUntil(kHomeRoute);
  }
}

// The dashboard's figures refused: its error page's "Bildir" opens the sheet
// over the page; the note clicked into keeps the cursor while the pages
// beneath change (one pushed, then popped) and takes the typed text.
TEST_F(ControlsByHand, ANoteKeepsTheCursorWhileThePagesBeneathTheReportSheetChange) {
  for (const QSize size : kSizes) {
    SCOPED_TRACE(QStringLiteral("%1x%2").arg(size.width()).arg(size.height()).toStdString());
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    testing::resizeWindow(size.width(), size.height());
    failOnce(QStringLiteral("/App/BusinessInsights/Dashboard"));
    ASSERT_TRUE(AppNavigator::router()->pushNamed(QStringLiteral("DashboardRoute")));
    QQuickItem* bildir = nullptr;
    ASSERT_TRUE(waitUntil([&] {
      QQuickItem* page = visibleItem("dashboardError");
      bildir = page ? testing::firstNamedItem(page, "errorReportButton") : nullptr;
      return bildir && bildir->isVisible();
    }, 10s)) << "the error page offers a report";
    settle();
    ASSERT_TRUE(clickItem(bildir));
    ASSERT_NO_FATAL_FAILURE(typeTheNoteAndSend(
        QStringLiteral("Rakamlar gelmedi %1").arg(size.width()),
        QStringLiteral("by_hand_report_page_note_%1x%2").arg(size.width()).arg(size.height()), [] {
          ASSERT_TRUE(AppNavigator::router()->pushNamed(QStringLiteral("CustomersRoute")));
          settle();
          AppNavigator::router()->pop();
          settle();
        }));
    AppNavigator::router()->popUntil(kHomeRoute);
  }
}

// A toast leaves "Ödeme Al" and the bar around it free, at each size, also
// when the window changes size while it shows, and the button takes its
// click meanwhile (the phone's payment page, the tablet payment route).
TEST_F(ControlsByHand, AToastLeavesTheCheckoutFreeAndItsClickStartsThePayment) {
  auto& toasts = AppNavigator::toasts();
  for (const QSize size : kSizes) {
    SCOPED_TRACE(QStringLiteral("%1x%2").arg(size.width()).arg(size.height()).toStdString());
    const bool phone = size.width() < 600;
    ASSERT_NO_FATAL_FAILURE(fillTheBasket({0}));
    // Shown first at another size: the toast follows the page to this one.
    ASSERT_NO_FATAL_FAILURE(openTheBasket(phone ? size : QSize(size.width() - 100, size.height() - 100)));
    toasts.showErrorSnackBar(QStringLiteral("Terazi bağlantısı koptu"));
    testing::resizeWindow(size.width(), size.height());
    const char* payName = phone ? "basketPayPhone" : "basketPayTablet";
    QQuickItem* pay = nullptr;
    ASSERT_TRUE(waitUntil([&] { return (pay = visibleItem(payName)) && pay->isEnabled(); }, 10s));
    QQuickItem* box = nullptr;
    ASSERT_TRUE(waitUntil([&] { return (box = visibleItem("toastBox")) && box->opacity() == 1.0; }, 5s));
    settle();
    ASSERT_TRUE(waitUntil([&] { return !sceneRect(box).intersects(sceneRect(pay)); }, 5s))
        << "the toast lies over the button";
    EXPECT_GE(sceneRect(box).top(), 0);
    testing::saveShot(appWindow(), QStringLiteral("by_hand_toast_and_pay_%1x%2").arg(size.width()).arg(size.height()));
    const QPointF at = pay->mapToScene(QPointF(pay->width() / 2, pay->height() / 2));
    ASSERT_TRUE(toasts.hasToast());
    QTest::mouseClick(appWindow(), Qt::LeftButton, Qt::NoModifier, at.toPoint());
    if (phone) {
      QObject* basket = findVisible("basketScreenViewModel");
      ASSERT_TRUE(basket);
      ASSERT_TRUE(waitUntil([&] { return basket->property("pageIndex").toInt() == 1; }, 10s))
          << "the basket turns to its payment page";
    } else {
      ASSERT_TRUE(waitUntil([] { return topRoute() == QLatin1String("TabletPaymentRouteRoute"); }, 10s))
          << topRoute().toStdString();
    }
    toasts.hideCurrentSnackBar();
    AppNavigator::router()->popUntil(kHomeRoute);
    ASSERT_TRUE(waitUntil([] { return topRoute() == QLatin1String("HomeRoute"); }, 5s));
  }
}

// The phone's cash and open-account pages lie in a sheet that opens at its
// share of the payment page and that the grab handle, dragged with the mouse
// or a finger, resizes between its least and its most; shown again, it opens
// at its share once more.
TEST_F(ControlsByHand, ThePhonePaymentSheetsOpenAtTheirShareAndTheHandleResizesThem) {
  const QSize size(400, 800);
  // The open account needs the sale's customer: the first demo customer.
  auto payments = Locator::instance().get<PaymentCustomerPort>();
  payments->select(PaymentCustomer{QStringLiteral("5e1c0000-0000-4000-8000-000000000001"), QStringLiteral("Demo"),
                                   std::nullopt, std::nullopt, std::nullopt});
  ASSERT_NO_FATAL_FAILURE(fillTheBasket({0}));
  ASSERT_NO_FATAL_FAILURE(openTheBasket(size));
  ASSERT_TRUE(clickItem(findVisible("basketPayPhone")));
  QObject* payment = nullptr;
  ASSERT_TRUE(waitUntil([&] { return (payment = findVisible("paymentTypeView")) != nullptr; }, 10s));
  QObject* viewModel = payment->property("viewModel").value<QObject*>();
  ASSERT_TRUE(viewModel);
  settle();
  // Each method's tile by its title.
  const auto tileOf = [&](const QString& title) -> QQuickItem* {
    const QVariantList tiles = viewModel->property("tiles").toList();
    for (int i = 0; i < tiles.size(); ++i) {
      if (tiles.at(i).toMap().value(QStringLiteral("title")).toString() == title) {
        return visibleItem(QStringLiteral("paymentTile_%1").arg(i).toLatin1().constData());
      }
    }
    return nullptr;
  };
  struct Case {
    const char* sheet;
    const char* cancel;
    QString tile;
    double initial, least, most;
  };
  const Case cases[] = {{"cashSheet", "cashSheetCancel", QStringLiteral("Nakit"), 0.9, 0.5, 0.95},
                        {"accountSheet", "accountSheetCancel", QStringLiteral("Açık Hesap"), 0.6, 0.4, 0.9}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.sheet);
    QQuickItem* tile = tileOf(c.tile);
    ASSERT_TRUE(tile) << c.tile.toStdString();
    for (int showing = 0; showing < 2; ++showing) {
      SCOPED_TRACE(showing);
      ASSERT_TRUE(clickItem(tile));
      QQuickItem* frame = nullptr;
      ASSERT_TRUE(waitUntil([&] { return (frame = visibleItem(c.sheet)) != nullptr; }, 5s)) << "the sheet shows";
      QQuickItem* sheet = testing::firstNamedItem(frame, "paymentSheet");
      QQuickItem* handle = testing::firstNamedItem(frame, "paymentSheetHandle");
      ASSERT_TRUE(sheet && handle);
      settle();
      const double whole = frame->height();
      EXPECT_NEAR(sheet->height(), c.initial * whole, 1.0) << "it opens at its share";
      if (showing == 0) {
        testing::saveShot(appWindow(), QStringLiteral("by_hand_%1_400x800").arg(QLatin1String(c.sheet)));
      }
      // Down by 100 px with the mouse: 100 px less.
      const QPoint grip = testing::centreOf(handle);
      testing::mouseDrag(appWindow(), grip, grip + QPoint(0, 100));
      EXPECT_NEAR(sheet->height(), c.initial * whole - 100, 2.0);
      // Far down: the least; far up with a finger: the most.
      testing::mouseDrag(appWindow(), testing::centreOf(handle), QPoint(grip.x(), int(whole) - 2));
      EXPECT_NEAR(sheet->height(), c.least * whole, 1.0);
      if (showing == 0) {
        testing::touchDrag(appWindow(), testing::centreOf(handle), QPoint(grip.x(), 2));
      } else {
        testing::mouseDrag(appWindow(), testing::centreOf(handle), QPoint(grip.x(), 2));
      }
      EXPECT_NEAR(sheet->height(), c.most * whole, 1.0);
      // Its page still takes the rest below the handle.
      QQuickItem* page = testing::firstNamedItem(frame, "paymentSheetContent");
      ASSERT_TRUE(page);
      EXPECT_NEAR(page->height(), sheet->height() - handle->height(), 1.0);
      // The page's cancel button closes the sheet.
      QQuickItem* cancel = testing::firstNamedItem(frame, c.cancel);
      ASSERT_TRUE(cancel);
      ASSERT_TRUE(clickItem(cancel));
      ASSERT_TRUE(waitUntil([&] { return !visibleItem(c.sheet); }, 5s));
    }
  }
  Locator::instance().get<SelectedCustomerCubit>()->clearCustomer();
}

// The tablet payment route's basket panel edits the lines in place: a
// line's "+" adds one, a click on the line slides its detail in beside the
// payment panel (its "Vazgeç" slides back) and a line dragged to the left
// shows its delete action.
TEST_F(ControlsByHand, TheTabletPaymentRouteEditsTheLinesInPlace) {
  auto cubit = Locator::instance().get<BasketCubit>();
  for (const QSize size : {QSize(1024, 768), QSize(1280, 800)}) {
    SCOPED_TRACE(size.width());
    ASSERT_NO_FATAL_FAILURE(openTheTabletPaymentRoute(size));
    QQuickItem* list = nullptr;
    const auto rowOf = [&](int index) {
      return list ? testing::firstNamedItem(list, QStringLiteral("basketRow_%1").arg(index).toLatin1().constData()) : nullptr;
    };
    ASSERT_TRUE(waitUntil([&] {
      list = visibleItem("tabletPaymentLineList");
      return rowOf(0) && rowOf(1) && rowOf(0)->isVisible();
    }, 10s)) << "the lines with their controls";
    settle();
    testing::saveShot(appWindow(), QStringLiteral("by_hand_tablet_payment_lines_%1x%2").arg(size.width()).arg(size.height()));

    // "+" on the first line.
    const QString first = cubit->state().items.values().at(0).lineId;
    const double had = cubit->state().items.values().at(0).quantity;
    ASSERT_TRUE(clickItem(testing::firstNamedItem(rowOf(0), "basketRowPlus")));
    ASSERT_TRUE(waitUntil([&] {
      return cubit->state().items.size() == 2 && cubit->state().items.values().at(0).quantity == had + 1;
    }, 10s)) << "the line has one more";
    EXPECT_EQ(topRoute(), QStringLiteral("TabletPaymentRouteRoute"));

    // A click on the line's name: its detail; "Vazgeç": the lines again.
    QQuickItem* row = rowOf(0);
    QTest::mouseClick(appWindow(), Qt::LeftButton, Qt::NoModifier,
                      row->mapToScene(QPointF(row->width() * 0.35, row->height() / 2)).toPoint());
    QQuickItem* detail = nullptr;
    ASSERT_TRUE(waitUntil([&] {
      detail = visibleItem("tabletPaymentLineDetail");
      auto* form = detail ? qobject_cast<QQuickItem*>(detail->property("item").value<QObject*>()) : nullptr;
      QQuickItem* header = visibleItem("tabletPaymentBasketHeader");
      // In the basket panel, where the lines were (the header lies 8 in from its edge).
      return form && header && std::abs(form->mapToScene(QPointF(0, 0)).x() - header->mapToScene(QPointF(-8, 0)).x()) < 2;
    }, 5s)) << "the detail slides in";
    settle();
    ASSERT_TRUE(waitUntil([&] { return testing::firstNamedItem(detail, "detailCancel") != nullptr; }, 2s));
    QTest::qWait(350);
    testing::saveShot(appWindow(), QStringLiteral("by_hand_tablet_payment_detail_%1x%2").arg(size.width()).arg(size.height()));
    ASSERT_TRUE(clickItem(testing::firstNamedItem(detail, "detailCancel")));
    ASSERT_TRUE(waitUntil([&] { return !detail->property("active").toBool(); }, 5s)) << "back to the lines";
    QTest::qWait(350);

    // The second line dragged to the left, its delete action clicked.
    row = rowOf(1);
    ASSERT_TRUE(row);
    ASSERT_NO_FATAL_FAILURE(swipeOpenAndDelete(row));
    ASSERT_TRUE(waitUntil([&] { return cubit->state().items.size() == 1; }, 10s)) << "the line is removed";
    EXPECT_EQ(cubit->state().items.values().at(0).lineId, first);
    EXPECT_EQ(topRoute(), QStringLiteral("TabletPaymentRouteRoute"));
    AppNavigator::router()->popUntil(kHomeRoute);
    ASSERT_TRUE(waitUntil([] { return topRoute() == QLatin1String("HomeRoute"); }, 5s));
  }
}

// On a till linked to its master "Bağlantıyı kopar" lies over every page:
// on the sales screen it covers no product tile the cashier can see, and
// the tile at the bottom left takes its click.
TEST_F(ControlsByHand, TheLinkedTillsDisconnectPillCoversNoProductTile) {
  auto link = std::make_shared<testing::FakeSlaveLink>(nullptr);
  link->setStatus(SlaveLinkStatus::connected);
  for (const QSize size : kSizes) {
    SCOPED_TRACE(QStringLiteral("%1x%2").arg(size.width()).arg(size.height()).toStdString());
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    testing::resizeWindow(size.width(), size.height());
    ASSERT_TRUE(AppNavigator::router()->pushNamed(QStringLiteral("SalesRoute")));
    QQuickItem* grid = nullptr;
    ASSERT_TRUE(waitUntil([&] { return (grid = visibleItem("salesProductGrid")) && grid->property("count").toInt() > 0; }, 10s));
    // The link is up: the button's model reads this till's link as connected.
    auto* model = qobject_cast<InstantDisconnectButtonModel*>(findVisible("instantDisconnectModel"));
    ASSERT_TRUE(model);
    InstantDisconnectSources sources = InstantDisconnectSources::registry();
    sources.slaveLink = [link]() -> std::shared_ptr<SlaveLinkControl> { return link; };
    model->setSources(sources);
    model->recompute();
    QQuickItem* pill = nullptr;
    ASSERT_TRUE(waitUntil([&] { return (pill = visibleItem("instantDisconnectButton")) != nullptr; }, 5s));
    settle();
    testing::saveShot(appWindow(), QStringLiteral("by_hand_link_pill_sales_%1x%2").arg(size.width()).arg(size.height()));

    // Each tile's part the grid shows, and the one lowest at the left.
    grid = visibleItem("salesProductGrid");
    ASSERT_TRUE(grid);
    const QRectF shownArea = sceneRect(grid);
    QQuickItem* bottomLeft = nullptr;
    QRectF bottomLeftPart;
    for (QQuickItem* tile : testing::visibleItems(grid)) {
      if (!tile->objectName().startsWith(QLatin1String("salesTile_"))) continue;
      const QRectF part = sceneRect(tile).intersected(shownArea);
      if (part.height() < 1) continue;
      EXPECT_FALSE(part.intersects(sceneRect(pill))) << "the pill covers " << tile->objectName().toStdString();
      if (!bottomLeft || part.bottom() > bottomLeftPart.bottom() + 1 ||
          (part.bottom() > bottomLeftPart.bottom() - 1 && part.left() < bottomLeftPart.left())) {
        bottomLeft = tile;
        bottomLeftPart = part;
      }
    }
    ASSERT_TRUE(bottomLeft);
    // Nor the phone's way to the basket.
    if (QQuickItem* bar = visibleItem("salesBottomBar")) EXPECT_FALSE(sceneRect(bar).intersects(sceneRect(pill)));
    auto basket = Locator::instance().get<BasketCubit>();
    const std::size_t before = basket->state().items.size();
    QTest::mouseClick(appWindow(), Qt::LeftButton, Qt::NoModifier, bottomLeftPart.center().toPoint());
    // A product sold by the piece goes into the basket, one sold by weight asks for its weight.
    ASSERT_TRUE(waitUntil([&] { return basket->state().items.size() == before + 1 || shown("weightPickerCard"); }, 10s))
        << bottomLeft->objectName().toStdString() << " took no click";
    if (shown("weightPickerCard")) {
      testing::pressKey(appWindow(), Qt::Key_Escape);
      ASSERT_TRUE(waitUntil([] { return !shown("weightPickerCard"); }, 5s));
    }
    EXPECT_TRUE(link->calls.empty()) << "the click cut the link";

    model->setSources(InstantDisconnectSources::registry());
    model->recompute();
    ASSERT_TRUE(waitUntil([] { return !shown("instantDisconnectButton"); }, 5s));
    AppNavigator::router()->popUntil(kHomeRoute);
    ASSERT_TRUE(waitUntil([] { return topRoute() == QLatin1String("HomeRoute"); }, 5s));
    if (!basket->state().items.empty()) emptyTheBasket();
    settle();
  }
}

// The mouse wheel over the customer picker on the tablet sales screen
// scrolls the picker's list and nothing of the screen behind it, past the
// list's end, over the card and over the dimmed rest alike.
TEST_F(ControlsByHand, TheWheelOverTheCustomerPickerLeavesTheSalesScreenBehindIt) {
  // A basket longer than its panel, which a wheel would scroll: the
  // catalogue's priced products twice over, each on a line of its own.
  {
    auto tokens = Locator::instance().get<TokenCache>();
    sim::SimBasket& basket =
        backend_->baskets->activeBasketOf(QStringLiteral("Bearer ") + tokens->userToken().value_or(QString()));
    for (int round = 0; round < 2; ++round)
      for (const sim::SimProduct& product : backend_->baskets->catalogue())
        if (product.price > 0) ASSERT_FALSE(backend_->baskets->addLine(basket, product, 1, false));
    testing::awaitTask(Locator::instance().get<BasketCubit>()->getActiveBasket(), 10s);
  }
  ASSERT_NO_FATAL_FAILURE(openTheBasket(QSize(1024, 768)));
  auto router = AppNavigator::router();
  QCoro::Task<std::optional<PaymentCustomer>> picking = Locator::instance().get<PaymentCustomerPort>()->pick();
  QQuickItem* dialog = nullptr;
  ASSERT_TRUE(waitUntil([&] { return (dialog = visibleItem("selectCustomerDialog")) && shown("selectCustomerRow_0"); }, 10s));
  settle();
  // Every scroll area of the window outside the picker, where it stands.
  const std::function<void(QQuickItem*, std::vector<std::pair<QQuickItem*, QPointF>>&)> areas =
      [&](QQuickItem* item, std::vector<std::pair<QQuickItem*, QPointF>>& out) {
        if (item == dialog || !item->isVisible()) return;
        if (item->inherits("QQuickFlickable"))
          out.emplace_back(item, QPointF(item->property("contentX").toReal(), item->property("contentY").toReal()));
        for (QQuickItem* child : item->childItems()) areas(child, out);
      };
  std::vector<std::pair<QQuickItem*, QPointF>> behind;
  areas(appWindow()->contentItem(), behind);
  ASSERT_FALSE(behind.empty());
  QQuickItem* list = visibleItem("selectCustomerList");
  QQuickItem* card = visibleItem("selectCustomerCard");
  ASSERT_TRUE(list && card);
  const auto turn = [&](QPointF at) {
    testing::wheelNotch(appWindow(), at);
    ASSERT_TRUE(waitUntil([&] {
      for (const auto& [area, where] : behind)
        if (area->property("moving").toBool()) return false;
      return !list->property("moving").toBool();
    }, 5s));
  };
  const QPointF overList = list->mapToScene(QPointF(list->width() / 2, list->height() / 2));
  for (int i = 0; i < 40 && !list->property("atYEnd").toBool(); ++i) ASSERT_NO_FATAL_FAILURE(turn(overList));
  const qreal middle = appWindow()->height() / 2.0;
  for (const QPointF at : {overList, overList, card->mapToScene(QPointF(card->width() / 2, 10)), QPointF(20, middle),
                           QPointF(appWindow()->width() - 40, middle)})
    ASSERT_NO_FATAL_FAILURE(turn(at));
  for (const auto& [area, where] : behind) {
    EXPECT_EQ(QPointF(area->property("contentX").toReal(), area->property("contentY").toReal()), where)
        << area->objectName().toStdString() << " behind the picker scrolled";
  }
  ASSERT_TRUE(clickItem(findVisible("selectCustomerClose")));
  EXPECT_FALSE(testing::awaitTask(std::move(picking), 10s));
  router->popUntil(kHomeRoute);
  ASSERT_TRUE(waitUntil([] { return topRoute() == QLatin1String("HomeRoute"); }, 5s));
}

}  // namespace
}  // namespace oklavo
