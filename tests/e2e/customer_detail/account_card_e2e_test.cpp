// The account card in the running program against the simulated back-end:
// opened from a row of the customer list, at phone width (one card, the
// history growing while scrolling) and at both tablet widths (the header,
// the open invoices and the history table paged by the numbered page bar),
// saved as PNGs.

#include <gtest/gtest.h>

#include "kit/navigation/app_navigator.h"
#include "testing/backend/account_endpoints.h"
#include "tests/support/qt_print.h"
#include "tests/support/sales_sign_in.h"
#include "tests/support/shown_texts.h"

namespace oklavo {
namespace {

using namespace std::chrono_literals;
using namespace testing::in_app;

// Drives one signed-in program through a single long scenario: from the customer list to the card
// of its first customer, then through three window widths and back out. The suite's set-up signs
// in once, and the static helpers read the live page by object name and the simulated server's
// request log. The steps depend on their order: the account is filled before its row is tapped,
// and each resize or tap is followed by a wait before the page is read.
class AccountCardInTheProgram : public testing::RunningAppSuite {
 protected:
  // The base set-up has to come first, because the sign-in dereferences backend_.
  static void SetUpTestSuite() {
    RunningAppSuite::SetUpTestSuite();
    QString failure;
    ASSERT_TRUE(testing::startOnHome(*backend_, failure)) << failure.toStdString();
  }

