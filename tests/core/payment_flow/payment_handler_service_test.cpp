// Take payment over fakes of its neighbours: the guards before StartSale, the
// road chosen after it, the failures and their texts, one payment at a time,
// and the master till.

#include "core/payment_flow/payment_handler_service.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "core/config/error_message_config.h"
#include "core/hub/hub_protocol.h"
#include "core/local_network/api_gateway_transport_exception.h"
#include "core/payment_flow/payment_wake_lock.h"
#include "core/payment_flow/sale_outcome_notifiers.h"
#include "core/utils/completer.h"
#include "tests/core/till_link/linked_till_test_world.h"
#include "tests/support/async.h"
#include "tests/support/fake_payment_gateway.h"
#include "tests/support/manual_clock.h"

namespace oklavo {
namespace {

using namespace std::chrono_literals;
using testing::awaitTask;

// Basket double that records what the payment flow asks of it and plays back scripted answers.
// failure, hold and answer steer StartSale; started, records and calls tell afterwards which road
// was taken and in what order.
struct FakeBasket : PaymentBasket {
  std::optional<QString> id = QStringLiteral("basket-1");
  std::vector<std::vector<SalePlannedPayment>> started;
  std::vector<Json> records;
  // startSale dereferences this without a check, so a test may replace the value but must not
  // clear it before a REST payment.
  std::optional<StartedSale> answer = StartedSale{QStringLiteral("sale-9"), 2, Json::object(), std::nullopt};
  std::exception_ptr failure;
  // When set, StartSale waits for it.
  std::optional<Completer<bool>> hold;
  bool discountPending = false;
  std::optional<QString> startedId;
  // One text per call in the form name:argument, in call order, so a test can compare a whole
  // sequence at once.
  std::vector<QString> calls;

  std::optional<QString> basketId() const override { return id; }
  std::optional<QString> correlationId() const override { return QStringLiteral("corr-1"); }
  std::optional<QString> tableModeBasketId() const override { return std::nullopt; }
  std::optional<QString> startedSaleId() const override { return startedId; }
  // Throws the cashier's text when a discount is pending, which is how a test has a hub StartSale
  // refused.
  void guardAgainstPendingDiscount() override {
    if (discountPending) throw std::runtime_error("İndirim uygulanıyor, lütfen bekleyin.");
  }
  void markPurchasedLineIds(const std::optional<QStringList>& lines) override {
    calls.push_back(QStringLiteral("mark:") + (lines ? lines->join(',') : QString()));
  }
  void bindPendingPurchasedLineIdsSaleId(const std::optional<QString>& saleId) override {
    calls.push_back(QStringLiteral("bind:") + saleId.value_or(QStringLiteral("none")));
  }
  void commitPurchasedLines(const std::optional<QString>&) override { calls.push_back(QStringLiteral("commitLines")); }
  QCoro::Task<StartedSale> startSale(PaymentType, QString, std::optional<QStringList>,
                                     std::vector<SalePlannedPayment> plans) override {
    // Recorded before the wait and before the failure, so started counts attempts: a held or
    // refused StartSale is in the list too.
    started.push_back(plans);
    if (hold) {
      // The coroutine waits on its own copy, because a test resets hold once it has completed it.
      // The copy and the original belong to the same wait: completing hold wakes this one.
      const Completer<bool> waiting = *hold;
      co_await waiting.task();
    }
    if (failure) std::rethrow_exception(failure);
    // A copy: co_return moves from an lvalue.
    StartedSale copy = *answer;
    co_return copy;
  }
  // Builds the JSON record the hub road sends, using the same kind of plans that startSale gets on
  // the REST road.
  Json startSaleRecord(std::optional<QString> customerId, std::optional<QStringList>,
                       std::vector<SalePlannedPayment> plans) override {
    Json record = Json::object();
    record["basketId"] = id.value_or(QString()).toStdString();
    // A missing customer is written as an explicit null rather than left out, so a test can tell
    // it from an empty text.
    record["customerId"] = customerId ? Json(customerId->toStdString()) : Json(nullptr);
    Json list = Json::array();
    for (const auto& p : plans) {
      Json one = {{"paymentType", wireValue(p.paymentType)}, {"amount", p.amount}};
      // The key exists only when cash was handed over; a plan without it carries no zero in its
      // place.
      if (p.cashReceivedAmount) one["cashReceivedAmount"] = *p.cashReceivedAmount;
      list.push_back(one);
    }
    record["plannedPayments"] = list;
    records.push_back(record);
    return record;
  }
  void handlePaymentSuccess(const QString& saleId) override { calls.push_back(QStringLiteral("success:") + saleId); }
  void handlePaymentFailure(const QString& saleId, const QString&) override { calls.push_back(QStringLiteral("failure:") + saleId); }
  void clearStalePaidBasketAfterAlreadyPaid(const QString& ref) override { calls.push_back(QStringLiteral("clearStale:") + ref); }
  void setStartSaleResponseFromEvent(const QString&) override {}
  QCoro::Task<void> reload() override {
    calls.push_back(QStringLiteral("reload"));
    co_return;
  }
  QCoro::Task<void> refreshAfterSale() override { co_return; }
  void setMobileScreenPageIndex(int) override {}
};

// Collects each message with its kind in one list. Tests read it by kind through texts(), which
// keeps the order within a kind.
struct FakeUi : PaymentFlowUi {
  std::vector<std::pair<QString, QString>> shown;  // kind, text
  int counter = 0;
  void showError(const QString& m) override { shown.emplace_back(QStringLiteral("error"), m); }
  void showWarning(const QString& m) override { shown.emplace_back(QStringLiteral("warning"), m); }
  void showSuccess(const QString& m) override { shown.emplace_back(QStringLiteral("success"), m); }
  void showWarningToast(const QString& m) override { shown.emplace_back(QStringLiteral("toast"), m); }
  void showSnackBar(const QString& m, int) override { shown.emplace_back(QStringLiteral("snack"), m); }
  int showLoading(const QString& t, const QString&) override {
    shown.emplace_back(QStringLiteral("loading"), t);
    // Each loading alert gets a new number starting at 1. The flow has to hand that number back to
    // dismissIfOwned to close its own alert.
    return ++counter;
  }
  void dismissIfOwned(int owned) override { shown.emplace_back(QStringLiteral("dismissIfOwned"), QString::number(owned)); }
  std::vector<QString> texts(const QString& kind) const {
    std::vector<QString> out;
    for (const auto& [k, t] : shown) {
      if (k == kind) out.push_back(t);
    }
    return out;
  }
};

// Stands for the launch of the partner payment app and keeps which sale was launched with which
// payment type.
struct FakePartner : PartnerPaymentLauncher {
  std::vector<std::pair<QString, PaymentType>> launched;
  QCoro::Task<void> launchPaymentApp(QString saleId, PaymentType type) override {
    launched.emplace_back(saleId, type);
    // Turns on the service's loading state as part of the launch, which is where the partner
    // road's loading and wake lock checks get their state from.
    PaymentHandlerService::showPaymentLoading();
    co_return;
  }
  QCoro::Task<void> launchPaymentAppWithoutContext(QString id) override {
    launched.emplace_back(id, PaymentType::creditCard);
    co_return;
  }
};

// Records the sale handed to the local terminal and returns at once. It leaves the loading state
// alone, so a test can see whether the service itself touched it.
struct FakeDevice : LocalDevicePaymentRunner {
  std::vector<Sale> sales;
  QCoro::Task<void> runSale(Sale sale) override {
    sales.push_back(sale);
    co_return;
  }
  QCoro::Task<void> runCollection(std::shared_ptr<const PaymentDeviceGateway>, QString, double) override { co_return; }
};

// Counts opened and closed payment actions and keeps the text reported for each failure, so a test
// can compare the report with what the cashier saw.
struct FakeReports : PaymentErrorReports {
  std::vector<QString> begun;
  int ended = 0;
  std::vector<QString> recorded;
  void beginAction(const QString& name, const Json&) override { begun.push_back(name); }
  void endAction() override { ++ended; }
  void restateLastOrRecord(const QString& shown, const QString&, qint64) override { recorded.push_back(shown); }
};

// Master till double. By default it is connected and completes the payment, and it keeps each
// request it was sent.
struct FakeMaster : MasterTillPayment {
  bool connected = true;
  MasterPaymentResult answer{MasterPaymentResult::Outcome::completed, std::nullopt, true};
  std::vector<MasterPaymentRequest> sent;
  bool isConnected() const override { return connected; }
  QCoro::Task<MasterPaymentResult> pay(MasterPaymentRequest request) override {
    sent.push_back(request);
    MasterPaymentResult copy = answer;
    co_return copy;
  }
};

struct CountingWakeLock : PaymentWakeLock {
  int acquired = 0;
  int released = 0;
  bool failAcquire = false;
  QCoro::Task<void> acquire() override {
    // Counted before the throw, so an attempt that fails is still visible to the test.
    ++acquired;
    if (failAcquire) throw std::runtime_error("no wake lock");
    co_return;
  }
  QCoro::Task<void> release() override {
    ++released;
    co_return;
  }
};

// Fixture holding a double for each neighbour of the payment service. handler() wires them
// together, and pay() runs one payment and turns an exception into its text.
class PaymentHandlerTest : public ::testing::Test {
 protected:
  // The loading state, the master payment flag and the wake lock are reached through static
  // functions and so outlive a service object. They are reset before and after each test to keep
  // one test from leaking into the next.
  void SetUp() override {
    PaymentHandlerService::resetForTesting();
    resetSaleOutcomeNotifiersForTesting();
    PaymentHandlerService::setWakeLock(wakeLock);
    // The starting point is a standalone POS till with the partner app: StartSale goes over REST.
    // Tests change single inputs from here.
    inputs.client = ClientType::POS;
    inputs.salesPoint = SalesPointType::standalone;
    inputs.integration = PosIntegrationType::tesvo;
  }
  void TearDown() override {
    PaymentHandlerService::resetForTesting();
    resetSaleOutcomeNotifiersForTesting();
  }

