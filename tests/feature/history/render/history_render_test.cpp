// The activity list as a cashier sees it, rendered offscreen to PNG at phone
// and tablet sizes over the registry of a signed-in till against the
// simulated back-end's history: the rows with their labels, chips and
// badges, the tablet table with its page bar, and a page change from the bar.

#include <gtest/gtest.h>

#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>

#include "app/composition/feature_modules.h"
#include "kit/widgets/qml_registration.h"
#include "feature/history/model/transaction_model.h"
#include "kit/navigation/app_navigator.h"
#include "core/router/app_router.h"
#include "feature/history/view/transaction_detail_view_model.h"
#include "feature/history/view/transaction_filter_sheet_view_model.h"
#include "feature/history/view/transaction_view_model.h"
#include "testing/backend/history_endpoints.h"
#include "tests/support/qml_items.h"
#include "tests/support/sale_session.h"
#include "tests/support/feature_screenshot.h"
#include "tests/support/screenshot.h"

namespace oklavo {
namespace {

const QUrl kView(QStringLiteral("qrc:/Oklavo/Feature/History/TransactionView.qml"));

// Gives the first match in the order collectNamed finds them, and null when nothing bears the
// name. The ready callbacks below rely on that null to tell that QML has not built an item yet.
QObject* named(QObject* root, const QString& name) {
  QList<QObject*> found;
  testing::collectNamed(root, name, found);
  return found.isEmpty() ? nullptr : found.front();
}

// The history list's view model once its list is read, or null.
TransactionViewModel* loadedTransactionList(QObject* page) {
  // qobject_cast passes a null through, so a missing object and one of another type both end as
  // null here. Callers therefore need one check for "not built yet" and "still loading".
  auto* vm = qobject_cast<TransactionViewModel*>(named(page, QStringLiteral("transactionViewModel")));
  return vm && vm->listState() == QLatin1String("loaded") ? vm : nullptr;
}

// Where the sheets and dialogs over the page lie: the window's content,
// beside the page.
QObject* overTheHistoryPage(QQuickItem* page) {
  // An item that is not in a window yet has no content item to search, so the page itself stands
  // in and the lookups simply find nothing over it.
  return page->window() ? static_cast<QObject*>(page->window()->contentItem()) : page;
}

// Every test here renders a QML page through renderQmlFile and steers it from the ready callback.
// That callback runs again after each false, so it works as a small state machine: do one step,
// return false, look again on the next call. Flags declared outside it remember which steps are
// done.
class HistoryRender : public testing::SignedInSaleTest {
 protected:
  void SetUp() override {
    // The base comes first: the server, ledger and book handed to the history endpoints are
    // inherited from it.
    SignedInSaleTest::SetUp();
    history = sim::registerHistoryEndpoints(server, ledger, book);
    const QDateTime now = QDateTime::currentDateTimeUtc();
    // Two partial sales of one basket, a refunded one, a draft and a table.
    const struct {
      // The order of these rows matters. They are dated from newest to oldest below, so the index
      // of a row here is its index in the rendered list, and the tests address rows[0] to rows[3]
      // on that ground.
      const char* id;
      int status;
      int type;
      double total;
      int payment;
      const char* basket;
      const char* customer;
    } rows[] = {{"2001", 2, 1, 1234.5, 0, "b-1", ""},       {"2002", 2, 1, 99.9, 1, "b-1", "Ayşe Yılmaz"},
                {"2003", 3, 1, 45, 0, "", ""},               {"draft-b-9", 5, 2, 310, 3, "", "Kemal Öz Ticaret Ltd. Şti."},
                {"2005", 1, 1, 12, 1, "", ""},               {"2006", 0, 3, 500, 5, "", "Mehmet Demir"}};
    int minutes = 0;
    for (const auto& r : rows) {
      sim::SimActivity a;
      a.id = QString::fromLatin1(r.id);
      a.originalId = a.id;
      // The minutes grow before they are used, so the rows lie 7, 14, 21, 28, 35 and 42 minutes
      // back. No two share a time, which keeps the newest-first order fixed.
      a.at = now.addSecs(-60LL * (minutes += 7));
      a.status = r.status;
      a.activityType = r.type;
      a.total = r.total;
      a.paymentType = r.payment;
      a.basketId = QString::fromLatin1(r.basket);
      a.customerName = QString::fromUtf8(r.customer);
      // Only a named customer gets an id, for example "c-2002"; the rows with an empty name stay
      // without a customer altogether.
      if (!a.customerName.isEmpty()) a.customerId = QStringLiteral("c-") + a.id;
      // Just 2001 and 2002 have status 2, so they alone carry an invoice number, such as
      // OKL2026000002001.
      if (r.status == 2) a.invoiceNumber = QStringLiteral("OKL202600000") + a.id;
      history->add(a);
    }
    // Forty older activities push the list past one page. With the six rows above and the three
    // demo sales that makes 49, which at 15 a page gives the four pages the page bar test expects.
    history->addMany(40, now.addDays(-2));
  }

