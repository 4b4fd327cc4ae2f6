// The sale screens as a cashier uses them, through the real start-up,
// registry and screens against the simulated back-end, with real mouse and
// key events on the till's window: codes typed into the search field one
// after another, a tap on a tile's quantity, the tablet basket in the sales
// screen's right panel and its way to the tablet payment route.

#include <gtest/gtest.h>

#include <QPointer>

#include <QSignalSpy>
#include <algorithm>
#include <QTest>

#include "kit/overlay/app_scaffold_messenger.h"
#include "core/cache/token_cache.h"
#include "feature/basket/cubit/basket_cubit.h"
#include "feature/sales/cubit/sales_cubit.h"
#include "feature/sales/util/weight_dialog_policy.h"
#include "feature/sales/view/payment/payment_type_view_model.h"
#include "feature/sales/view/sales_screen_view_model.h"
#include "testing/backend/diagnostics_endpoints.h"
#include "testing/backend/sim_catalogue.h"
#include "testing/backend/sim_sessions.h"
#include "tests/support/qt_print.h"
#include "tests/support/running_app.h"
#include "tests/support/sales_sign_in.h"
#include "tests/support/wedge_scan.h"

namespace oklavo {
namespace {

using namespace std::chrono_literals;
using namespace testing::in_app;

class SaleScreens : public testing::RunningAppSuite {
 protected:
  static sim::BackendServer& server() { return backend_->server; }

  // A signed-in till and cashier on the sales screen, in a window of `size`.
  static SalesScreenViewModel* openSalesScreen(QSize size) {
    testing::startApp(*backend_, false);
    auto tokens = Locator::instance().get<TokenCache>();
    awaitTask(tokens->clearAllTokens());
    EXPECT_TRUE(awaitTask(tokens->setPosToken(sim::SimSessions::of(server()).issueTillToken(QStringLiteral("4827153")))));
    QQuickWindow* window = appWindow();
    if (!window) return nullptr;
    // The till keeps its window full screen; here it is a plain window of
    // the size under test.
    QObject::disconnect(window, &QWindow::windowStateChanged, nullptr, nullptr);
    window->showNormal();
    window->resize(size);
    if (!waitUntil([&] { return window->size() == size; }, 5s)) return nullptr;

    QString failure;
    if (!testing::signInFirstUser(failure)) return nullptr;
    QObject* entry = nullptr;
    if (!waitUntil([&] { return (entry = findVisible("homeSalesButton")) != nullptr; }, 5s)) return nullptr;
    testing::clickItem(entry);
    // On a phone home leads to the basket screen, whose "Ürün Seç" opens the
    // sales screen in its place.
    if (size.width() <= 600) {
      QObject* select = nullptr;
      if (!waitUntil([&] { return (select = findVisible("basketSelectProductFloating")) != nullptr; }, 5s)) return nullptr;
      testing::clickItem(select);
    }
    if (!waitUntil([] { return topRoute() == QLatin1String("SalesRoute"); }, 5s)) return nullptr;
    SalesScreenViewModel* screen = nullptr;
    waitUntil([&] {
      screen = qobject_cast<SalesScreenViewModel*>(findVisible("salesScreenViewModel"));
      return screen && screen->catalogueKind() == QStringLiteral("loaded") && screen->products()->count() > 0;
    }, 10s);
    return screen;
  }

  // Products of the demo catalogue sold by the piece.
  static std::vector<sim::SimProduct> pieceProducts(std::size_t count) {
    std::vector<sim::SimProduct> out;
    for (const sim::SimCatalogueProduct* p : backend_->catalogue->listing(std::nullopt)) {
      if (!p->weighed() && p->product.price > 0 && !p->product.barcode.isEmpty()) out.push_back(p->product);
      if (out.size() == count) break;
    }
    return out;
  }

  static std::shared_ptr<BasketCubit> basket() { return Locator::instance().get<BasketCubit>(); }

  // Picks a category sold by the piece and returns the first product's id.
  // Taps the product's tile until one unit is in the basket. A catalogue
  // reload can replace the grid's tiles under the tap; a tap on a tile that
  // went away is tapped again on its new tile, as a cashier would.
  static void tapTileToAddOne(const QString& id) {
    for (int tap = 0; tap < 3 && basket()->state().getProductQuantity(id) == 0.0; ++tap) {
      QObject* tile = nullptr;
      ASSERT_TRUE(waitUntil([&] { return (tile = findVisible(("salesTile_" + id).toUtf8().constData())) != nullptr; }, 10s));
      const QPointer<QObject> tapped(tile);
      ASSERT_TRUE(testing::clickItem(tile));
      waitUntil([&] { return basket()->state().getProductQuantity(id) != 0.0 || !tapped; }, 20s);
      if (tapped) break;
    }
    ASSERT_TRUE(waitUntil([&] { return basket()->state().getProductQuantity(id) == 1.0; }, 20s));
  }