  // Builds a new service over the fixture. The callbacks read the members when they are called, so
  // later changes to offline, inputs or earlier take effect; ui, partner, device, reports and the
  // master are copied now, so masterTill must be set before this call.
  std::shared_ptr<PaymentHandlerService> handler() {
    PaymentHandlerDeps deps;
    deps.isOffline = [this] { return offline; };
    deps.invoiceInfoComplete = [this](std::function<bool()>) -> QCoro::Task<bool> { co_return invoiceOk; };
    deps.slaveOverLocalNetwork = [this] { return slaveDirect; };
    deps.channel = [this] { return inputs; };
    deps.basket = [this] { return basket; };
    deps.ui = ui;
    deps.salesHubInitialize = [this]() -> QCoro::Task<void> {
      ++hubInitialized;
      co_return;
    };
    deps.salesHubStartSale = [this](Json record) -> QCoro::Task<void> {
      // The failure comes before the record is kept, so hubSent holds only records that the hub
      // accepted.
      if (hubFailure) std::rethrow_exception(hubFailure);
      hubSent.push_back(record);
      co_return;
    };
    // The partner integration has no gateway and gets null; only pavo and kpay resolve to a
    // terminal.
    deps.gatewayFor = [this](PosIntegrationType type) -> std::shared_ptr<const PaymentDeviceGateway> {
      if (type == PosIntegrationType::pavo) return pavo;
      if (type == PosIntegrationType::kpay) return kpay;
      return nullptr;
    };
    deps.partnerApp = partner;
    deps.localDevice = device;
    deps.hasPendingDeviceRecord = [this] { return staleRecord.has_value(); };
    // Dereferences staleRecord, so it depends on the service asking hasPendingDeviceRecord first
    // and coming here only after a yes.
    deps.checkStaleDeviceRecord = [this]() -> QCoro::Task<StaleRecordCheck> { co_return *staleRecord; };
    deps.hasOpenEarlierPayment = [this](const std::optional<QString>& basketId) {
      // Keeps the basket id of each question; a missing id is stored as an empty text.
      checkedBaskets.push_back(basketId.value_or(QString()));
      return earlier.has_value();
    };
    deps.settleEarlierPayments = [this](std::optional<QString>) -> QCoro::Task<EarlierPaymentCheck> {
      // Counted before the possible throw, so a failing check still counts as one check.
      ++earlierChecks;
      if (earlierFails) throw std::runtime_error("back-end out of reach");
      // A copy: co_return moves from an lvalue.
      EarlierPaymentCheck copy = *earlier;
      co_return copy;
    };
    deps.askToEndEarlierPayment = [this](QString message) -> QCoro::Task<bool> {
      // Keeps the wording of the offer and answers with the scripted choice of the cashier.
      offers.push_back(message);
      co_return cashierEnds;
    };
    deps.endEarlierPayment = [this](QString saleId) -> QCoro::Task<EarlierPaymentCheck> {
      // Records which sale was ended and gives back the scripted outcome, which may also be still
      // open or paid.
      ended.push_back(saleId);
      co_return EarlierPaymentCheck{endedAs};
    };
    deps.clock = &clock;
    // masterTill, when set, takes the place of the fake, so a test can run against a real linked
    // till.
    deps.master = masterTill ? masterTill : std::shared_ptr<MasterTillPayment>(master);
    deps.reports = reports;
    return std::make_shared<PaymentHandlerService>(std::move(deps));
  }

  PaymentRequest request(PaymentType type, double total) {
    PaymentRequest r;
    r.paymentType = type;
    r.totalAmount = total;
    return r;
  }

  // Runs one payment; the failure's text when it failed.
  std::optional<QString> pay(PaymentRequest r, bool* result = nullptr) {
    // Each call builds its own service, so the one-payment-at-a-time state of an object does not
    // carry over between calls. Tests about overlapping presses have to share one service instead.
    auto service = handler();
    // The coroutine captures nothing and takes what it needs as parameters. Parameters live in the
    // coroutine frame, while captures would belong to the lambda object and could be gone after a
    // suspension.
    auto run = [](std::shared_ptr<PaymentHandlerService> s, PaymentRequest r, bool* out) -> QCoro::Task<std::optional<QString>> {
      try {
        const bool answer = co_await s->handlePayment({}, std::move(r));
        // Written only when the payment returned normally. After an exception the caller's preset
        // value stays, so callers check the returned text as well.
        if (out) *out = answer;
      } catch (const std::exception& e) {
        co_return QString::fromUtf8(e.what());
      }
      co_return std::nullopt;
    };
    return awaitTask(run(service, std::move(r), result), 5s);
  }

