/*
 * Builds the surroundings in which the basket view models run and lets a test steer and observe
 * them. A test puts lines on the simulated server, loads them into the engine, acts on a view
 * model and then reads the engine state, the server, the counters of the doubles, the toast or the
 * open dialog. The registry, rights, toasts and dialog bridge are reached through shared
 * instances, so SetUp prepares them and TearDown undoes what could reach into the next test. A
 * derived fixture has to call this SetUp before it seeds or loads anything.
 */
#pragma once
// The basket screen's view models over a basket engine that talks to the
// simulated back-end, with the engine in the registry (as at start-up),
// rights granted per test, the dialog bridge answered by the test, and
// doubles of the neighbouring screens and of the table session and plan.

#include <gtest/gtest.h>

#include <QHash>
#include <QSet>
#include <memory>

#include "kit/widgets/permission_gate.h"
#include "kit/navigation/app_navigator.h"
#include "kit/overlay/app_scaffold_messenger.h"
#include "feature/basket/public/basket_screen_links.h"
#include "feature/basket/public/table_session_ops.h"
#include "feature/basket/view/basket_dialog_bridge.h"
#include "tests/feature/basket/cubit/basket_fixture.h"

namespace oklavo::basket_screen_test {

using namespace std::chrono_literals;
using oklavo::testing::awaitTask;
using oklavo::testing::drainEvents;
using oklavo::testing::waitUntil;
using basket_test::kBearer;

inline const QString kPriceChange = QStringLiteral("SalesModule.Transaction.PriceChange");
inline const QString kDelete = QStringLiteral("SalesModule.Transaction.DeleteBasketItem");

// Answers come from public fields and calls are counted, so a test sets the fields first and reads
// the counters afterwards. Nothing here waits except the invoice check while a gate is set.
class FakeLinks : public BasketScreenLinks {
 public:
  int guardCalls = 0;
  int leaves = 0;
  int returns = 0;
  int searchClears = 0;
  bool guardAnswer = true;
  bool skipAfterSale = false;
  // While set, the invoice check waits for `releaseGuard`.
  std::optional<Completer<bool>> gate;

  void clearCatalogueSearch() override { ++searchClears; }
  QCoro::Task<bool> ensureInvoiceInfoComplete(double) override {
    // Counted before the wait, so a test can see that the check was asked for while it is still
    // pending.
    ++guardCalls;
    if (gate) {
      // The value given to the completer is the answer in this case; guardAnswer is not read.
      const bool answer = co_await gate->task();
      co_return answer;
    }
    co_return guardAnswer;
  }
  QCoro::Task<void> leaveSalesScreen() override {
    ++leaves;
    co_return;
  }
  QCoro::Task<void> returnToTablePlanAfterPaymentComplete() override {
    ++returns;
    co_return;
  }
  // The picker's answers in order (none: closed without a customer); each
  // pick is handed to `onPick`, as the real link selects the customer.
  std::vector<std::optional<std::pair<QString, QString>>> picks;
  int pickCalls = 0;
  std::function<void(const QString&, const QString&)> onPick;
  QCoro::Task<bool> pickSaleCustomer() override {
    ++pickCalls;
    // An empty queue gives the same answer as a closed picker; pickCalls tells whether the picker
    // was asked for.
    if (picks.empty()) co_return false;
    // Taken as a copy, because the erase below destroys the element.
    const auto next = picks.front();
    picks.erase(picks.begin());
    if (!next) co_return false;
    if (onPick) onPick(next->first, next->second);
    co_return true;
  }
  bool skipActiveBasketAfterSale() const override { return skipAfterSale; }
  std::optional<bool> catalogueSoldOut(const QString& productId) const override {
    // No entry means the catalogue does not know the product, which is a different answer from
    // known and in stock.
    if (!soldOut.contains(productId)) return std::nullopt;
    return soldOut.value(productId);
  }
  QHash<QString, bool> soldOut;
  QUrl paymentPage() const override { return paymentPageUrl; }
  QUrl paymentPageUrl;
};

// Operations change the snapshot in place and note their argument. Only closeSession emits
// changed(); the others alter the snapshot without telling listeners.
class FakeSession : public TableSessionOps {
 public:
  TableSessionSnapshot snapshot;
  bool closeResult = true;
  int closeCalls = 0;
  std::vector<int> guestUpdates;
  std::vector<QString> moves;
  std::vector<QString> merges;