  static QObject* card() { return findVisible("customerDetailViewModel"); }
  // False while no card is visible, so it can be polled before the page exists.
  static bool cardShows(const char* state) {
    QObject* m = card();
    return m && m->property("state").toString() == QLatin1String(state);
  }
  // Counts the matching calls logged so far, which is also the index the next such call will get.
  static size_t detailRequests() { return backend_->server.requestsTo(QStringLiteral("/App/Party/GetDetail")).size(); }
};

TEST_F(AccountCardInTheProgram, OpenedFromTheCustomerListAtPhoneAndTabletWidths) {
  auto router = AppNavigator::router();
  testing::resizeWindow(400, 800);
  ASSERT_TRUE(router->pushNamed(QStringLiteral("CustomersRoute")));
  QObject* list = nullptr;
  ASSERT_TRUE(waitUntil([&] {
    list = findVisible("customersViewModel");
    return list && list->property("listState").toString() == QLatin1String("loaded");
  }, 10s));
  // The first customer of the list, with a long history and open invoices.
  const QString partyId = backend_->customers->search({}).front()->id;
  ASSERT_FALSE(partyId.isEmpty());
  auto accounts = sim::accountsOf(backend_->server);
  ASSERT_TRUE(accounts);
  // Both additions come before the tap on the row, so the card's first request already finds them.
  accounts->addInvoice(partyId, 125050, QStringLiteral("2026-03-02T10:00:00Z"), QStringLiteral("Mart faturası"));
  accounts->addHistory(partyId, 60);
  // Read after the additions, so it also counts lines the account had before; the page count below
  // is worked out from it.
  const int lines = int(accounts->account(partyId)->lines.size());

  const size_t before = detailRequests();
  ASSERT_TRUE(clickItem(findVisible("customersRow_0")));
  ASSERT_TRUE(waitUntil([] { return topRoute() == QLatin1String("CustomerDetailRoute"); }, 5s));
  // The text after the macro is evaluated only on failure, when the card may be missing, hence the
  // null checks.
  ASSERT_TRUE(waitUntil([] { return cardShows("loaded"); }, 10s))
      << "view " << (findVisible("customerDetailView") != nullptr) << " vm " << (card() != nullptr) << " state "
      << (card() ? card()->property("state").toString().toStdString() : std::string()) << " id "
      << (card() ? card()->property("customerId").toString().toStdString() : std::string());
  // Indexing with the earlier count picks the first request after the tap, even if more have
  // followed.
  const auto first = backend_->server.requestsTo(QStringLiteral("/App/Party/GetDetail")).at(before);
  // Also proves that row 0 is the customer given the invoice and history above.
  EXPECT_EQ(first.queryValue(QStringLiteral("Id")), partyId);
  EXPECT_EQ(first.queryValue(QStringLiteral("PageSize")), QStringLiteral("20"));
  ASSERT_TRUE(findVisible("customerDetailPhone"));
  EXPECT_FALSE(card()->property("openInvoices").toList().isEmpty());
  settle();
  testing::saveShot(appWindow(), QStringLiteral("account_card_400x800"));
  // The history tab: a growing list.
  ASSERT_TRUE(clickItem(findVisible("customerDetailTab_1")));
  EXPECT_EQ(card()->property("phoneRows").toList().size(), 20);
  // The method is found by name at run time and the result is ignored, so a renamed loadMore would
  // show up as a timeout in the next wait. A second page of 20 makes 40 rows.
  QMetaObject::invokeMethod(card(), "loadMore");
  ASSERT_TRUE(waitUntil([] { return card()->property("phoneRows").toList().size() == 40; }, 10s));
  settle();
  testing::saveShot(appWindow(), QStringLiteral("account_card_history_400x800"));

  // Wider: the tablet layout loads its page 1 of 10.
  testing::resizeWindow(1024, 768);
  ASSERT_TRUE(waitUntil([] { return findVisible("customerDetailTablet") && cardShows("loaded"); }, 10s));
  // The state can still be "loaded" from the phone width, so the ten rows are awaited before the
  // page count is read.
  ASSERT_TRUE(waitUntil([] { return card()->property("rows").toList().size() == 10; }, 10s));
  // Integer division rounded up: 60 lines give 69 / 10 = 6 pages, 61 give 70 / 10 = 7.
  EXPECT_EQ(card()->property("totalPageCount").toInt(), (lines + 9) / 10);
  settle();
  testing::saveShot(appWindow(), QStringLiteral("account_card_1024x768"));
  {
    // The stored address already names the district and the province: the
    // card shows them once.
    const sim::SimCustomer* customer = backend_->customers->search({}).front();
    // Both ids are dereferenced just below.
    ASSERT_TRUE(customer->districtId && customer->cityId);
    const QString locality = backend_->customers->district(*customer->districtId)->name + QStringLiteral(", ") +
                             backend_->customers->city(*customer->cityId)->name;
    // Without this precondition, finding the locality once would not show that a repeat was
    // avoided.
    ASSERT_TRUE(customer->address.endsWith(locality)) << customer->address.toStdString();
    QString shown;
    for (const testing::ShownText& t : testing::shownTexts(qobject_cast<QQuickItem*>(findVisible("customerDetailAddress"))))
      shown += t.text + QLatin1Char('\n');
    // A locality shown again beside the address would make this 2.
    EXPECT_EQ(shown.count(locality), 1) << shown.toStdString();
    EXPECT_TRUE(shown.contains(customer->address)) << shown.toStdString();
  }
  ASSERT_TRUE(clickItem(findVisible("customerDetailTab_1")));
  ASSERT_TRUE(waitUntil([] { return findVisible("customerDetailPageBar") != nullptr; }, 5s));
  ASSERT_TRUE(clickItem(findVisible("customerDetailPageBarPage_2")));
  // "loaded" alone may already hold before the tap takes effect; the page number shows that page 2
  // arrived.
  ASSERT_TRUE(waitUntil([] { return cardShows("loaded") && card()->property("currentPage").toInt() == 2; }, 10s));
  settle();
  testing::saveShot(appWindow(), QStringLiteral("account_card_history_1024x768"));

  testing::resizeWindow(1280, 800);
  ASSERT_TRUE(waitUntil([] { return findVisible("customerDetailTablet") && cardShows("loaded"); }, 10s));
  // Tapped again so the shot doesn't depend on which tab is open after the resize.
  ASSERT_TRUE(clickItem(findVisible("customerDetailTab_1")));
  ASSERT_TRUE(waitUntil([] { return findVisible("customerDetailPageBar") != nullptr; }, 5s));
  settle();
  testing::saveShot(appWindow(), QStringLiteral("account_card_history_1280x800"));
  ASSERT_TRUE(clickItem(findVisible("customerDetailTab_0")));
  settle();
  testing::saveShot(appWindow(), QStringLiteral("account_card_1280x800"));
  EXPECT_EQ(findVisible("customerDetailPageBar"), nullptr) << "the bar shows only with the history";

  // Leaves the card, then the list, waiting in between so the second pop acts on the list.
  router->pop();
  ASSERT_TRUE(waitUntil([] { return topRoute() == QLatin1String("CustomersRoute"); }, 5s));
  router->pop();
}

}  // namespace
}  // namespace oklavo
