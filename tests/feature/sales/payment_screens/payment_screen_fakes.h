/*
 * Lets a test play everything around a payment screen: it sets public fields, emits the matching
 * signals, and afterwards reads back what the screen asked for. Setting a field tells nobody, so a
 * change made while a screen is up needs a method that emits, such as update() or confirm().
 * PaymentWorld owns one of each fake and gives the same objects to the screens, through services()
 * or the registry, so test and screen share one state. Payment calls are coroutines that can be
 * parked until release().
 */
#pragma once
// Stand-ins for the payment screens' neighbours: a basket with lines, the
// customer of the sale with a scripted picker, a take-payment call that
// records its requests and answers (or holds) as told, and the sale signals.

#include <nlohmann/json.hpp>

#include <QCoroSignal>
#include <QObject>
#include <deque>
#include <functional>
#include <stdexcept>

#include "core/config/locator.h"
#include "feature/sales/view/payment/payment_screen_ports.h"

namespace oklavo::testing {

// Tile positions of the payment methods.
inline constexpr int kCard = 0;
inline constexpr int kCash = 1;
inline constexpr int kAccount = 2;

class FakeBasket final : public PaymentBasketPort {
 public:
  double total = 100.0;
  std::optional<QString> id = QStringLiteral("basket-1");
  std::vector<PaymentBasketLine> items;
  std::optional<QString> saleId;
  bool tableMode = false;
  std::vector<int> pageIndexes;

  double totalAmount() const override { return total; }
  std::optional<QString> basketId() const override { return id; }
  std::vector<PaymentBasketLine> lines() const override { return items; }
  bool hasPayableItems() const override {
    for (const auto& l : items)
      if (!l.isPaid && !l.isComplimentary) return true;
    return false;
  }
  std::optional<QString> startedSaleId() const override { return saleId; }
  bool isTableMode() const override { return tableMode; }
  void setMobileScreenPageIndex(int index) override { pageIndexes.push_back(index); }

  void update() { Q_EMIT changed(); }
};

class FakeCustomers final : public PaymentCustomerPort {
 public:
  std::optional<PaymentCustomer> current;
  // What the next pickers answer, in order; none when empty.
  std::deque<std::optional<PaymentCustomer>> picks;
  int pickCount = 0;
  QStringList warnings;
  std::optional<QString> invoiceMissing;
  int edits = 0;

  std::optional<PaymentCustomer> selected() const override { return current; }
  void select(const PaymentCustomer& c) override {
    current = c;
    Q_EMIT selectedChanged();
  }
  void clear() {
    current.reset();
    Q_EMIT selectedChanged();
  }
  // Takes the next scripted answer off the queue, and gives none once the queue is empty. current
  // stays as it was, so a pick shows in selected() only after it is passed to select().
  QCoro::Task<std::optional<PaymentCustomer>> pick() override {
    ++pickCount;
    std::optional<PaymentCustomer> next;
    if (!picks.empty()) {
      next = picks.front();
      picks.pop_front();
    }
    co_return next;
  }
  QCoro::Task<bool> showWarning(QString message) override {
    warnings << message;
    co_return true;
  }
  QCoro::Task<std::optional<QString>> incompleteInvoiceMessage(QString) override { co_return invoiceMissing; }
  QCoro::Task<void> editInvoiceInfo(QString, int) override {
    ++edits;
    co_return;
  }
};

class FakePayments final : public QObject, public PaymentStarter {
  Q_OBJECT
 public:
  enum class Answer { started, refused, fails };
  std::vector<PaymentRequest> requests;
  // Read after any hold ends, so a test can start a held call and decide its outcome just before
  // release().
  Answer answer = Answer::started;
  // Held calls wait for `release()`.
  bool hold = false;
  std::function<void()> beforeFailing;

  // Records the request before it may wait, so a held call already shows in requests. hold is
  // checked once on entry: setting it to false later doesn't free a waiting call, only released()
  // does, and one emission wakes every call waiting at that time.
  QCoro::Task<bool> handlePayment(QPointer<QObject>, PaymentRequest request) override {
    requests.push_back(request);
    if (hold) co_await qCoro(this, &FakePayments::released);
    if (answer == Answer::fails) {
      // What the payment flow does before it gives up (records the failure).
      if (beforeFailing) beforeFailing();
      throw std::runtime_error("Error.CannotPaymentIfNotActiveBasket");
    }
    co_return answer == Answer::started;
  }
  void release() { Q_EMIT released(); }
  Q_SIGNAL void released();
};

class FakeSignals final : public SaleSignalsPort {
 public:
  std::optional<SaleConfirmation> value;
  std::optional<PaymentProgress> progress;
  std::optional<StartSaleFailure> failure;
  QStringList consumed;
  bool visible = false;
  std::optional<TabletPaymentWaitingPage> modal;