  TableSessionSnapshot session() const override { return snapshot; }
  QCoro::Task<bool> updateGuestCount(int guests) override {
    // Noted before the check, so a call refused for want of an open session still appears in the
    // list.
    guestUpdates.push_back(guests);
    if (!snapshot.hasOpenSession()) co_return false;
    snapshot.guests = guests;
    co_return true;
  }
  QCoro::Task<bool> moveTable(QString, QString tableId, QString) override {
    moves.push_back(tableId);
    // Only the table id moves; the table and location names in the snapshot stay as they were.
    snapshot.tableId = tableId;
    co_return true;
  }
  QCoro::Task<bool> mergeWith(int guests, QString sessionId) override {
    merges.push_back(sessionId);
    // Guests are added to those already seated, 2 + 3 = 5, and the session id stays the same.
    snapshot.guests += guests;
    co_return true;
  }
  QCoro::Task<bool> closeSession() override {
    ++closeCalls;
    // The outcome is in the snapshot before the signal goes out, and listeners hear of it before
    // the caller gets its result. The session id is not cleared.
    snapshot.closeSessionState = closeResult ? TableOpState::idle() : TableOpState::error(QStringLiteral("Masa meşgul"));
    Q_EMIT changed();
    co_return closeResult;
  }
};

class FakePlan : public TablePlanOps {
 public:
  TablePlanSnapshot snapshot;
  int refreshes = 0;
  TablePlanSnapshot plan() const override { return snapshot; }
  // A refresh is counted but changes nothing and emits nothing; choosing a location does both.
  QCoro::Task<void> refresh() override {
    ++refreshes;
    co_return;
  }
  void selectLocation(const QString& id) override {
    snapshot.selectedLocationId = id;
    Q_EMIT changed();
  }
};

class BasketScreenFixture : public basket_test::BasketFixture {
 public:
  void SetUp() override {
    BasketFixture::SetUp();
    // Made after the base set-up, whose server, hub and timings the engine is built on.
    basket = std::make_shared<BasketCubit>(transactions, tokens, beep, hub, timings());
    Locator& locator = Locator::instance();
    // The factories capture this fixture, so the registered services may be asked for only while
    // the test is alive.
    locator.registerSingleton<BasketCubit>([this] { return basket; });
    locator.registerSingleton<BasketScreenLinks>([this] { return links; });
    grant({kPriceChange, kDelete});
    Can::setNoticePresenter([this](const QString& text) { notices.append(text); });
    AppNavigator::toasts().setHostAttached(true);
    // A toast or dialog left by an earlier test would otherwise be taken for one of this test's.
    AppNavigator::toasts().hideCurrentSnackBar();
    bridge().dismissAll();
    bridge().clearMessage();
  }

  void TearDown() override {
    // Order matters: closing the dialogs releases flows that wait for an answer, the drain lets
    // them finish while the engine still exists, and the engine goes before the base parts it
    // uses.
    bridge().dismissAll();
    drainEvents();
    // The presenter captures this fixture and must not outlive it.
    Can::setNoticePresenter({});
    PermissionSource::instance().setProvider({});
    AppNavigator::toasts().hideCurrentSnackBar();
    basket.reset();
    BasketFixture::TearDown();
  }

  // Called by tests that need tables; the rest run without a table session or plan registered
  // here.
  void withTables() {
    Locator& locator = Locator::instance();
    locator.registerSingleton<TableSessionOps>([this] { return session; });
    locator.registerSingleton<TablePlanOps>([this] { return plan; });
  }

  static void grant(QSet<QString> keys) {
    // Replaces the whole set and adds nothing to it: granting one right withdraws the others. The
    // keys are copied into the provider, which outlives this call.
    PermissionSource::instance().setProvider([keys](const QString& key) { return keys.contains(key); });
    PermissionSource::instance().notifyChanged();
  }

  static BasketDialogBridge& bridge() { return BasketDialogBridge::instance(); }
  // The oldest open dialog request, once there is one.
  static QVariantMap request() {
    // The result of the wait is not checked; answer() reports a dialog that did not appear within
    // two seconds.
    waitUntil([] { return bridge().pendingCount() > 0; }, 2s);
    return bridge().oldestRequest();
  }
  static void answer(const QVariant& value) {
    const QVariantMap open = request();
    // A failed assertion leaves this helper only, and the calling test goes on.
    ASSERT_FALSE(open.isEmpty()) << "no dialog is open";
    bridge().answer(open.value(QStringLiteral("id")).toInt(), value);
  }
  static QString toast() {
    const auto& current = AppNavigator::toasts().current();
    return current ? current->message : QString();
  }

  // Sends a request for the active basket, which counts in tests that count such requests.
  void loadBasket() { awaitTask(basket->getActiveBasket()); }
  const BasketState& now() const { return basket->state(); }
  // Empty when the product is not in the basket, so read the id before removing its line.
  QString lineId(int productIndex) const {
    const auto item = now().getProductItem(product(productIndex).id);
    return item ? item->lineId : QString();
  }
  // A table bill with two lines, loaded in table mode.
  sim::SimBasket& openBill(const QString& table = QStringLiteral("T4")) {
    sim::SimBasket& b = book->openTableBill(kBearer, table);
    // A true result means the line was refused, hence the negative check.
    EXPECT_FALSE(book->addLine(b, product(1), 2, true));
    EXPECT_FALSE(book->addLine(b, product(2), 1, true));
    awaitTask(basket->loadBasketById(b.id, table));
    // Filled in after the load and without a signal, so the session and the loaded bill name the
    // same table, "S-T4" and "T4" by default.
    session->snapshot.sessionId = QStringLiteral("S-") + table;
    session->snapshot.tableId = table;
    session->snapshot.tableName = QStringLiteral("Masa 4");
    session->snapshot.locationName = QStringLiteral("Bahçe");
    return b;
  }

  // Empty until SetUp and again after TearDown; the doubles below exist for the fixture's whole
  // life.
  std::shared_ptr<BasketCubit> basket;
  std::shared_ptr<FakeLinks> links = std::make_shared<FakeLinks>();
  std::shared_ptr<FakeSession> session = std::make_shared<FakeSession>();
  std::shared_ptr<FakePlan> plan = std::make_shared<FakePlan>();
  QStringList notices;
};

}  // namespace oklavo::basket_screen_test