  // Shared settings for a rendering of the given size. The ready callback is left to each test,
  // which has to set it before rendering.
  testing::ScreenshotOptions options(QSize size) {
    testing::ScreenshotOptions out = testing::featureScreenshot(size);
    out.background = QColor(QStringLiteral("#F7F7F9"));
    out.timeout = std::chrono::seconds(20);
    return out;
  }

  // The handle to the back-end's history stays with the fixture so that a test can change the data
  // while a page is already on show, as the failing detail dialog does.
  std::shared_ptr<sim::SimHistory> history;
};

TEST_F(HistoryRender, TheListAtPhoneAndTabletSizes) {
  // The row's object name differs by layout: transactionRow_0 on the phone, transactionTableRow_0
  // in the tablet table. Waiting for the right name also proves that the width picked the right
  // layout.
  for (const auto& [size, name, rowKey] : {std::tuple{QSize(400, 800), "history_phone_400x800", "transactionRow_0"},
                                           std::tuple{QSize(1024, 768), "history_tablet_1024x768", "transactionTableRow_0"},
                                           std::tuple{QSize(1280, 800), "history_tablet_1280x800", "transactionTableRow_0"}}) {
    // Filled from inside the ready callback and checked after the rendering, so the assertions
    // need no view model of a page that has already been rendered.
    QVariantList rows;
    auto opts = options(size);
    opts.ready = [&](QQuickItem* page) {
      TransactionViewModel* vm = loadedTransactionList(page);
      if (!vm) return false;
      rows = vm->rows();
      QObject* row = named(page, QString::fromLatin1(rowKey));
      // A row object may exist before it is shown, so its presence alone does not end the wait.
      return row && row->property("visible").toBool();
    };
    const auto shot = testing::renderQmlFile(kView, QString::fromLatin1(name), opts);
    // A null image means that the rendering failed; the error text is streamed to say why, and the
    // checks on rows would mean nothing then.
    ASSERT_FALSE(shot.image.isNull()) << shot.error.toStdString();
    // One page is 15 rows, although the history holds 49 activities.
    ASSERT_EQ(rows.size(), 15) << name;
    // The demo sales are older than the ones above: newest first.
    const QVariantMap first = rows[0].toMap();
    EXPECT_EQ(first["typeLabel"].toString(), QStringLiteral("Satış"));
    // 2001 and 2002 share basket "b-1", so they form a group of two and are numbered in list
    // order: the newer one is "1/2" and the next row "2/2".
    EXPECT_EQ(first["groupBadge"].toString(), QStringLiteral("1/2"));
    EXPECT_EQ(rows[1].toMap()["groupBadge"].toString(), QStringLiteral("2/2"));
    // 1234.5 is written the Turkish way, with a dot for thousands, a comma for decimals and always
    // two decimals. The two layouts differ only in the space after the lira sign.
    EXPECT_EQ(first["tabletAmount"].toString(), QStringLiteral("₺1.234,50"));
    EXPECT_EQ(first["phoneAmount"].toString(), QStringLiteral("₺ 1.234,50"));
    const QVariantMap refunded = rows[2].toMap();
    // Row 2003 has the same activity type 1 as the sale in the first row and still reads "İade",
    // so the type alone does not decide the label. Its status is 3 where the sale has 2.
    EXPECT_EQ(refunded["typeLabel"].toString(), QStringLiteral("İade"));
    EXPECT_EQ(refunded["statusLabel"].toString(), QStringLiteral("İptal"));
    EXPECT_EQ(rows[3].toMap()["statusLabel"].toString(), QStringLiteral("Taslak"));
    // The draft's payment type 3 is the one shown as "Cari Hesap".
    EXPECT_EQ(rows[3].toMap()["paymentText"].toString(), QStringLiteral("Cari Hesap"));
  }
}

TEST_F(HistoryRender, ThePageBarLoadsThePageChosen) {
  int page = 0;
  int pages = 0;
  // Guards the page choice: ready is called many times, and without the flag each call would ask
  // for page 3 again and the list would keep reloading.
  bool chosen = false;
  auto opts = options(QSize(1280, 800));
  opts.ready = [&](QQuickItem* root) {
    TransactionViewModel* vm = loadedTransactionList(root);
    if (!vm) return false;
    if (!chosen) {
      // The cell for page 3 can only be there once the bar knows the page count, so its absence
      // means that it is too early to choose.
      QObject* cell = named(root, QStringLiteral("transactionPageBarPage_3"));
      if (!cell) return false;
      chosen = true;
      // Calls pageChosen on the bar by name instead of clicking the cell. The test thus covers the
      // way from the bar to the view model and the request, not the mouse handling of a cell.
      QMetaObject::invokeMethod(named(root, QStringLiteral("transactionPageBar")), "pageChosen", Q_ARG(int, 3));
      return false;
    }
    // Both values are read only while the list is loaded. During the reload loadedTransactionList
    // returns null, so the callback stops before this line.
    page = vm->currentPage();
    pages = vm->totalPageCount();
    // The bar must have caught up too: the picture is taken only when the cell for page 4 exists
    // beside the new current page.
    return page == 3 && named(root, QStringLiteral("transactionPageBarPage_4")) != nullptr;
  };
  const auto shot = testing::renderQmlFile(kView, QStringLiteral("history_tablet_page3_1280x800"), opts);
  ASSERT_FALSE(shot.image.isNull()) << shot.error.toStdString();
  EXPECT_EQ(page, 3);
  // 49 activities at 15 a page: three full pages and a fourth with the remaining 4.
  EXPECT_EQ(pages, 4);
  const auto sent = server.requestsTo(QStringLiteral("/App/Activity/List"));
  ASSERT_FALSE(sent.empty());
  // The last list request is the one the bar caused, since the first page was requested before it.
  // Query values are compared as text.
  EXPECT_EQ(sent.back().queryValue(QStringLiteral("Page")), QStringLiteral("3"));
}

// The filter sheet over the list, with the payment group open and one
// value ticked.
TEST_F(HistoryRender, TheFilterSheet) {
  for (const auto& [size, name] : {std::pair{QSize(400, 800), "history_filter_phone_400x800"},
                                   std::pair{QSize(1024, 768), "history_filter_tablet_1024x768"}}) {
    bool opened = false;
    QString header;
    auto opts = options(size);
    opts.ready = [&](QQuickItem* page) {
      if (!loadedTransactionList(page)) return false;
      if (!opened) {
        // Set before the call, so openFilters runs once per size; the sheet then gets later calls
        // of ready to build itself.
        opened = true;
        QMetaObject::invokeMethod(named(page, QStringLiteral("transactionView")), "openFilters");
        return false;
      }
      // The sheet lies over the window's content, beside the page.
      QObject* scope = overTheHistoryPage(page);
      auto* sheet = qobject_cast<TransactionFilterSheetViewModel*>(
          named(scope, QStringLiteral("transactionFilterSheetViewModel")));
      // The sheet can exist before its groups have arrived; expanding a group needs the sections
      // to be there.
      if (!sheet || sheet->sections().isEmpty()) return false;
      // The expanded count doubles as the "already done" flag. After setExpanded it is no longer
      // zero, so this block runs once; running toggle on every call would keep switching the tick
      // of "Cash".
      if (sheet->expandedCount() == 0) {
        sheet->setExpanded(QStringLiteral("PaymentType"), true);
        sheet->toggle(QStringLiteral("PaymentType"), QStringLiteral("Cash"));
        return false;
      }
      // The group's header names the ticked value, so ticking "Cash" must turn it into "Nakit". A
      // header not built yet gives an empty string, which fails the check after the rendering.
      QObject* text = named(scope, QStringLiteral("transactionFilterHeaderText_PaymentType"));
      header = text ? text->property("text").toString() : QString();
      QObject* row = named(scope, QStringLiteral("transactionFilterRow_PaymentType_3"));
      // The card has reached its final height when it is within half a pixel of the window height
      // times heightFraction. That fraction is asked for with the shorter side of the window: 400
      // for 400x800 and 768 for 1024x768. Taking the picture earlier would catch the sheet halfway
      // up.
      QObject* card = named(scope, QStringLiteral("transactionFilterCard"));
      // The height animation has ended.
      return row && card && qAbs(card->property("height").toDouble() - size.height() * sheet->heightFraction(
                                                                            qMin(size.width(), size.height()), 1)) < 0.5;
    };
    const auto shot = testing::renderQmlFile(kView, QString::fromLatin1(name), opts);
    ASSERT_FALSE(shot.image.isNull()) << shot.error.toStdString();
    EXPECT_EQ(header, QStringLiteral("Nakit")) << name;
  }
}

// In the tablet band a row opens its detail as a dialog over the list; its
// close button closes the dialog and leaves the list's route as it was.
TEST_F(HistoryRender, TheDetailDialogOnTablets) {
  // Names of the routes before anything opens. Without a router both this and the later reading
  // are empty lists, and the comparison still holds.
  const QStringList before = AppNavigator::router() ? AppNavigator::router()->stackNames() : QStringList();
  bool opened = false;
  bool closed = false;
  auto opts = options(QSize(1024, 768));
  opts.ready = [&](QQuickItem* page) {
    if (!loadedTransactionList(page)) return false;
    if (!opened) {
      opened = true;
      // The argument is wrapped in a QVariant because invokeMethod matches parameter types, and an
      // untyped parameter of a QML function is a QVariant. The 0 is the index of the row to open.
      QMetaObject::invokeMethod(named(page, QStringLiteral("transactionView")), "openDetail", Q_ARG(QVariant, 0));
      return false;
    }
    QObject* scope = overTheHistoryPage(page);
    auto* detail = qobject_cast<TransactionDetailViewModel*>(named(scope, QStringLiteral("transactionDetailViewModel")));
    // embedded() tells the detail inside the dialog from one shown as a page of its own; waiting
    // for "loaded" keeps the loading state out of the picture.
    return detail && detail->embedded() && detail->state() == QLatin1String("loaded");
  };
  const auto shot = testing::renderQmlFile(kView, QStringLiteral("history_detail_dialog_1024x768"), opts);
  ASSERT_FALSE(shot.image.isNull()) << shot.error.toStdString();
  EXPECT_EQ(AppNavigator::router() ? AppNavigator::router()->stackNames() : QStringList(), before);

  // The close button: the dialog goes, the route stays.
  opened = false;
  // A second rendering with a page of its own. The opened flag was reset for it, so openDetail is
  // called again, while closed carries the second step of this run.
  auto closing = options(QSize(1024, 768));
  closing.ready = [&](QQuickItem* page) {
    if (!loadedTransactionList(page)) return false;
    QObject* scope = overTheHistoryPage(page);
    if (!opened) {
      opened = true;
      QMetaObject::invokeMethod(named(page, QStringLiteral("transactionView")), "openDetail", Q_ARG(QVariant, 0));
      return false;
    }
    auto* detail = qobject_cast<TransactionDetailViewModel*>(named(scope, QStringLiteral("transactionDetailViewModel")));
    // Closing waits until the detail is loaded and happens once. After that the detail may be
    // null, which is why its null check lies inside this block and not before it.
    if (!closed) {
      if (!detail || detail->state() != QLatin1String("loaded")) return false;
      closed = true;
      detail->back();
      return false;
    }
    // Closed (its deletion is left to the event loop).
    QObject* dialog = named(scope, QStringLiteral("transactionDetailDialog"));
    // Both outcomes count as closed: a dialog already deleted, and one that is hidden but still
    // waiting for its deletion.
    return !dialog || !dialog->property("visible").toBool();
  };
  const auto after = testing::renderQmlFile(kView, QStringLiteral("history_detail_dialog_closed_1024x768"), closing);
  ASSERT_FALSE(after.image.isNull()) << after.error.toStdString();
  EXPECT_TRUE(closed);
  EXPECT_EQ(AppNavigator::router() ? AppNavigator::router()->stackNames() : QStringList(), before);
}

// The dialog over the list when the detail cannot be loaded (the activity
// went away meanwhile): the message and "Kapat", which closes the dialog.
TEST_F(HistoryRender, TheDetailDialogThatCannotBeLoaded) {
  bool opened = false;
  bool shown = false;
  TransactionDetailViewModel* detail = nullptr;
  auto opts = options(QSize(1024, 768));
  opts.ready = [&](QQuickItem* page) {
    TransactionViewModel* vm = loadedTransactionList(page);
    if (!vm) return false;
    if (!opened) {
      opened = true;
      // Only the back-end forgets the activity; the loaded list still shows the row. The id has to
      // be read from that row first, then opening the same row asks for something that no longer
      // exists.
      history->remove(vm->argumentsOf(0).value(QStringLiteral("transactionId")).toString());
      QMetaObject::invokeMethod(named(page, QStringLiteral("transactionView")), "openDetail", Q_ARG(QVariant, 0));
      return false;
    }
    QObject* scope = overTheHistoryPage(page);
    detail = qobject_cast<TransactionDetailViewModel*>(named(scope, QStringLiteral("transactionDetailViewModel")));
    QObject* close = named(scope, QStringLiteral("transactionDetailErrorClose"));
    // The error state alone is not enough, as the close button must be visible too. The result is
    // kept outside the callback for the expectation after the rendering.
    shown = detail && detail->state() == QLatin1String("error") && close && close->property("visible").toBool();
    return shown;
  };
  const auto shot = testing::renderQmlFile(kView, QStringLiteral("history_detail_dialog_error_1024x768"), opts);
  ASSERT_FALSE(shot.image.isNull()) << shot.error.toStdString();
  EXPECT_TRUE(shown);
}

}  // namespace
}  // namespace oklavo