  std::optional<SaleConfirmation> confirmation() const override { return value; }
  // Drops the current confirmation whatever sale it belongs to, and emits nothing. An id is stored
  // in its normalized form, which is what confirm() compares against.
  void clearConfirmation(std::optional<QString> id) override {
    value.reset();
    if (id) consumed << *normalizeSaleId(id);
  }
  std::optional<PaymentProgress> paymentInProgress() const override { return progress; }
  std::optional<StartSaleFailure> startSaleFailed() const override { return failure; }
  // Trims first, then tests for blank and for the word null in either case, then cuts one leading
  // s-. So " s-12 " and "12" both become 12 and count as the same sale, while " NULL " counts as
  // no id.
  std::optional<QString> normalizeSaleId(const std::optional<QString>& id) const override {
    if (!id) return std::nullopt;
    QString t = id->trimmed();
    if (t.isEmpty() || t.compare(QLatin1String("null"), Qt::CaseInsensitive) == 0) return std::nullopt;
    if (t.startsWith(QLatin1String("s-"))) t = t.mid(2);
    return t;
  }
  bool loadingVisible() const override { return visible; }
  const std::optional<TabletPaymentWaitingPage>& loadingModal() const override { return modal; }
  void setLoading(bool v, std::optional<TabletPaymentWaitingPage> m) override {
    visible = v;
    modal = std::move(m);
    Q_EMIT loadingChanged();
  }

  // Stays silent for a sale whose confirmation was already cleared by id: after clearConfirmation
  // with s-12, a confirm for 12 sets no value and emits nothing. Without a sale id that check is
  // skipped. isCompletedSale is true even when success is false.
  void confirm(std::optional<QString> saleId, bool success) {
    if (saleId && consumed.contains(*normalizeSaleId(saleId))) return;
    value = SaleConfirmation{.saleId = saleId, .isSuccessPayment = success, .isCompletedSale = true};
    Q_EMIT confirmationChanged();
  }
  void reportProgress(std::optional<QString> saleId, QString message) {
    progress = PaymentProgress{saleId, message};
    Q_EMIT paymentInProgressChanged();
  }
  void reportStartFailed(std::optional<QString> saleId, std::optional<QString> message) {
    failure = StartSaleFailure{saleId, message};
    Q_EMIT startSaleFailedChanged();
  }
};

class FakeExits final : public PaymentExitPort {
 public:
  int toSales = 0;
  int toTablePlan = 0;
  void toSalesScreen() override { ++toSales; }
  QCoro::Task<void> toTablePlanAfterPayment() override {
    ++toTablePlan;
    co_return;
  }
};

// One of each, wired as the screens take them.
struct PaymentWorld {
  std::shared_ptr<FakeBasket> basket = std::make_shared<FakeBasket>();
  std::shared_ptr<FakeCustomers> customers = std::make_shared<FakeCustomers>();
  std::shared_ptr<FakePayments> payments = std::make_shared<FakePayments>();
  std::shared_ptr<FakeSignals> saleSignals = std::make_shared<FakeSignals>();
  std::shared_ptr<FakeExits> exits = std::make_shared<FakeExits>();
  // Null unless a test sets it. Only services() passes it on; registerPorts() leaves it out.
  std::shared_ptr<PaymentChannelPolicy> policy;

  PaymentScreenServices services() const {
    return PaymentScreenServices{basket, customers, payments, saleSignals, exits, policy};
  }
  // The screens find these in the registry.
  void registerPorts(Locator& l) const {
    // Each factory hands back the world's own fake instead of making one, so fields set later
    // through the world reach the screens. The captured shared pointers keep the fakes alive for
    // as long as the factories exist.
    l.registerSingleton<PaymentBasketPort>([b = basket] { return b; });
    l.registerSingleton<PaymentCustomerPort>([c = customers] { return c; });
    l.registerSingleton<PaymentStarter>([p = payments] { return p; });
    l.registerSingleton<SaleSignalsPort>([s = saleSignals] { return s; });
    l.registerSingleton<PaymentExitPort>([e = exits] { return e; });
  }
};

inline PaymentCustomer customerNamed(const QString& id, const QString& name) {
  return PaymentCustomer{.id = id, .name = name};
}

}  // namespace oklavo::testing
