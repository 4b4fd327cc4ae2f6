/*
 * Checks the operations that the route argument records share: text form, equality, hashing and
 * conversion to and from a QVariantMap. The records of several features serve as samples, chosen
 * for their mix of required fields, optional fields, defaults, dates and callbacks. The cases are
 * independent and build their records on the spot, without a router.
 */
#include "core/router/route_args.h"

#include <gtest/gtest.h>

#include "core/router/app_routes.h"
#include "feature/barcode_scanner/barcode_scanner_routes.h"
#include "feature/basket/basket_routes.h"
#include "feature/collection/collection_routes.h"
#include "feature/dashboard/dashboard_routes.h"
#include "feature/history/history_routes.h"
#include "feature/receipt_park/receipt_park_routes.h"

namespace oklavo {
namespace {

TEST(RouteArgsTest, TextFormListsEveryFieldInOrder) {
  EXPECT_EQ(routeArgsText(InvoiceRouteArgs{.invoiceUrl = QStringLiteral("https://d/f.pdf")}),
            QStringLiteral("InvoiceRouteArgs{invoiceUrl: https://d/f.pdf, key: null}"));
  // Unset optionals and empty callbacks are written as null, a set callback as Closure, since a
  // function has no readable value. Fields that are not given show their defaults.
  EXPECT_EQ(routeArgsText(BasketRouteArgs{.initialBasketStatus = 5, .onDiscountRequested = [] {}}),
            QStringLiteral("BasketRouteArgs{key: null, showCheckoutButton: true, "
                           "initialBasketStatus: 5, onProductEdit: null, onDiscountRequested: "
                           "Closure, autoNavigateToPayment: false, handlesSystemBack: true}"));
  // Sets only some optionals, so the text shows period and endDate as null beside a start date
  // written to the millisecond.
  const WidgetDetailRouteArgs widget{
      .widgetId = QStringLiteral("w1"),
      .itemKey = QStringLiteral("sales"),
      .startDate = QDateTime(QDate(2024, 3, 1), QTime(0, 0)),
      .periodLabel = QStringLiteral("Mart"),
      .key = QStringLiteral("k")};
  EXPECT_EQ(routeArgsText(widget),
            QStringLiteral("WidgetDetailRouteArgs{widgetId: w1, itemKey: sales, period: null, "
                           "startDate: 2024-03-01T00:00:00.000, endDate: null, periodLabel: Mart, "
                           "key: k}"));
}

TEST(RouteArgsTest, EqualityCoversEveryFieldAndEqualRecordsHashAlike) {
  const TransactionDetailRouteArgs base{
      .transactionId = QStringLiteral("t1"), .activityType = 1, .activityStatus = 2};
  const TransactionDetailRouteArgs same = base;
  EXPECT_EQ(base, same);
  EXPECT_EQ(qHash(base), qHash(same));

  // Four copies that differ from the base in one field each, so a field left out of the comparison
  // is named by its index.
  std::vector<TransactionDetailRouteArgs> changed(4, base);
  changed[0].transactionId = QStringLiteral("t2");
  changed[1].key = QStringLiteral("k");
  changed[2].activityType = 3;
  // An unset optional must differ from one holding 2.
  changed[3].activityStatus.reset();
  for (size_t i = 0; i < changed.size(); ++i) EXPECT_NE(base, changed[i]) << "field " << i;
}

// Functions cannot be compared by content, so a copy of a record equals it while a second callback
// with the same text does not.
TEST(RouteArgsTest, CallbacksCompareByIdentity) {
  int calls = 0;
  const ReceiptParkRouteArgs withCallback{.onBasketActivated = [&calls] { ++calls; }};
  const ReceiptParkRouteArgs copy = withCallback;
  const ReceiptParkRouteArgs otherCallback{.onBasketActivated = [&calls] { ++calls; }};
  EXPECT_EQ(withCallback, copy);
  EXPECT_EQ(qHash(withCallback), qHash(copy));
  EXPECT_NE(withCallback, otherCallback);
  EXPECT_NE(withCallback, ReceiptParkRouteArgs{});
  // Equal copies also run the same callback: calling through the copy raises the counter to 1.
  copy.onBasketActivated();
  EXPECT_EQ(calls, 1);
}

// Maps from QML may omit fields that have defaults. A missing required field or an unreadable
// value gives no record, and the message names the record and the field.
TEST(RouteArgsTest, MapFromQmlKeepsDefaultsAndChecksRequiredFieldsAndTypes) {
  QString error;
  const auto basket = routeArgsFromMap<BasketRouteArgs>(
      {{QStringLiteral("autoNavigateToPayment"), true}}, &error);
  ASSERT_TRUE(basket);
  EXPECT_TRUE(basket->autoNavigateToPayment);
  EXPECT_TRUE(basket->showCheckoutButton);
  EXPECT_TRUE(basket->handlesSystemBack);

  // Two of the required fields are present, so the message points at periodLabel.
  EXPECT_FALSE(routeArgsFromMap<WidgetDetailRouteArgs>(
      {{QStringLiteral("widgetId"), QStringLiteral("w")}, {QStringLiteral("itemKey"), "i"}},
      &error));
  EXPECT_EQ(error, QStringLiteral("WidgetDetailRouteArgs.periodLabel is required"));

  EXPECT_FALSE(routeArgsFromMap<TransactionDetailRouteArgs>(
      {{QStringLiteral("transactionId"), "t"}, {QStringLiteral("activityType"), "satış"}}, &error));
  EXPECT_EQ(error, QStringLiteral("TransactionDetailRouteArgs.activityType cannot be read"));
  // QVariant itself would turn the text "yes" into true; the record refuses it. The error pointer
  // may be left out.
  EXPECT_FALSE(routeArgsFromMap<BarcodeScannerRouteArgs>(
      {{QStringLiteral("returnBarcodeOnly"), QStringLiteral("yes")}}));
}

TEST(RouteArgsTest, MapRoundTripKeepsTheRecord) {
  const WidgetDetailRouteArgs widget{.widgetId = QStringLiteral("w1"),
                                     .itemKey = QStringLiteral("sales"),
                                     .period = 7,
                                     .startDate = QDateTime(QDate(2024, 3, 1), QTime(8, 30)),
                                     .periodLabel = QStringLiteral("Son 7 gün")};
  const QVariantMap map = routeArgsToMap(widget);
  // Unset optionals are left out of the map rather than stored as empty values, and reading the
  // map back leaves them unset.
  EXPECT_FALSE(map.contains(QStringLiteral("endDate")));
  EXPECT_FALSE(map.contains(QStringLiteral("key")));
  EXPECT_EQ(routeArgsFromMap<WidgetDetailRouteArgs>(map), widget);

  // Dates may come from QML as ISO text.
  QVariantMap textDates = map;
  // The same moment as the 8:30 start date above, so the parsed record must equal the original.
  textDates[QStringLiteral("startDate")] = QStringLiteral("2024-03-01T08:30:00.000");
  EXPECT_EQ(routeArgsFromMap<WidgetDetailRouteArgs>(textDates), widget);
}

}  // namespace
}  // namespace oklavo