  bool offline = false;
  bool invoiceOk = true;
  bool slaveDirect = false;
  PaymentChannelInputs inputs;
  std::shared_ptr<FakeBasket> basket = std::make_shared<FakeBasket>();
  std::shared_ptr<FakeUi> ui = std::make_shared<FakeUi>();
  std::shared_ptr<FakePartner> partner = std::make_shared<FakePartner>();
  std::shared_ptr<FakeDevice> device = std::make_shared<FakeDevice>();
  std::shared_ptr<FakeReports> reports = std::make_shared<FakeReports>();
  std::shared_ptr<FakeMaster> master = std::make_shared<FakeMaster>();
  // The master till the flow pays on, when not the fake.
  std::shared_ptr<MasterTillPayment> masterTill;
  std::shared_ptr<CountingWakeLock> wakeLock = std::make_shared<CountingWakeLock>();
  std::shared_ptr<const PaymentDeviceGateway> pavo = std::make_shared<testing::FakePaymentGateway>();
  // Same fake class with the name and capabilities of the other terminal, so the two gateways can
  // be told apart.
  std::shared_ptr<const PaymentDeviceGateway> kpay = std::make_shared<testing::FakePaymentGateway>(
      QStringLiteral("kpay"), QStringLiteral("KPay"), testing::FakePaymentGateway::kpayLikeCapabilities());
  // No value means that no terminal record is pending. A value is both the sign that one exists
  // and the answer of its check.
  std::optional<StaleRecordCheck> staleRecord;
  // Has the same double role for an earlier payment of the basket: present means open, and the
  // content is what settling it returns.
  std::optional<EarlierPaymentCheck> earlier;
  bool earlierFails = false;
  int earlierChecks = 0;
  std::vector<QString> checkedBaskets;
  std::vector<QString> offers;
  bool cashierEnds = false;
  std::vector<QString> ended;
  EarlierPaymentCheck::Kind endedAs = EarlierPaymentCheck::Kind::settled;
  testing::ManualClock clock;
  std::exception_ptr hubFailure;
  std::vector<Json> hubSent;
  int hubInitialized = 0;
};

// Each guard must answer false without an exception, a StartSale or an opened report action. The
// offline guard shows an error of its own, while the invoice guard stays silent here.
TEST_F(PaymentHandlerTest, GuardsBeforeStartSaleStopWithoutSendingAnything) {
  bool result = true;
  offline = true;
  EXPECT_EQ(pay(request(PaymentType::cash, 50), &result), std::nullopt);
  EXPECT_FALSE(result);
  EXPECT_EQ(ui->texts(QStringLiteral("error")),
            std::vector<QString>{QStringLiteral("İnternet bağlantısı yok. Bağlantı gelince tekrar deneyin.")});

  offline = false;
  invoiceOk = false;
  ui->shown.clear();
  // Set back to true so that the false below can only come from this second payment.
  result = true;
  EXPECT_EQ(pay(request(PaymentType::cash, 50), &result), std::nullopt);
  EXPECT_FALSE(result);
  EXPECT_TRUE(ui->shown.empty()) << "the invoice guard showed its own dialog";
  EXPECT_TRUE(basket->started.empty());
  EXPECT_TRUE(reports->begun.empty()) << "the payment action starts only after the guards";
}

// A terminal record left by an earlier payment is settled first: a sale
// that turned out paid or a terminal still busy stops the payment with its
// warning; a sale booked not paid lets it go on, and the cashier is told that
// the earlier payment was not taken (never that it was).
TEST_F(PaymentHandlerTest, AStaleTerminalRecordStopsThePaymentOnlyWhenPaidOrBusy) {
  // The stale record belongs to a local terminal, so the till is switched to one.
  inputs.integration = PosIntegrationType::pavo;
  const QString notTaken =
      QStringLiteral("Önceki ödeme alınmadı; satış ödenmedi olarak kaydedildi. Yeni ödeme başlatılıyor.");
  // The expected warning decides the outcome: a row with one must stop the payment, a row without
  // one must reach StartSale. Code 90 calls for the receipt printing text and code 12 for the
  // general busy text, and the last flag separates paid from not paid.
  const struct {
    const char* name;
    StaleRecordCheck check;
    std::optional<QString> warning;  // none: the payment goes on
    std::optional<QString> toast;
  } cases[] = {
      {"paid", {std::nullopt, true, true}, QStringLiteral("Önceki ödeme tamamlanmış, sepet güncellendi."), std::nullopt},
      {"settled not paid", {std::nullopt, true, false}, std::nullopt, notTaken},
      {"receipt printing", {QStringLiteral("90"), false, false},
       QStringLiteral("PAVO'da yarım kalan bir fiş yazdırma işlemi var. Lütfen PAVO uygulamasında işlemi tamamlayın, "
                      "sonra tekrar deneyin."),
       std::nullopt},
      {"busy", {QStringLiteral("12"), false, false},
       QStringLiteral("PAVO’da devam eden bir işlem var. Önce PAVO ekranındaki işlemi tamamlayın veya iptal edip "
                      "Oklavo’ye dönün."),
       std::nullopt},
      {"settled idle", {}, std::nullopt, std::nullopt},
  };
  // The interface messages and the started list are emptied per row, so the counts below belong to
  // one payment.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ui->shown.clear();
    basket->started.clear();
    staleRecord = c.check;
    bool result = !c.warning;
    EXPECT_EQ(pay(request(PaymentType::creditCard, 80), &result), std::nullopt);
    EXPECT_EQ(result, !c.warning);
    EXPECT_EQ(ui->texts(QStringLiteral("warning")), c.warning ? std::vector<QString>{*c.warning} : std::vector<QString>{});
    EXPECT_EQ(ui->texts(QStringLiteral("toast")), c.toast ? std::vector<QString>{*c.toast} : std::vector<QString>{});
    EXPECT_EQ(basket->started.size(), c.warning ? 0u : 1u);
    // The waiting alert came and went before the warning.
    EXPECT_EQ(ui->texts(QStringLiteral("loading")), std::vector<QString>{QStringLiteral("Önceki ödeme kontrol ediliyor…")});
    // One alert was opened per payment, so exactly one must be closed, whether the payment then
    // stops or goes on.
    EXPECT_EQ(ui->texts(QStringLiteral("dismissIfOwned")).size(), 1u);
  }
}

// The earlier payment of the basket stays open at the partner: before its
// bound the cashier reads when it started and from when the wait may be
// ended; past it the cashier is offered to end the wait, and only a pressed
// "end" asks for the outcome once more; the payment never goes on in the
// same press.
TEST_F(PaymentHandlerTest, AnEarlierPaymentOpenPastItsBoundOffersAWayOut) {
  using Kind = EarlierPaymentCheck::Kind;
  // The earlier payment starts at 14:02 and may be ended from 14:12. The clock is first set to
  // 14:07, which is inside the wait.
  const QDateTime started = QDateTime(QDate(2026, 12, 19), QTime(14, 2), Qt::LocalTime);
  clock.setNow(started.addSecs(5 * 60));
  // Still open with a sale id, a start time, an amount and a bound. Each of these is found again
  // in the texts or in the call that ends the wait.
  EarlierPaymentCheck open{Kind::stillOpen};
  open.saleId = QStringLiteral("sale-3");
  open.startedAt = started;
  open.amount = 84.05;
  open.endableAt = started.addSecs(10 * 60);
  earlier = open;
  // Common first part of the warnings. The second line with the start time, the amount and the
  // possible end is added per case.
  const QString stillOpen = QStringLiteral(
      "Bu sepetin önceki ödemesi henüz sonuçlanmadı. Ödeme uygulamasındaki işlem bitince sepet kendiliğinden "
      "güncellenir; sonra tekrar deneyin.");

  // Before the bound: told, not offered.
  bool result = true;
  EXPECT_EQ(pay(request(PaymentType::creditCard, 80), &result), std::nullopt);
  EXPECT_FALSE(result);
  // The text is composed from the record: 84.05 is written as ₺84,05, and the start and the bound
  // appear as 14:02 and 14:12.
  EXPECT_EQ(ui->texts(QStringLiteral("warning")),
            std::vector<QString>{stillOpen + QStringLiteral("\nÖdemenin başladığı saat: 14:02 (₺84,05). Sonuç gelmezse "
                                                            "beklemeyi saat 14:12 itibarıyla sonlandırabilirsiniz.")});
  EXPECT_TRUE(offers.empty());
  EXPECT_EQ(checkedBaskets, std::vector<QString>{QStringLiteral("basket-1")}) << "the gate asks about the basket paid";

  // Past the bound: offered; the cashier keeps waiting, then ends the wait.
  clock.setNow(started.addSecs(10 * 60));
  // The clock now stands exactly at the bound, 14:12, and the offer is already expected, so the
  // bound itself counts as reached. The rows vary the cashier's choice and what ending the wait
  // brings back.
  const struct {
    const char* name;
    bool ends;
    Kind endedAs;
    std::optional<QString> warning;
  } cases[] = {
      {"keeps waiting", false, Kind::settled, std::nullopt},
      {"ended, not paid", true, Kind::settled,
       QStringLiteral("Önceki ödeme alınmadı. Bu sepetin saat 14:02 itibarıyla bekleyen ₺84,05 tutarındaki ödemesi "
                      "ödenmedi olarak kaydedildi; sepeti yeniden ödeyebilirsiniz. Ödeme uygulaması işlemi sonradan "
                      "tamamlarsa kasa bunu hemen gösterir.")},
      {"ended, it was paid", true, Kind::settledPaid, QStringLiteral("Önceki ödeme tamamlanmış, sepet güncellendi.")},
      {"ended, not recorded", true, Kind::stillOpen,
       QStringLiteral("Bu sepetin saat 14:02 itibarıyla bekleyen ₺84,05 tutarındaki ödemesinin sonucu şu an "
                      "kaydedilemedi; sunucuya ulaşılınca yeniden denenecek. Lütfen bu sepet için tekrar ödeme almayın.")},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ui->shown.clear();
    offers.clear();
    ended.clear();
    cashierEnds = c.ends;
    endedAs = c.endedAs;
    result = true;
    EXPECT_EQ(pay(request(PaymentType::creditCard, 80), &result), std::nullopt);
    EXPECT_FALSE(result);
    // Stops the test when there was no offer, because offers.front() is read next. The last shown
    // message is added to explain what came instead.
    ASSERT_EQ(offers.size(), 1u) << (ui->shown.empty() ? std::string() : ui->shown.back().second.toStdString());
    EXPECT_TRUE(offers.front().startsWith(QStringLiteral("Bu sepetin saat 14:02 itibarıyla bekleyen ₺84,05 tutarındaki "
                                                         "ödemesi ödeme uygulamasında hâlâ sonuçlanmadı.")))
        << offers.front().toStdString();
    // The sale is ended only after a yes, and it is the earlier sale's id that is passed, not the
    // basket's.
    EXPECT_EQ(ended, c.ends ? std::vector<QString>{QStringLiteral("sale-3")} : std::vector<QString>{});
    EXPECT_EQ(ui->texts(QStringLiteral("warning")), c.warning ? std::vector<QString>{*c.warning} : std::vector<QString>{});
  }
  // Checked once after the loop, since neither list was emptied in between. Even the rows that
  // settled the earlier payment need another press to pay.
  EXPECT_TRUE(basket->started.empty() && partner->launched.empty()) << "a payment went on in the press that ended the wait";

  // An open payment whose outcome is being committed cannot be ended.
  open.endableAt = QDateTime();
  // The clock is still at 14:12, so it is only the invalid endableAt that withholds the offer. The
  // warning then names the start and the amount but no time from which the wait may be ended.
  earlier = open;
  ui->shown.clear();
  offers.clear();
  EXPECT_EQ(pay(request(PaymentType::creditCard, 80)), std::nullopt);
  EXPECT_TRUE(offers.empty());
  EXPECT_EQ(ui->texts(QStringLiteral("warning")),
            std::vector<QString>{stillOpen + QStringLiteral("\nÖdemenin başladığı saat: 14:02 (₺84,05).")});
}

// Whatever road the new payment takes, an earlier payment of this till that
// is not settled is checked first (with the check alert), and the new one
// starts only once the earlier one ended unpaid.
TEST_F(PaymentHandlerTest, NoPaymentStartsWhileAnEarlierOneIsOpen) {
  using Kind = EarlierPaymentCheck::Kind;
  // This record carries no start time, amount or bound, so the plain text without a second line is
  // expected.
  const QString stillOpen = QStringLiteral(
      "Bu sepetin önceki ödemesi henüz sonuçlanmadı. Ödeme uygulamasındaki işlem bitince sepet kendiliğinden "
      "güncellenir; sonra tekrar deneyin.");
  // Rows cover the partner app, the terminal and the hub road of a compact sales point, then the
  // possible outcomes of the check. An empty found stands for a check that throws, which must
  // block the payment just like one still open.
  const struct {
    const char* name;
    PosIntegrationType integration;
    SalesPointType point;
    std::optional<Kind> found;  // none: the check itself fails
    std::optional<QString> warning;
  } cases[] = {
      {"partner app, still open", PosIntegrationType::tesvo, SalesPointType::standalone, Kind::stillOpen, stillOpen},
      {"terminal, still open", PosIntegrationType::pavo, SalesPointType::standalone, Kind::stillOpen, stillOpen},
      {"compact sales point, still open", PosIntegrationType::tesvo, SalesPointType::compact, Kind::stillOpen, stillOpen},
      {"check fails", PosIntegrationType::tesvo, SalesPointType::standalone, std::nullopt, stillOpen},
      {"earlier one paid", PosIntegrationType::tesvo, SalesPointType::standalone, Kind::settledPaid,
       QStringLiteral("Önceki ödeme tamamlanmış, sepet güncellendi.")},
      {"earlier one failed", PosIntegrationType::tesvo, SalesPointType::standalone, Kind::settled, std::nullopt},
      {"its payment taken after it was booked not paid", PosIntegrationType::tesvo, SalesPointType::standalone,
       Kind::latePaymentTaken,
       QStringLiteral("Bu sepetin ödenmedi olarak kaydedilen önceki ödemesi ödeme uygulamasında sonradan alındı. Tekrar "
                      "ödeme almadan önce bu ödemeyi iade edin ya da sepetin ödemesi olarak kaydedin.")},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ui->shown.clear();
    basket->started.clear();
    hubSent.clear();
    earlierChecks = 0;
    inputs.integration = c.integration;
    inputs.salesPoint = c.point;
    // A value is needed even for the failing check, because its presence is what makes the service
    // ask at all. The filler kind is never read there, as settleEarlierPayments throws first.
    earlier = EarlierPaymentCheck{c.found.value_or(Kind::stillOpen)};
    earlierFails = !c.found;
    bool result = !c.warning;
    EXPECT_EQ(pay(request(PaymentType::creditCard, 80), &result), std::nullopt);
    // One press leads to exactly one check, also when that check fails; there is no silent retry.
    EXPECT_EQ(earlierChecks, 1);
    EXPECT_EQ(ui->texts(QStringLiteral("loading")), std::vector<QString>{QStringLiteral("Önceki ödeme kontrol ediliyor…")});
    EXPECT_EQ(ui->texts(QStringLiteral("dismissIfOwned")).size(), 1u);
    if (c.warning) {
      EXPECT_FALSE(result);
      EXPECT_EQ(ui->texts(QStringLiteral("warning")), std::vector<QString>{*c.warning});
      // Both lists are looked at, because the compact row would start its sale through the hub and
      // the others over REST.
      EXPECT_TRUE(basket->started.empty() && hubSent.empty()) << "a second payment was started";
    } else {
      // The sum must be 1: StartSale went out once, on one of the two roads and not on both.
      EXPECT_TRUE(basket->started.size() + hubSent.size() == 1u) << "the payment goes on once the earlier one failed";
    }
  }
  // Without an open record nothing is checked.
  earlier.reset();
  // With no earlier payment present the settle call must be skipped, so an ordinary sale does not
  // wait for a check.
  earlierChecks = 0;
  basket->started.clear();
  inputs.integration = PosIntegrationType::tesvo;
  inputs.salesPoint = SalesPointType::standalone;
  EXPECT_EQ(pay(request(PaymentType::creditCard, 80)), std::nullopt);
  EXPECT_EQ(earlierChecks, 0);
  EXPECT_EQ(basket->started.size(), 1u);
}

// These errors arise after the payment action was opened, so unlike the early guards they are
// thrown to the caller, and the report action has to be closed as well.
TEST_F(PaymentHandlerTest, PartsAndCashAreCheckedBeforeStartSale) {
  // A split payment without parts.
  for (bool emptyList : {false, true}) {
    PaymentRequest r = request(PaymentType::partial, 120);
    // A missing list and an empty one are separate mistakes with separate texts. The detail
    // travels in the exception, while the report gets the generic message.
    if (emptyList) r.partialParts = std::vector<PartialPaymentPart>{};
    const auto failure = pay(r);
    ASSERT_TRUE(failure.has_value());
    EXPECT_TRUE(failure->contains(emptyList ? QStringLiteral("partialParts: boş liste") : QStringLiteral("partialParts: null")))
        << failure->toStdString();
  }
  EXPECT_EQ(reports->recorded, (std::vector<QString>{ErrorMessageConfig::genericMessage(), ErrorMessageConfig::genericMessage()}));
  EXPECT_EQ(reports->ended, 2) << "the payment action ends on every way out";
  EXPECT_TRUE(ui->texts(QStringLiteral("error")).empty()) << "a program error shows no alert";

  // 100 handed over for a cash share of 120.
  PaymentRequest shortCash = request(PaymentType::cash, 120);
  shortCash.cashAmount = 100;
  // 100 is less than the 120 due. The same sentence is thrown and shown as a toast, and no
  // StartSale goes out.
  EXPECT_EQ(pay(shortCash), QStringLiteral("Alınan nakit tutarı toplam tutardan düşük."));
  EXPECT_EQ(ui->texts(QStringLiteral("toast")), std::vector<QString>{QStringLiteral("Alınan nakit tutarı toplam tutardan düşük.")});
  EXPECT_TRUE(basket->started.empty());

  // No cash amount, or 0, passes; enough cash too.
  for (std::optional<double> cash : {std::optional<double>(), std::optional<double>(0.0), std::optional<double>(150.0)}) {
    PaymentRequest ok = request(PaymentType::cash, 120);
    ok.cashAmount = cash;
    EXPECT_EQ(pay(ok), std::nullopt);
  }
  ASSERT_EQ(basket->started.size(), 3u);
  // The first index is the payment, the second its part. An amount of 0 is treated like none and
  // leaves the field empty, while 150 for a total of 120 is passed on as handed over, not as the
  // change of 30.
  EXPECT_FALSE(basket->started[0][0].cashReceivedAmount);
  EXPECT_FALSE(basket->started[1][0].cashReceivedAmount);
  EXPECT_EQ(basket->started[2][0].cashReceivedAmount, 150.0);
}

// The handed-over cash can be assigned only when a single part is cash. With parts of 40 and 60
// both in cash, 100 belongs to neither alone, so both stay empty.
TEST_F(PaymentHandlerTest, PlannedPaymentsCarryTheCashOnlyForASingleCashPart) {
  const std::vector<PartialPaymentPart> twoCash = {{40, PaymentType::cash, {}}, {60, PaymentType::cash, {}}};
  for (const auto& plan : PaymentHandlerService::plannedPayments(twoCash, 100.0)) EXPECT_FALSE(plan.cashReceivedAmount);
  const std::vector<PartialPaymentPart> mixed = {{40, PaymentType::cash, {}}, {60, PaymentType::foodCard, {}}};
  // 50 handed over for the cash share of 40 goes to the first part only; the food card part gets
  // no cash.
  const auto plans = PaymentHandlerService::plannedPayments(mixed, 50.0);
  ASSERT_EQ(plans.size(), 2u);
  EXPECT_EQ(plans[0].cashReceivedAmount, 50.0);
  // The part named no card type, yet the plan carries one: this is the default filled in.
  EXPECT_EQ(plans[1].foodCard, FoodCardType::multinet);
  EXPECT_FALSE(plans[1].cashReceivedAmount);

  // More than one part gives the label for split payments, whatever the parts are. A single part
  // is labelled by its own type, as the table below checks.
  EXPECT_EQ(PaymentHandlerService::paymentLabel(mixed), QStringLiteral("Parçalı"));
  const struct {
    PaymentType type;
    const char* label;
  } labels[] = {{PaymentType::cash, "Nakit"},          {PaymentType::creditCard, "Kredi Kartı"},
                {PaymentType::foodCard, "Yemek Kartı"}, {PaymentType::currentAccount, "Açık Hesap"},
                {PaymentType::bankTransfer, "Havale/EFT"}, {PaymentType::linkPayment, "Link ile Ödeme"}};
  for (const auto& l : labels) {
    EXPECT_EQ(PaymentHandlerService::paymentLabel({{10, l.type, {}}}), QString::fromUtf8(l.label));
  }
}

// The same request is sent on both roads. Over REST the plan says credit card, while the hub
// record must still say bank transfer so that the receiving side can tell them apart.
TEST_F(PaymentHandlerTest, BankTransferStartsAsACardPaymentOverRestAndKeepsItsTypeOverTheHub) {
  EXPECT_EQ(pay(request(PaymentType::bankTransfer, 30)), std::nullopt);
  ASSERT_EQ(basket->started.size(), 1u);
  EXPECT_EQ(basket->started[0][0].paymentType, PaymentType::creditCard);

  // An external client is enough to move a standalone sale to the hub; the other inputs stay as
  // set up.
  inputs.client = ClientType::ExternalDevice;
  EXPECT_EQ(pay(request(PaymentType::bankTransfer, 30)), std::nullopt);
  ASSERT_EQ(hubSent.size(), 1u);
  EXPECT_EQ(hubSent[0]["plannedPayments"][0]["paymentType"], wireValue(PaymentType::bankTransfer));
}

// Walks through three payments on one fixture: the partner app, the terminal, and a payment for
// single lines. The recorders are not emptied in between, so the later checks also cover what the
// earlier payments left behind.
TEST_F(PaymentHandlerTest, TheRoadFollowsTheIntegrationAfterARestStartSale) {
  // tesvo: the partner payment app for the started sale.
  bool result = false;
  EXPECT_EQ(pay(request(PaymentType::creditCard, 80), &result), std::nullopt);
  EXPECT_TRUE(result);
  ASSERT_EQ(partner->launched.size(), 1u);
  EXPECT_EQ(partner->launched[0].first, QStringLiteral("sale-9"));
  EXPECT_TRUE(PaymentHandlerService::paymentLoadingActive());
  // Turning on the loading state takes the wake lock once; turning it off below gives it back.
  EXPECT_EQ(wakeLock->acquired, 1);
  EXPECT_EQ(ui->texts(QStringLiteral("snack")), std::vector<QString>{QStringLiteral("İşlem: sale-9 • Toplam: ₺80,00")});

  // pavo: the terminal, in standalone mode, with the parts and the answer.
  PaymentHandlerService::hidePaymentLoading();
  // The state has to be off before the terminal payment, or the later check that this road does
  // not set it would prove nothing.
  EXPECT_EQ(wakeLock->released, 1);
  inputs.integration = PosIntegrationType::pavo;
  EXPECT_EQ(pay(request(PaymentType::creditCard, 80)), std::nullopt);
  ASSERT_EQ(device->sales.size(), 1u);
  EXPECT_EQ(device->sales[0].saleId, QStringLiteral("sale-9"));
  EXPECT_EQ(device->sales[0].mode, LocalDevicePaymentRunner::Mode::standalone);
  // A request without parts reaches the terminal as one part holding the full total of 80.
  EXPECT_EQ(device->sales[0].parts, (std::vector<PartialPaymentPart>{{80, PaymentType::creditCard, {}}}));
  EXPECT_FALSE(PaymentHandlerService::paymentLoadingActive()) << "a terminal payment on this till sets no loading state";

  // Per-line payment: the lines are marked before and bound after StartSale.
  PaymentRequest lines = request(PaymentType::creditCard, 20);
  // Line ids turn the request into a payment for part of the basket. The exact comparison of calls
  // also shows that the two payments before it marked and bound nothing.
  lines.lineIds = QStringList{QStringLiteral("l1"), QStringLiteral("l2")};
  EXPECT_EQ(pay(lines), std::nullopt);
  EXPECT_EQ(basket->calls, (std::vector<QString>{QStringLiteral("mark:l1,l2"), QStringLiteral("bind:sale-9")}));
}

// The terminal needs the sale id to book its answer, so an empty id from StartSale must end the
// payment before the device is called.
TEST_F(PaymentHandlerTest, ATerminalRoadWithoutASaleIdFailsWithTheDeviceName) {
  inputs.integration = PosIntegrationType::pavo;
  basket->answer = StartedSale{QString(), std::nullopt, std::nullopt, std::nullopt};
  // The exception carries the bare text, while the alert puts "Hata: " in front of it.
  EXPECT_EQ(pay(request(PaymentType::creditCard, 80)), QStringLiteral("PAVO için StartSale işlem numarası alınamadı."));
  EXPECT_EQ(ui->texts(QStringLiteral("error")),
            std::vector<QString>{QStringLiteral("Hata: PAVO için StartSale işlem numarası alınamadı.")});
  EXPECT_TRUE(device->sales.empty());
}

// Each failure must give the cashier one text, report that same text and end the loading state. An
// already paid basket is handled apart: it is recognised by its error code, shown as a warning,
// and the basket is refreshed.
TEST_F(PaymentHandlerTest, FailuresOfAStartedPaymentShowTheirTexts) {
  // Already paid: the stale basket is cleared and reloaded.
  basket->failure = std::make_exception_ptr(
      StartSaleRefused(QStringLiteral("Sepet zaten ödenmiş."), QStringLiteral("Error.BasketAlreadyPaid")));
  EXPECT_EQ(pay(request(PaymentType::cash, 50)), QStringLiteral("Bu sepet zaten ödenmiş. Sepet yenilendi."));
  // The stale basket is cleared before the reload; the order is part of the check.
  EXPECT_EQ(basket->calls, (std::vector<QString>{QStringLiteral("clearStale:basket-1"), QStringLiteral("reload")}));
  EXPECT_EQ(ui->texts(QStringLiteral("warning")), std::vector<QString>{QStringLiteral("Bu sepet zaten ödenmiş. Sepet yenilendi.")});

  // client selects the road that fails: POS rows fail in the REST StartSale, external rows in the
  // hub send. Back-end and plain errors keep their own text behind a prefix, whereas timeouts,
  // permission and connection errors are replaced by a fixed text.
  const struct {
    std::exception_ptr failure;
    ClientType client;
    QString shown;
  } cases[] = {
      {std::make_exception_ptr(StartSaleRefused(QStringLiteral("Aktif olmayan sepetin ödemesi alınamaz."),
                                                QStringLiteral("Error.CannotPaymentIfNotActiveBasket"))),
       ClientType::POS, QStringLiteral("Hata: Aktif olmayan sepetin ödemesi alınamaz.")},
      {std::make_exception_ptr(PaymentTimeoutError(QStringLiteral("late"))), ClientType::POS,
       QStringLiteral("Ödeme başlatılamadı, sunucudan yanıt alınamadı. Lütfen internet bağlantınızı kontrol edip tekrar "
                      "deneyin.")},
      {std::make_exception_ptr(std::runtime_error("Exception: bağlantı koptu")), ClientType::POS,
       QStringLiteral("Hata: bağlantı koptu")},
      {std::make_exception_ptr(hub::HubError(QStringLiteral("SalesPersistentHub not connected, cannot send StartSale"))),
       ClientType::ExternalDevice, ErrorMessageConfig::genericMessage()},
      {std::make_exception_ptr(std::runtime_error("HubException: PermissionDenied")), ClientType::ExternalDevice,
       QStringLiteral("Bu işlem için yetkiniz bulunmuyor.")},
      {std::make_exception_ptr(std::runtime_error("WebSocket closed")), ClientType::ExternalDevice,
       QStringLiteral("POS cihazına ulaşılamıyor. POS cihazından çıkış yapıp tekrar giriniz.")},
      {std::make_exception_ptr(ApiGatewayTransportException(ApiGatewayErrorCode::UpstreamUnreachable)),
       ClientType::ExternalDevice,
       ErrorMessageConfig::getApiGatewayMessage(ApiGatewayErrorCode::UpstreamUnreachable, false)},
  };
  // started is not emptied inside the loop. The already paid attempt and the three POS rows make
  // four entries, so the total checked after the loop would grow if a hub failure fell back to
  // REST.
  for (const auto& c : cases) {
    ui->shown.clear();
    inputs.client = c.client;
    // Only one of the two failures is set per row, so a payment that took the wrong road would
    // succeed and be noticed.
    basket->failure = c.client == ClientType::POS ? c.failure : nullptr;
    hubFailure = c.client == ClientType::POS ? nullptr : c.failure;
    // Turned on by hand, so that the check below shows the exception turning it off and not merely
    // that it was never on.
    PaymentHandlerService::showPaymentLoading();
    const auto failure = pay(request(PaymentType::cash, 50));
    ASSERT_TRUE(failure.has_value()) << c.shown.toStdString();
    EXPECT_EQ(ui->texts(QStringLiteral("error")), std::vector<QString>{c.shown});
    EXPECT_FALSE(PaymentHandlerService::paymentLoadingActive()) << "an exception ends the loading state";
    EXPECT_EQ(reports->recorded.back(), c.shown);
  }
  // Nothing was retried over REST after the hub failed.
  EXPECT_EQ(basket->started.size(), 4u);
}

// On the hub road this till only sends the record. It starts neither the partner app nor its own
// terminal, and its loading state stays on while another till takes the payment.
TEST_F(PaymentHandlerTest, TheHubRoadSendsTheRecordAndWaitsForTheOtherTill) {
  inputs.client = ClientType::ExternalDevice;
  PaymentRequest r = request(PaymentType::cash, 45);
  // An empty text on purpose, not a missing value: the service has to turn it into null before it
  // builds the record.
  r.customerId = QString();
  r.cashAmount = 50;
  bool result = false;
  EXPECT_EQ(pay(r, &result), std::nullopt);
  EXPECT_TRUE(result);
  EXPECT_EQ(hubInitialized, 1);
  ASSERT_EQ(hubSent.size(), 1u);
  EXPECT_TRUE(hubSent[0]["customerId"].is_null()) << "an empty customer id goes as null";
  EXPECT_EQ(hubSent[0]["plannedPayments"][0]["cashReceivedAmount"], 50.0);
  EXPECT_TRUE(basket->started.empty());
  // The hub send returns no sale id, so the message shows a dash in its place.
  EXPECT_EQ(ui->texts(QStringLiteral("snack")), std::vector<QString>{QStringLiteral("İşlem: - • Toplam: ₺45,00")});
  EXPECT_TRUE(PaymentHandlerService::paymentLoadingActive());
  EXPECT_TRUE(partner->launched.empty() && device->sales.empty());

  // A discount awaiting its confirmation refuses the hub StartSale.
  basket->discountPending = true;
  ui->shown.clear();
  // The basket's guard throws before the record is sent, so the number of sent records stays at
  // one.
  EXPECT_TRUE(pay(r).has_value());
  EXPECT_EQ(ui->texts(QStringLiteral("error")), std::vector<QString>{QStringLiteral("İndirim uygulanıyor, lütfen bekleyin.")});
  EXPECT_EQ(hubSent.size(), 1u);
}

// Holds the first payment inside StartSale and presses pay again on the same service. The later
// presses must return false at once with a warning, and the first payment must still finish
// normally.
TEST_F(PaymentHandlerTest, ASecondTakePaymentWhileOneRunsStartsNothing) {
  basket->hold = Completer<bool>();
  auto service = handler();
  // Empty while the payment runs, which keeps "not finished" apart from an answer of false.
  std::optional<bool> first;
  // Started without being awaited, so the test goes on while the payment is suspended. The lambda
  // captures nothing, because its coroutine outlives the call; out points to a local that is
  // waited for below.
  auto run = [](std::shared_ptr<PaymentHandlerService> s, PaymentRequest r, std::optional<bool>* out) -> QCoro::Task<void> {
    *out = co_await s->handlePayment({}, std::move(r));
  };
  run(service, request(PaymentType::cash, 50), &first);
  // Waits until StartSale was really entered. Pressing earlier could meet a service that has not
  // begun the payment.
  ASSERT_TRUE(testing::waitUntil([&] { return basket->started.size() == 1; }, 2s));
  EXPECT_TRUE(service->paymentInFlight());

  // Each press that did nothing is told why.
  ui->shown.clear();
  for (const PaymentType type : {PaymentType::cash, PaymentType::creditCard}) {
    EXPECT_FALSE(awaitTask(service->handlePayment({}, request(type, 50)), 2s));
  }
  EXPECT_EQ(basket->started.size(), 1u) << "no second StartSale";
  EXPECT_EQ(ui->texts(QStringLiteral("warning")),
            std::vector<QString>(2, QStringLiteral("Bir ödeme zaten sürüyor. Sonucu ekranda görünene kadar bekleyin.")));

  basket->hold->complete(true);
  ASSERT_TRUE(testing::waitUntil([&] { return first.has_value(); }, 2s));
  EXPECT_TRUE(*first);
  EXPECT_FALSE(service->paymentInFlight());
  // Once it ended, the next payment runs.
  basket->hold.reset();
  // The flag must be cleared at the end, or the till could take no further payment. hold was reset
  // before this, otherwise the completed wait would be used again.
  EXPECT_TRUE(awaitTask(service->handlePayment({}, request(PaymentType::cash, 50)), 2s));
  EXPECT_EQ(basket->started.size(), 2u);
}

// The cashier leaves the screen while StartSale is under way. The sale exists at the back-end by
// then, so the answer is true, but no message is shown and the partner app is not opened.
TEST_F(PaymentHandlerTest, AnUnmountedScreenAfterStartSaleEndsQuietly) {
  auto service = handler();
  // Read through the callback each time the service asks, so flipping it during the wait is seen
  // once StartSale returns.
  bool mounted = true;
  basket->hold = Completer<bool>();
  std::optional<bool> result;
  auto run = [](std::shared_ptr<PaymentHandlerService> s, std::function<bool()> m, PaymentRequest r,
                std::optional<bool>* out) -> QCoro::Task<void> { *out = co_await s->handlePayment(m, std::move(r)); };
  run(service, [&] { return mounted; }, request(PaymentType::creditCard, 10), &result);
  ASSERT_TRUE(testing::waitUntil([&] { return basket->started.size() == 1; }, 2s));
  mounted = false;
  basket->hold->complete(true);
  ASSERT_TRUE(testing::waitUntil([&] { return result.has_value(); }, 2s));
  EXPECT_TRUE(*result);
  EXPECT_TRUE(ui->texts(QStringLiteral("snack")).empty());
  EXPECT_TRUE(partner->launched.empty());
}

// The wake lock only keeps the device awake, so its failure must reach neither the cashier nor the
// caller. The loading state and the launch have to be as with a working lock.
TEST_F(PaymentHandlerTest, AWakeLockFailureIsLoggedAndNeverStopsThePayment) {
  wakeLock->failAcquire = true;
  EXPECT_EQ(pay(request(PaymentType::creditCard, 80)), std::nullopt);
  EXPECT_EQ(wakeLock->acquired, 1);
  EXPECT_TRUE(PaymentHandlerService::paymentLoadingActive());
  EXPECT_EQ(partner->launched.size(), 1u);
}

// A linked till sends basket and parts to its master and starts no sale of its own. After a
// completed payment it publishes a success, shows it and reloads the basket.
TEST_F(PaymentHandlerTest, ALinkedTillHandsThePaymentToItsMaster) {
  slaveDirect = true;
  int published = 0;
  SaleConfirmedNotifier::value().addListener([&](const SaleConfirmedRecord& r) {
    // Counts only successes without a sale id, as this till ran no StartSale that could have given
    // it one.
    if (r && r->isSuccessPayment == true && !r->saleId) ++published;
  });
  PaymentRequest r = request(PaymentType::cash, 70);
  r.cashAmount = 100;
  r.changeAmount = 30;
  bool result = false;
  EXPECT_EQ(pay(r, &result), std::nullopt);
  EXPECT_TRUE(result);
  ASSERT_EQ(master->sent.size(), 1u);
  EXPECT_EQ(master->sent[0].basketId, QStringLiteral("basket-1"));
  EXPECT_EQ(master->sent[0].parts.size(), 1u);
  EXPECT_EQ(master->sent[0].parts[0].method, wireValue(PaymentType::cash));
  EXPECT_EQ(published, 1);
  EXPECT_EQ(ui->texts(QStringLiteral("success")), std::vector<QString>{QStringLiteral("Ödemeniz başarıyla tamamlandı.")});
  EXPECT_TRUE(basket->calls.back() == QStringLiteral("reload"));
  EXPECT_FALSE(PaymentHandlerService::masterPaymentInFlight());
  EXPECT_FALSE(PaymentHandlerService::paymentLoadingActive());
  EXPECT_TRUE(basket->started.empty()) << "no StartSale on the linked till";

  // The answer of handlePayment does not mean "paid": it is true for failed and badRequest, where
  // an error was shown, and false for busy and for a missing connection. A back-end code is turned
  // into its text when known, otherwise the general failure text is used.
  const struct {
    MasterPaymentResult answer;
    bool connected;
    bool result;
    QString kind;
    QString text;
  } cases[] = {
      {{MasterPaymentResult::Outcome::busy, std::nullopt, false}, true, false, QString(), QString()},
      {{MasterPaymentResult::Outcome::failed, std::nullopt, false}, true, true, QStringLiteral("error"),
       QStringLiteral("Ödeme Master cihazda başlatılamadı")},
      {{MasterPaymentResult::Outcome::badRequest, QStringLiteral("Sepet boş"), false}, true, true, QStringLiteral("error"),
       QStringLiteral("Sepet boş")},
      // A back-end code the master passed on reads as the code's text.
      {{MasterPaymentResult::Outcome::badRequest, QStringLiteral("Error.ItemsTotalNotEqualPaymentsTotal:"), false}, true,
       true, QStringLiteral("error"),
       QStringLiteral("Ürün toplamı ile ödeme toplamı eşleşmiyor. Lütfen ödeme tutarlarını sepet toplamına göre düzeltin.")},
      {{MasterPaymentResult::Outcome::failed, QStringLiteral("Error.SomethingNobodyKnows"), false}, true, true,
       QStringLiteral("error"), QStringLiteral("Ödeme Master cihazda başlatılamadı")},
      {{}, false, false, QStringLiteral("error"), QStringLiteral("Master cihaza bağlı değil")},
  };
  for (const auto& c : cases) {
    ui->shown.clear();
    master->answer = c.answer;
    master->connected = c.connected;
    // Preset to the opposite of what is expected, so a payment that never wrote its answer fails
    // the check.
    bool got = !c.result;
    EXPECT_EQ(pay(r, &got), std::nullopt);
    EXPECT_EQ(got, c.result) << c.text.toStdString();
    // The busy row names no message kind, so only its answer is checked.
    if (!c.kind.isEmpty()) {
      EXPECT_EQ(ui->texts(c.kind), std::vector<QString>{c.text});
    }
  }
  // No basket: nothing happens.
  basket->id.reset();
  // Connected again after the last row, so the missing basket id alone explains that nothing is
  // sent.
  master->connected = true;
  const std::size_t before = master->sent.size();
  bool got = true;
  EXPECT_EQ(pay(r, &got), std::nullopt);
  EXPECT_FALSE(got);
  EXPECT_EQ(master->sent.size(), before);
}

// Runs against a linked till world instead of the fake master. The till goes down while the master
// is still taking the payment, comes back and pays the same basket again; the master must treat
// both as one payment.
TEST_F(PaymentHandlerTest, ALinkedTillRestartedMidPaymentAsksItsMasterAgainAndNeverPaysTheBasketTwice) {
  testing::LinkedTillWorld w;
  w.startSlave();
  ASSERT_TRUE(w.slaveConnected());
  slaveDirect = true;
  // Set before handler() is called, since the master is fixed when the service is built.
  masterTill = w.gateway;
  // One service, as the program keeps one.
  auto service = handler();
  auto first = testing::launch(service->handlePayment({}, request(PaymentType::creditCard, 70)));
  ASSERT_TRUE(testing::waitUntil([&] { return w.paymentsStarted.size() == 1; }));
  // The flag is static, so it tells any part of this program that a payment is running on the
  // master, not just the holder of this service.
  EXPECT_TRUE(PaymentHandlerService::masterPaymentInFlight());
  // Meanwhile the till pays nothing else on the master, and its cashier's
  // presses of pay are told where the payment runs.
  for (const PaymentType type : {PaymentType::cash, PaymentType::creditCard}) {
    EXPECT_FALSE(awaitTask(service->handlePayment({}, request(type, 70)), 5s));
  }
  EXPECT_EQ(ui->texts(QStringLiteral("warning")),
            std::vector<QString>(2, QStringLiteral("Ödeme Master cihazda sürüyor. Master cihazı kontrol edin.")));
  // The two further presses were stopped on this till; the master still saw a single request.
  EXPECT_EQ(w.requestIds(LocalMessageType::paymentRequest).size(), 1u);

  // The till goes down while the master's cashier is at the terminal: the
  // flow ends with the link's text and holds nothing in memory.
  masterTill.reset();
  // Together with masterTill this drops the fixture's hold on the old gateway and the test's hold
  // on the service before the link is stopped.
  service.reset();
  w.stopSlave();
  ASSERT_TRUE(testing::waitUntil([&] { return first->has_value(); }));
  EXPECT_EQ(ui->texts(QStringLiteral("error")).back(), QStringLiteral("Master bağlantısı koptu"));
  // Had the flag stayed set after the lost link, each later press would be refused as still
  // running on the master.
  EXPECT_FALSE(PaymentHandlerService::masterPaymentInFlight());

  // The till starts again and the cashier pays the basket once more.
  PaymentHandlerService::resetForTesting();
  // Static state was cleared just before, as a new process would start without it, so whatever
  // links the second payment to the first cannot come from there.
  w.startSlave();
  ASSERT_TRUE(w.slaveConnected());
  masterTill = w.gateway;
  auto again = testing::launch(handler()->handlePayment({}, request(PaymentType::creditCard, 70)));
  ASSERT_TRUE(testing::waitUntil([&] { return w.requestIds(LocalMessageType::paymentRequest).size() == 2; }));
  const auto ids = w.requestIds(LocalMessageType::paymentRequest);
  // The request id must be the same both times. A new id would look like a new payment to the
  // master and could charge the basket again.
  EXPECT_EQ(ids[0], ids[1]) << "the earlier payment was not asked for again";
  w.completeSale(true);
  ASSERT_TRUE(testing::waitUntil([&] { return again->has_value(); }));
  // The first star reaches the shared result, the second the value inside its optional.
  EXPECT_TRUE(**again);
  EXPECT_EQ(ui->texts(QStringLiteral("success")).back(), QStringLiteral("Ödemeniz başarıyla tamamlandı."));
  // Two requests arrived, but the master started one payment, and its single completion answered
  // the repeated request.
  EXPECT_EQ(w.paymentsStarted.size(), 1u) << "the basket was paid twice";
  // The fixture outlives the local world, so it gives up its pointer to the world's gateway before
  // that world is destroyed.
  masterTill.reset();
}

}  // namespace
}  // namespace oklavo