  // The phone sales screen's bottom bar opens the basket route.
  static void openPhoneBasket() {
    QObject* bar = nullptr;
    ASSERT_TRUE(waitUntil([&] { return (bar = findVisible("salesBottomBar")) != nullptr; }, 5s));
    ASSERT_TRUE(testing::clickItem(bar));
    ASSERT_TRUE(waitUntil([] { return topRoute() == QLatin1String("BasketRoute"); }, 10s));
  }

  static QString pieceTileProduct(SalesScreenViewModel& screen) {
    const QVariantList tabs = screen.categories();
    for (int tab = 0; tab < tabs.size(); ++tab) {
      if (tabs.at(tab).toMap().value(QStringLiteral("id")).toString().isEmpty()) continue;
      screen.selectCategory(tab);
      if (!waitUntil([&] {
            return screen.contentKind() == QStringLiteral("products_loaded") && screen.selectedCategoryIndex() == tab;
          }, 10s)) {
        return QString();
      }
      const Product* first = screen.products()->productAt(0);
      if (first && !WeightDialogPolicy::shouldOpen(first->unitName)) return first->id.value_or(QString());
    }
    return QString();
  }

  static QQuickItem* tileChild(const QString& productId, const char* childName) {
    auto* tile = qobject_cast<QQuickItem*>(findVisible(("salesTile_" + productId).toUtf8().constData()));
    if (!tile) return nullptr;
    QList<QObject*> found;
    testing::collectNamed(tile, QString::fromLatin1(childName), found);
    for (QObject* o : found) {
      auto* item = qobject_cast<QQuickItem*>(o);
      if (item && item->isVisible()) return item;
    }
    return nullptr;
  }
};

// Codes typed into the search field as fast key events, each ended with
// Enter (as a scanner that types into the focused field sends them): each
// goes into the basket once, and the field is empty and keeps the focus for
// the next one, on the phone and on the tablet layout.
TEST_F(SaleScreens, CodesTypedIntoTheSearchFieldEachAddTheirProduct) {
  for (const QSize size : {QSize(400, 800), QSize(1280, 800)}) {
    SCOPED_TRACE(size.width());
    SalesScreenViewModel* screen = openSalesScreen(size);
    ASSERT_TRUE(screen) << topRoute().toStdString();
    ASSERT_TRUE(waitUntil([] { return basket()->state().items.size() == 0; }, 10s));
    QQuickWindow* window = appWindow();
    auto* field = qobject_cast<QQuickItem*>(findVisible("sales_search_field"));
    ASSERT_TRUE(field);
    ASSERT_TRUE(testing::clickItem(field));
    ASSERT_TRUE(waitUntil([&] { return field->hasActiveFocus(); }, 5s));

    const std::vector<sim::SimProduct> products = pieceProducts(3);
    ASSERT_EQ(products.size(), 3u);
    for (const sim::SimProduct& p : products) {
      testing::typeScannedCode(window, p.barcode);
      // Straight after Enter the field is empty again, before the code's
      // search has even been answered.
      EXPECT_EQ(field->property("text").toString(), QString()) << p.barcode.toStdString();
    }
    ASSERT_TRUE(waitUntil([&] {
      const BasketState& s = basket()->state();
      return s.items.size() == 3 && s.getProductQuantity(products[0].id) == 1.0 &&
             s.getProductQuantity(products[1].id) == 1.0 && s.getProductQuantity(products[2].id) == 1.0;
    }, 15s)) << basket()->state().items.size();
    // The debounced search of a code ended with Enter does not run as well.
    EXPECT_FALSE(Locator::instance().get<SalesCubit>()->isSearchPending());
    EXPECT_EQ(basket()->state().items.size(), 3u);
    EXPECT_EQ(basket()->state().getProductQuantity(products[0].id), 1.0);
    EXPECT_EQ(field->property("text").toString(), QString());
    EXPECT_TRUE(field->hasActiveFocus());
    EXPECT_EQ(screen->searchQuery(), QString());

    // An unknown code stays in the field, selected: the next code typed
    // replaces it instead of joining it.
    QSignalSpy notFound(screen, &SalesScreenViewModel::productNotFoundRequested);
    testing::typeScannedCode(window, QStringLiteral("8699999999994"));
    ASSERT_TRUE(waitUntil([&] { return notFound.count() == 1; }, 10s));
    EXPECT_EQ(field->property("text").toString(), QStringLiteral("8699999999994"));
    EXPECT_EQ(field->property("selectedText").toString(), QStringLiteral("8699999999994"));
    EXPECT_EQ(screen->searchQuery(), QStringLiteral("8699999999994"));

    // A toast shows above the not-found dialog and its dimming.
    AppNavigator::toasts().showWarningSnackBar(QStringLiteral("Uyarı"));
    QQuickItem* toast = nullptr;
    ASSERT_TRUE(waitUntil([&] { return (toast = qobject_cast<QQuickItem*>(findVisible("toastBox"))) != nullptr; }, 5s));
    const QPointF centre = toast->mapToScene(QPointF(toast->width() / 2, toast->height() / 2));
    // The item drawn on top at that point: children in paint order (by z,
    // then by their order), the last one that holds the point first.
    const auto topChildAt = [&](QQuickItem* parent) -> QQuickItem* {
      QList<QQuickItem*> children = parent->childItems();
      std::stable_sort(children.begin(), children.end(), [](QQuickItem* a, QQuickItem* b) { return a->z() < b->z(); });
      for (auto it = children.rbegin(); it != children.rend(); ++it) {
        if ((*it)->isVisible() && (*it)->contains((*it)->mapFromScene(centre))) return *it;
      }
      return nullptr;
    };
    QQuickItem* top = window->contentItem();
    for (QQuickItem* next = top; next;) {
      top = next;
      next = topChildAt(top);
    }
    bool inToast = false;
    for (QQuickItem* up = top; up; up = up->parentItem()) inToast = inToast || up == toast;
    QString chain;
    for (QQuickItem* up = top; up; up = up->parentItem()) {
      chain += QString::fromLatin1(up->metaObject()->className()) + QLatin1Char(':') + up->objectName() +
               QStringLiteral(" z=") + QString::number(up->z()) + QStringLiteral(" < ");
    }
    QString own;
    for (QQuickItem* up = toast; up; up = up->parentItem()) {
      own += QString::fromLatin1(up->metaObject()->className()) + QLatin1Char(':') + up->objectName() +
             QStringLiteral(" z=") + QString::number(up->z()) + QStringLiteral(" < ");
    }
    EXPECT_TRUE(inToast) << "drawn over the toast: " << chain.toStdString() << " toast: " << own.toStdString();
    AppNavigator::toasts().hideCurrentSnackBar();

    awaitTask(basket()->clear(), 10s);
    testing::stopApp();
  }
}

// One tap on a tile's quantity opens the quantity dialog and adds nothing;
// "+" and "−" on the tile change the quantity by one each, and the tile
// under them takes no tap of its own.
TEST_F(SaleScreens, ATapOnATilesStepperDoesOneThing) {
  SalesScreenViewModel* screen = openSalesScreen(QSize(1280, 800));
  ASSERT_TRUE(screen);
  ASSERT_TRUE(waitUntil([] { return basket()->state().items.size() == 0; }, 10s));
  const QString id = pieceTileProduct(*screen);
  ASSERT_FALSE(id.isEmpty());
  ASSERT_NO_FATAL_FAILURE(tapTileToAddOne(id));
  const auto idle = [&] { return !screen->products()->data(screen->products()->index(0), SalesProductListModel::BusyRole).toBool(); };

  QQuickItem* value = nullptr;
  ASSERT_TRUE(waitUntil([&] { return (value = tileChild(id, "salesStepperValue")) != nullptr && idle(); }, 10s));
  QSignalSpy picker(screen, &SalesScreenViewModel::weightPickerRequested);
  ASSERT_TRUE(testing::clickItem(value));
  ASSERT_TRUE(waitUntil([&] { return picker.count() == 1; }, 5s));
  // A tile's tap starts its add at once: none was started.
  EXPECT_FALSE(basket()->state().addProductState.isLoading()) << "the tile took the tap on its quantity as well";
  EXPECT_FALSE(basket()->state().updateQuantityState.isLoading());
  EXPECT_EQ(basket()->state().getProductQuantity(id), 1.0);
  QObject* close = nullptr;
  ASSERT_TRUE(waitUntil([&] { return (close = findVisible("weightPickerClose")) != nullptr; }, 5s));
  ASSERT_TRUE(testing::clickItem(close));
  ASSERT_TRUE(waitUntil([&] { return findVisible("weightPickerCard") == nullptr; }, 5s));
  EXPECT_EQ(basket()->state().getProductQuantity(id), 1.0);

  // "+" and "−": one step each, and the tile's own add does not start.
  ASSERT_TRUE(testing::clickItem(tileChild(id, "salesStepperPlus")));
  EXPECT_FALSE(basket()->state().addProductState.isLoading());
  ASSERT_TRUE(waitUntil([&] { return basket()->state().getProductQuantity(id) == 2.0 && idle(); }, 10s));
  ASSERT_TRUE(testing::clickItem(tileChild(id, "salesStepperMinus")));
  EXPECT_FALSE(basket()->state().addProductState.isLoading());
  ASSERT_TRUE(waitUntil([&] { return basket()->state().getProductQuantity(id) == 1.0 && idle(); }, 10s));
  EXPECT_EQ(basket()->state().items.size(), 1u);

  awaitTask(basket()->clear(), 10s);
  testing::stopApp();
}

// The right panel of the tablet sales screen holds the tablet basket (not
// the phone's: no pager, no phone bar), and its "Ödeme Al" opens the tablet
// payment route, which is then the place the payment's alerts open from.
TEST_F(SaleScreens, TheTabletPanelsBasketPaysOnTheTabletRoute) {
  SalesScreenViewModel* screen = openSalesScreen(QSize(1280, 800));
  ASSERT_TRUE(screen);
  QObject* panelBasket = nullptr;
  ASSERT_TRUE(waitUntil([&] { return (panelBasket = findVisible("basketView")) != nullptr; }, 10s));
  EXPECT_FALSE(panelBasket->property("narrow").toBool());
  EXPECT_EQ(findVisible("basketPayPhone"), nullptr);
  EXPECT_EQ(findVisible("basketPager"), nullptr);

  const QString id = pieceTileProduct(*screen);
  ASSERT_FALSE(id.isEmpty());
  ASSERT_NO_FATAL_FAILURE(tapTileToAddOne(id));

  // Its actions menu offers the basket discount (a page of the panel).
  QObject* menuButton = nullptr;
  ASSERT_TRUE(waitUntil([&] { return (menuButton = findVisible("basketActionsMenuButton")) != nullptr; }, 5s));
  ASSERT_TRUE(testing::clickItem(menuButton));
  QObject* basketVm = findVisible("basketScreenViewModel");
  ASSERT_TRUE(basketVm);
  ASSERT_TRUE(waitUntil([&] { return basketVm->property("menuOpen").toBool(); }, 5s));
  const QVariantList entries = basketVm->property("menuEntries").toList();
  ASSERT_EQ(entries.size(), 3);
  EXPECT_EQ(entries.front().toMap().value(QStringLiteral("result")).toString(), QStringLiteral("discount"));
  // A press outside the (modal) menu closes it and goes no further.
  QTest::mouseClick(appWindow(), Qt::LeftButton, Qt::NoModifier, QPoint(4, 4));
  ASSERT_TRUE(waitUntil([&] { return !basketVm->property("menuOpen").toBool(); }, 5s));

  QObject* pay = nullptr;
  ASSERT_TRUE(waitUntil([&] { return (pay = findVisible("basketPayTablet")) != nullptr; }, 5s));
  ASSERT_TRUE(testing::clickItem(pay));
  ASSERT_TRUE(waitUntil([] { return topRoute() == QLatin1String("TabletPaymentRouteRoute"); }, 10s))
      << topRoute().toStdString();
  QObject* paymentPage = nullptr;
  ASSERT_TRUE(waitUntil([&] { return (paymentPage = findVisible("tabletPaymentRouteView")) != nullptr; }, 5s));
  EXPECT_TRUE(waitUntil([&] { return AppNavigator::context() == paymentPage; }, 5s));

  awaitTask(basket()->clear(), 10s);
  testing::stopApp();
}

// The sales hub is down when the cashier presses the tablet's cash "İşlemi
// Tamamla": the error dialog offers "Bildir"; the cashier's click opens the
// report sheet and "Gönder" sends it; the back-end's report names the
// take-payment action and the payment screen, and says what was shown.
TEST_F(SaleScreens, BildirOnAFailedPaymentReportsTheTakePaymentAction) {
  SalesScreenViewModel* screen = openSalesScreen(QSize(1280, 800));
  ASSERT_TRUE(screen);
  const QString id = pieceTileProduct(*screen);
  ASSERT_FALSE(id.isEmpty());
  ASSERT_NO_FATAL_FAILURE(tapTileToAddOne(id));
  QObject* pay = nullptr;
  ASSERT_TRUE(waitUntil([&] { return (pay = findVisible("basketPayTablet")) != nullptr; }, 5s));
  ASSERT_TRUE(testing::clickItem(pay));
  ASSERT_TRUE(waitUntil([] { return topRoute() == QLatin1String("TabletPaymentRouteRoute"); }, 10s))
      << topRoute().toStdString();
  QObject* cash = nullptr;
  ASSERT_TRUE(waitUntil([&] { return (cash = findVisible("methodCard_1")) != nullptr; }, 5s));
  testing::settle();
  ASSERT_TRUE(testing::clickItem(cash));
  QObject* complete = nullptr;
  ASSERT_TRUE(waitUntil([&] { return (complete = findVisible("cashCompleteButton")) != nullptr; }, 5s));

  // The hubs go down and stay down.
  const std::size_t reportsBefore = backend_->diagnostics->errorReports.size();
  struct HubsBack {
    ~HubsBack() { backend_->hubs->refuseNegotiations(0); }
  } hubsBack;
  backend_->hubs->refuseNegotiations(100000);
  backend_->hubs->dropAll();
  ASSERT_TRUE(waitUntil([] { return backend_->hubs->connectionCount(sim::SimHub::sales) == 0; }, 10s));
  testing::settle();
  ASSERT_TRUE(testing::clickItem(complete));

  QObject* bildir = nullptr;
  ASSERT_TRUE(waitUntil([&] { return (bildir = findVisible("alertButton_report")) != nullptr; }, 30s));
  EXPECT_TRUE(server().requestsTo(QStringLiteral("/App/Sale/StartSale")).empty()) << "no sale was started";
  QObject* message = findVisible("alertMessage");
  ASSERT_TRUE(message);
  const QString shown = message->property("text").toString();
  EXPECT_FALSE(shown.isEmpty());
  testing::settle();
  testing::saveShot(appWindow(), QStringLiteral("e2e_failed_payment_alert_with_report"));
  ASSERT_TRUE(testing::clickItem(bildir));
  QObject* submit = nullptr;
  ASSERT_TRUE(waitUntil([&] { return (submit = findVisible("errorReportSubmit")) != nullptr; }, 5s));
  testing::settle();
  testing::saveShot(appWindow(), QStringLiteral("e2e_failed_payment_report_sheet"));
  ASSERT_TRUE(testing::clickItem(submit));
  ASSERT_TRUE(waitUntil([&] { return backend_->diagnostics->errorReports.size() == reportsBefore + 1; }, 10s));
  const Json& body = backend_->diagnostics->errorReports.back().body;
  EXPECT_EQ(body["displayedMessage"], shown.toStdString());
  EXPECT_EQ(body["action"], "payment");
  EXPECT_EQ(body["screen"], "TabletPaymentRouteRoute");
  EXPECT_EQ(body["clientState"]["paymentType"], "cash") << body.dump();
  // The sheet gone, the error dialog it was opened from is on screen again.
  ASSERT_TRUE(waitUntil([] { return findVisible("errorReportSuccess") != nullptr; }, 5s));
  QObject* closeSheet = findVisible("errorReportClose");
  ASSERT_TRUE(closeSheet);
  testing::settle();
  ASSERT_TRUE(testing::clickItem(closeSheet));
  ASSERT_TRUE(waitUntil([] { return findVisible("errorReportSuccess") == nullptr; }, 5s));
  QObject* closeAlert = nullptr;
  ASSERT_TRUE(waitUntil([&] { return (closeAlert = findVisible("alertButton_close")) != nullptr; }, 5s));
  testing::settle();
  ASSERT_TRUE(testing::clickItem(closeAlert));
  ASSERT_TRUE(waitUntil([] { return findVisible("alertButton_report") == nullptr; }, 5s));

  awaitTask(basket()->clear(), 10s);
  testing::stopApp();
}

// "Favorilere Ekle" and "Favorilerden Çıkar" in the product detail, pressed
// with the mouse: the press ends in the dialog (the category tab beneath the
// link took it too and switched the catalogue), the flag follows on the tile,
// and the catalogue stays on the category it showed.
TEST_F(SaleScreens, TheFavouriteLinkLeavesTheCatalogueWhereItWas) {
  for (const QSize size : {QSize(400, 800), QSize(1280, 800)}) {
    SCOPED_TRACE(size.width());
    SalesScreenViewModel* screen = openSalesScreen(size);
    ASSERT_TRUE(screen);
    ASSERT_EQ(screen->selectedCategoryIndex(), 0);
    const QString shownCategory = screen->categories().value(0).toMap().value(QStringLiteral("name")).toString();
    const Product* first = screen->products()->productAt(0);
    ASSERT_TRUE(first && first->id);
    const QString id = *first->id;
    const bool wasFavourite = first->isFavorite.value_or(false);
    QQuickWindow* window = appWindow();
    auto* tile = qobject_cast<QQuickItem*>(findVisible(("salesTile_" + id).toUtf8().constData()));
    ASSERT_TRUE(tile);
    // A long press: held until the detail opens.
    const QPoint at = tile->mapToScene(QPointF(tile->width() / 2, tile->height() / 2)).toPoint();
    QTest::mousePress(window, Qt::LeftButton, Qt::NoModifier, at);
    QObject* dialog = findVisible("salesProductDetailDialog");
    ASSERT_TRUE(dialog);
    // Held on until the detail has loaded, as a hand lets go a moment late.
    const bool opened = waitUntil([&] {
      QObject* detail = dialog->findChild<QObject*>(QStringLiteral("productDetailViewModel"));
      return dialog->property("visible").toBool() && detail &&
             detail->property("stateKind").toString() == QLatin1String("success");
    }, 5s);
    QTest::mouseRelease(window, Qt::LeftButton, Qt::NoModifier, at);
    ASSERT_TRUE(opened);
    QPoint pointer = at;
    // The dialog's own items, drawn in the window's overlay.
    const auto inDialog = [&](const char* name) -> QQuickItem* {
      for (auto* item : dialog->findChildren<QQuickItem*>(QString::fromLatin1(name))) {
        if (item->isVisible()) return item;
      }
      return nullptr;
    };

    for (const bool favourite : {!wasFavourite, wasFavourite}) {
      SCOPED_TRACE(favourite ? "added" : "removed");
      QObject* detail = nullptr;
      ASSERT_TRUE(waitUntil([&] {
        detail = dialog->findChild<QObject*>(QStringLiteral("productDetailViewModel"));
        return detail && detail->property("stateKind").toString() == QLatin1String("success") &&
               detail->property("favorite").toBool() == !favourite;
      }, 10s));
      QObject* link = nullptr;
      ASSERT_TRUE(waitUntil([&] { return (link = inDialog("salesFavoriteLink")) != nullptr; }, 5s));
      // The pointer goes over to the link, as a hand moves the mouse.
      const QPoint target = testing::centreOf(qobject_cast<QQuickItem*>(link));
      for (int i = 1; i <= 12; ++i) QTest::mouseMove(window, pointer + (target - pointer) * i / 12, 16);
      pointer = target;
      // Who the press went to: nothing beneath the dialog may take it.
      QStringList outside;
      const QPointer<QQuickItem> popupItem = qobject_cast<QQuickItem*>(dialog->property("contentItem").value<QObject*>());
      const auto connection = QObject::connect(
          QPointingDevice::primaryPointingDevice(), &QPointingDevice::grabChanged, dialog,
          [&](QObject* grabber, QPointingDevice::GrabTransition transition, const QPointerEvent*, const QEventPoint&) {
            if (transition != QPointingDevice::GrabExclusive && transition != QPointingDevice::GrabPassive) return;
            auto* item = qobject_cast<QQuickItem*>(grabber);
            if (!item && grabber) item = qobject_cast<QQuickItem*>(grabber->parent());
            bool inside = false;
            for (QQuickItem* up = item; up && !inside; up = up->parentItem()) inside = up->inherits("QQuickPopupItem");
            if (!inside) outside << QString::fromLatin1(grabber ? grabber->metaObject()->className() : "null") + u'@' + (item ? item->objectName() : QString());
          });
      ASSERT_TRUE(testing::clickItem(link));
      QObject::disconnect(connection);
      EXPECT_EQ(outside, QStringList{});
      ASSERT_TRUE(waitUntil([&] {
        const Product* shown = screen->products()->productAt(0);
        return shown && shown->id == id && shown->isFavorite.value_or(false) == favourite;
      }, 10s));
      EXPECT_EQ(detail->property("favoriteText").toString(),
                favourite ? QStringLiteral("Favorilerden Çıkar") : QStringLiteral("Favorilere Ekle"));
      for (int i = 0; i < 5; ++i) ASSERT_TRUE(testing::waitForFrame(window));
      EXPECT_EQ(screen->selectedCategoryIndex(), 0);
      EXPECT_EQ(screen->categories().value(screen->selectedCategoryIndex()).toMap().value(QStringLiteral("name")).toString(),
                shownCategory);
      EXPECT_TRUE(dialog->property("visible").toBool()) << "the detail stays open";
    }
    testing::stopApp();
  }
}

// On the phone the basket's search field hides while the payment page is in
// view; it keeps no keyboard focus then. Digits typed on the payment page,
// with the cash sheet open, and a wedge scanner's code go nowhere near the
// search: the payment tiles and the sheet stay. Both ways out of a search:
// the price button, and the field's clear button followed by "Ödeme Al".
TEST_F(SaleScreens, KeysOnThePhonePaymentPageAfterASearchStayOutOfTheHiddenSearch) {
  for (const bool throughPrice : {true, false}) {
    SCOPED_TRACE(throughPrice ? "price button" : "cleared, then Ödeme Al");
    SalesScreenViewModel* screen = openSalesScreen(QSize(400, 800));
    ASSERT_TRUE(screen);
    const QString id = pieceTileProduct(*screen);
    ASSERT_FALSE(id.isEmpty());
    ASSERT_NO_FATAL_FAILURE(tapTileToAddOne(id));
    const QString name = basket()->state().items.begin()->productName;
    ASSERT_NO_FATAL_FAILURE(openPhoneBasket());
    QObject* basketModel = nullptr;
    ASSERT_TRUE(waitUntil([&] { return (basketModel = findVisible("basketScreenViewModel")) != nullptr; }, 5s));
    QQuickWindow* window = appWindow();

    auto* field = qobject_cast<QQuickItem*>(findVisible("receiptHeaderSearchInput"));
    ASSERT_TRUE(field);
    ASSERT_TRUE(testing::clickItem(field));
    ASSERT_TRUE(waitUntil([&] { return field->hasActiveFocus(); }, 5s));
    testing::typeText(window, name.left(3));
    ASSERT_TRUE(waitUntil([&] { return basketModel->property("searchActive").toBool(); }, 5s));
    if (throughPrice) {
      ASSERT_TRUE(testing::clickItem(findVisible("receiptHeaderTotal")));
    } else {
      ASSERT_TRUE(testing::clickItem(findVisible("receiptHeaderSearchClear")));
      ASSERT_TRUE(waitUntil([&] { return !basketModel->property("searchActive").toBool(); }, 5s));
      QObject* pay = nullptr;
      ASSERT_TRUE(waitUntil([&] { return (pay = findVisible("basketPayPhone")) != nullptr; }, 5s));
      // The on-screen keyboard lies over the bottom bar: put away first.
      if (QObject* close = findVisible("onscreenKeyboardClose")) ASSERT_TRUE(testing::clickItem(close));
      ASSERT_TRUE(waitUntil([&] { return (pay = findVisible("basketPayPhone")) != nullptr && findVisible("onscreenKeyboardClose") == nullptr; }, 5s));
      ASSERT_TRUE(field->hasActiveFocus());
      ASSERT_TRUE(testing::clickItem(pay));
    }
    QObject* paymentView = nullptr;
    ASSERT_TRUE(waitUntil([&] { return (paymentView = findVisible("paymentTypeView")) != nullptr; }, 10s));
    ASSERT_FALSE(field->isVisible()) << "the search row hides on the payment page";
    EXPECT_FALSE(field->hasActiveFocus());
    auto* payment = qobject_cast<PaymentTypeViewModel*>(paymentView->property("viewModel").value<QObject*>());
    ASSERT_TRUE(payment);

    // Still on the payment page some frames after each burst of keys.
    const auto stillOnThePaymentPage = [&](const char* after) {
      for (int i = 0; i < 5; ++i) ASSERT_TRUE(testing::waitForFrame(window));
      EXPECT_FALSE(basketModel->property("searchActive").toBool()) << after;
      EXPECT_EQ(field->property("text").toString(), QString()) << after;
      EXPECT_NE(findVisible("paymentTypeView"), nullptr) << after;
      QQuickItem* focused = window->activeFocusItem();
      EXPECT_TRUE(!focused || focused->isVisible()) << after << ": " << focused->metaObject()->className();
    };
    testing::typeText(window, QStringLiteral("1000"));
    ASSERT_NO_FATAL_FAILURE(stillOnThePaymentPage("typed"));
    EXPECT_NE(findVisible("paymentTile_0"), nullptr);

    int cashTile = -1;
    const QVariantList tiles = payment->tiles();
    for (int i = 0; i < tiles.size(); ++i) {
      if (PaymentType(tiles.at(i).toMap().value(QStringLiteral("type")).toInt()) == PaymentType::cash) cashTile = i;
    }
    ASSERT_GE(cashTile, 0);
    ASSERT_TRUE(testing::clickItem(findVisible(("paymentTile_" + QByteArray::number(cashTile)).constData())));
    ASSERT_TRUE(waitUntil([&] { return findVisible("cashSheet") != nullptr; }, 10s));
    testing::typeText(window, QStringLiteral("1000"));
    ASSERT_NO_FATAL_FAILURE(stillOnThePaymentPage("typed with the cash sheet open"));
    EXPECT_NE(findVisible("cashSheet"), nullptr);
    testing::typeScannedCode(window, QStringLiteral("8699999999994"));
    ASSERT_NO_FATAL_FAILURE(stillOnThePaymentPage("scanned with the cash sheet open"));
    EXPECT_NE(findVisible("cashSheet"), nullptr);
    EXPECT_TRUE(payment->cashSheetModel());
    ASSERT_TRUE(testing::clickItem(findVisible("cashSheetCancel")));
    ASSERT_TRUE(waitUntil([&] { return findVisible("cashSheet") == nullptr; }, 5s));

    awaitTask(basket()->clear(), 10s);
    testing::stopApp();
  }
}

// The road at the three sizes, kept as PNGs: the sales screen with a line,
// the basket (the phone's basket route, the tablet's right panel) and the
// payment (the phone's payment page, the tablet payment route).
TEST_F(SaleScreens, TheRoadAtThreeSizes) {
  for (const QSize size : {QSize(400, 800), QSize(1024, 768), QSize(1280, 800)}) {
    SCOPED_TRACE(size.width());
    const QString suffix = QStringLiteral("_%1x%2").arg(size.width()).arg(size.height());
    SalesScreenViewModel* screen = openSalesScreen(size);
    ASSERT_TRUE(screen);
    const QString id = pieceTileProduct(*screen);
    ASSERT_FALSE(id.isEmpty());
    ASSERT_NO_FATAL_FAILURE(tapTileToAddOne(id));
    ASSERT_TRUE(waitUntil([&] { return screen->basketCount() == 1; }, 10s));
    ASSERT_TRUE(testing::waitForFrame(appWindow()));
    testing::saveShot(appWindow(), QStringLiteral("road_sales") + suffix);

    const bool phone = size.width() <= 600;
    if (phone) {
      ASSERT_NO_FATAL_FAILURE(openPhoneBasket());
      QObject* basketView = nullptr;
      ASSERT_TRUE(waitUntil([&] { return (basketView = findVisible("basketView")) != nullptr; }, 5s));
      EXPECT_TRUE(basketView->property("narrow").toBool());
      ASSERT_TRUE(waitUntil([] { return findVisible("basketPayPhone") != nullptr; }, 10s));
      ASSERT_TRUE(testing::waitForFrame(appWindow()));
      testing::saveShot(appWindow(), QStringLiteral("road_basket") + suffix);
      ASSERT_TRUE(testing::clickItem(findVisible("basketPayPhone")));
      QObject* paymentPage = nullptr;
      ASSERT_TRUE(waitUntil([&] { return (paymentPage = findVisible("basketPaymentPage")) != nullptr; }, 10s));
      // The basket names no payment page of its own: the one its links
      // name is loaded, the payment type view.
      ASSERT_TRUE(waitUntil([&] { return paymentPage->property("item").value<QObject*>() != nullptr; }, 10s));
      QObject* paymentView = paymentPage->property("item").value<QObject*>();
      EXPECT_TRUE(qobject_cast<PaymentTypeViewModel*>(paymentView->property("viewModel").value<QObject*>()));
    } else {
      ASSERT_TRUE(waitUntil([] { return findVisible("basketPayTablet") != nullptr; }, 10s));
      testing::saveShot(appWindow(), QStringLiteral("road_basket") + suffix);
      ASSERT_TRUE(testing::clickItem(findVisible("basketPayTablet")));
      ASSERT_TRUE(waitUntil([] { return topRoute() == QLatin1String("TabletPaymentRouteRoute"); }, 10s));
    }
    // Let the payment screen settle before its picture.
    for (int i = 0; i < 5; ++i) ASSERT_TRUE(testing::waitForFrame(appWindow()));
    testing::saveShot(appWindow(), QStringLiteral("road_payment") + suffix);

    awaitTask(basket()->clear(), 10s);
    testing::stopApp();
  }
}

}  // namespace
}  // namespace oklavo