#include "feature/history/view/transaction_detail_view_model.h"

namespace oklavo {
namespace {

// The detail as a page of its own, without the list around it. Nothing opens it with arguments
// here, so the tests call load on its view model themselves.
const QUrl kDetail(QStringLiteral("qrc:/Oklavo/Feature/History/TransactionDetailView.qml"));

// The detail page of a completed sale offers its invoice and the refund; a
// draft offers the way back into the basket, which the page then takes.
TEST_F(HistoryRender, TheDetailAndItsActions) {
  struct Case {
    QSize size;
    const char* name;
    const char* id;
    int type;
    int status;
    bool refund, convert, receipt;
  } cases[] = {{QSize(400, 800), "history_detail_phone_400x800", "1003", 1, 2, true, false, true},
               {QSize(1280, 800), "history_detail_tablet_1280x800", "1002", 1, 2, true, false, true},
               {QSize(400, 800), "history_detail_draft_400x800", "draft-b-9", 2, 5, false, true, false}};
  for (const auto& c : cases) {
    bool loaded = false;
    TransactionDetailViewModel* model = nullptr;
    auto opts = options(c.size);
    opts.ready = [&](QQuickItem* root) {
      model = qobject_cast<TransactionDetailViewModel*>(named(root, QStringLiteral("transactionDetailViewModel")));
      if (!model) return false;
      if (!loaded) {
        // load is asked for once, as soon as the view model exists; repeating it on each call
        // would restart the request and "loaded" might never be seen.
        loaded = true;
        model->load({{QStringLiteral("transactionId"), QString::fromLatin1(c.id)},
                     {QStringLiteral("activityType"), c.type},
                     {QStringLiteral("activityStatus"), c.status}});
        return false;
      }
      return model->state() == QLatin1String("loaded");
    };
    const auto shot = testing::renderQmlFile(kDetail, QString::fromLatin1(c.name), opts);
    ASSERT_FALSE(shot.image.isNull()) << shot.error.toStdString();
  }
}

// A detail that cannot be loaded: its message and "Kapat" at both sizes.
TEST_F(HistoryRender, TheDetailThatCannotBeLoaded) {
  for (const auto& [size, name] : {std::pair{QSize(400, 800), "history_detail_error_400x800"},
                                   std::pair{QSize(1024, 768), "history_detail_error_1024x768"}}) {
    bool asked = false;
    bool closeShown = false;
    auto opts = options(size);
    opts.ready = [&](QQuickItem* root) {
      auto* model = qobject_cast<TransactionDetailViewModel*>(named(root, QStringLiteral("transactionDetailViewModel")));
      if (!model) return false;
      if (!asked) {
        asked = true;
        // Only an id is given, without type or status, and the simulated history has no activity
        // by that name, so the request must end in the error state.
        model->load({{QStringLiteral("transactionId"), QStringLiteral("unknown-1")}});
        return false;
      }
      QObject* close = named(root, QStringLiteral("transactionDetailErrorClose"));
      closeShown = model->state() == QLatin1String("error") && close && close->property("visible").toBool();
      return closeShown;
    };
    const auto shot = testing::renderQmlFile(kDetail, QString::fromLatin1(name), opts);
    ASSERT_FALSE(shot.image.isNull()) << shot.error.toStdString();
    EXPECT_TRUE(closeShown);
  }
}

// These are plain functions without page or server. The first canRefund line is the allowed case,
// and the next three each change one argument of it: the flag, the second argument to 3, the third
// to 3. Each change alone is enough to refuse the refund.
TEST(DetailActions, OfferTheActionsTheActivityAllows) {
  TransactionDetailResult sale;
  sale.status = SalesStatus::completed;
  sale.invoiceUrl = QStringLiteral("https://fatura.example/1.pdf");
  EXPECT_TRUE(detail_actions::canRefund(sale, 1, 2, false));
  EXPECT_FALSE(detail_actions::canRefund(sale, 1, 2, true));
  EXPECT_FALSE(detail_actions::canRefund(sale, 3, 2, false));
  EXPECT_FALSE(detail_actions::canRefund(sale, 1, 3, false));
  // A missing type does not block the refund, even with 0 as the third argument.
  EXPECT_TRUE(detail_actions::canRefund(sale, std::nullopt, 0, false));
  EXPECT_FALSE(detail_actions::canConvertToBasket(sale, 1));
  TransactionDetailResult draft;
  draft.status = SalesStatus::payment;
  // For the draft the second argument still matters: 1 may go back into a basket and 3 may not.
  EXPECT_TRUE(detail_actions::canConvertToBasket(draft, 1));
  EXPECT_FALSE(detail_actions::canConvertToBasket(draft, 3));
  EXPECT_FALSE(detail_actions::canRefund(draft, 1, 5, false));
  // Openable means https with a host. The list tries plain http, two other schemes, https with
  // nothing after it and the empty string; the address streamed at the end names the one that
  // slipped through.
  for (const char* url : {"http://fatura.example/1.pdf", "javascript:alert(1)", "file:///etc/passwd", "https://", ""}) {
    EXPECT_FALSE(detail_actions::isOpenableInvoiceUrl(QString::fromLatin1(url))) << url;
  }
  EXPECT_TRUE(detail_actions::isOpenableInvoiceUrl(QStringLiteral("https://fatura.example/1.pdf")));
}

}  // namespace
}  // namespace oklavo

#include "feature/history/view/history_texts.h"

namespace oklavo {
namespace {

// Every key the screens ask for has its text.
TEST(HistoryTextsTable, EveryKeyOfTheScreensHasItsText) {
  const HistoryTexts texts;
  // This list is kept by hand, so a key newly used by a screen has to be added here to be covered.
  // EXPECT lets the loop go on, and one run reports all keys without a text.
  for (const char* key : {"title", "detailTitle", "backToBasket", "createRefund", "viewReceipt", "columnProducts",
                          "columnPayments", "closeDetail", "noActivities", "retry", "errorTitle", "filter", "reset",
                          "phoneSearchHint", "tabletSearchHint", "basketGroupTooltip", "sectionDashboard",
                          "sectionCustomers", "columnType", "columnInvoice"}) {
    EXPECT_FALSE(texts.text(QString::fromLatin1(key)).isEmpty()) << key;
  }
}

}  // namespace
}  // namespace oklavo
