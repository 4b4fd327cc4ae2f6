#pragma once
// The neighbours of the sale cancel for its tests: a sales hub, the
// back-end's sale calls, the partner app's link and a terminal gateway that
// keeps the cancel requests it was given, all recording what they were asked.

#include <nlohmann/json.hpp>
#include <stdexcept>
#include <vector>

#include "core/utils/completer.h"
#include "feature/sale_cancel/public/cancel_sale_cubit.h"
#include "tests/support/fake_payment_gateway.h"
#include "tests/support/manual_clock.h"

namespace oklavo::testing {

struct FakeSaleCancelHub : SaleCancelHub {
  struct Commit {
    QString saleId;
    std::optional<QString> correlationId;
    bool isSuccess;
    std::optional<QString> originalId;
    bool operator==(const Commit&) const = default;
  };
  struct Cancel {
    QString saleRef;
    std::optional<double> amount;
    std::optional<QString> correlationId;
  };

  bool connected = true;
  bool relays = false;
  // A send fails with this text.
  std::optional<QString> cancelFailure;
  std::optional<QString> commitFailure;
  std::vector<Commit> commits;
  std::vector<Cancel> cancels;
  std::vector<ReconnectTask> reconnectQueue;
  int initializeCalls = 0;

  bool isConnected() const override { return connected; }
  QCoro::Task<void> cancelSale(QString saleRef, std::optional<double> amount, std::optional<QString> correlationId) override {
    if (cancelFailure) throw std::runtime_error(cancelFailure->toStdString());
    cancels.push_back({saleRef, amount, correlationId});
    co_return;
  }
  QCoro::Task<void> commitCancelSale(QString saleId, std::optional<QString> correlationId, bool isSuccess,
                                     std::optional<QString> originalId) override {
    if (commitFailure) throw std::runtime_error(commitFailure->toStdString());
    commits.push_back({saleId, correlationId, isSuccess, originalId});
    co_return;
  }
  QCoro::Task<bool> commitCancelSaleViaRelay(QString, std::optional<QString>, bool, std::optional<QString>) override {
    co_return relays;
  }
  QCoro::Task<void> initialize() override {
    ++initializeCalls;
    co_return;
  }
  void scheduleOnReconnect(ReconnectTask task) override { reconnectQueue.push_back(std::move(task)); }
};

struct FakeSaleCancelBackend : SaleCancelBackend {
  QStringList commits;
  QStringList detailLookups;
  std::optional<QString> commitFailure;
  std::optional<Json> detail;

  QCoro::Task<void> commitCancelSale(QString saleId) override {
    if (commitFailure) throw std::runtime_error(commitFailure->toStdString());
    commits << saleId;
    co_return;
  }
  QCoro::Task<std::optional<Json>> fetchSaleDetail(QString saleId) override {
    detailLookups << saleId;
    // A copy: QCoro moves from a non-const lvalue given to co_return.
    co_return std::optional<Json>(detail);
  }
};

struct FakePartnerApp : PartnerCancellationLauncher {
  std::optional<QString> failure;
  std::vector<std::pair<QString, std::optional<QString>>> launches;

  QCoro::Task<void> launchCancellation(QString saleId, std::optional<QString> originalId) override {
    if (failure) throw std::runtime_error(failure->toStdString());
    launches.emplace_back(saleId, originalId);
    co_return;
  }
  QString linkHost() const override { return QStringLiteral("iade.partner.example"); }
};

// A terminal that keeps every cancel request.
class RecordingGateway : public FakePaymentGateway {
 public:
  using FakePaymentGateway::FakePaymentGateway;
  mutable std::vector<PaymentDeviceCancelRequest> requests;
  QCoro::Task<PaymentDeviceResult> cancelSale(PaymentDeviceCancelRequest request) const override {
    requests.push_back(request);
    return FakePaymentGateway::cancelSale(std::move(request));
  }
};

// A terminal whose answer waits until the test gives it.
class HeldGateway : public FakePaymentGateway {
 public:
  using FakePaymentGateway::FakePaymentGateway;
  std::shared_ptr<Completer<PaymentDeviceResult>> answer = std::make_shared<Completer<PaymentDeviceResult>>();
  QCoro::Task<PaymentDeviceResult> cancelSale(PaymentDeviceCancelRequest) const override {
    auto held = answer;
    co_return co_await held->task();
  }
};

// A cubit over the fakes, for a till of the given client type and
// integration, with every state it published.
struct CancelWorld {
  ManualClock clock;
  std::shared_ptr<FakeSaleCancelHub> hub = std::make_shared<FakeSaleCancelHub>();
  std::shared_ptr<FakeSaleCancelBackend> backend = std::make_shared<FakeSaleCancelBackend>();
  std::shared_ptr<FakePartnerApp> partner = std::make_shared<FakePartnerApp>();
  std::shared_ptr<RecordingGateway> pavo = std::make_shared<RecordingGateway>();
  // Stands in for `pavo` when set.
  std::shared_ptr<FakePaymentGateway> pavoOverride;
  std::shared_ptr<RecordingGateway> kpay = std::make_shared<RecordingGateway>(
      QStringLiteral("kpay"), QStringLiteral("KPay"), FakePaymentGateway::kpayLikeCapabilities());
  // Stands in for `kpay` when set.
  std::shared_ptr<FakePaymentGateway> kpayOverride;
  PosIntegrationType integration = PosIntegrationType::tesvo;
  bool commitOverRest = false;
  bool gatewaysInstalled = true;
  QStringList warnings;
  QStringList successes;
  std::unique_ptr<CancelSaleCubit> cubit;
  std::vector<CancelSaleState> states;

  // `requests`: the refund requests the till kept (a till started again
  // on the same settings); the cubit's own in memory when none.
  CancelWorld(ClientType clientType, PosIntegrationType type, std::shared_ptr<RefundRequestStore> requests = nullptr)
      : integration(type) {
    CancelSaleDependencies deps;
    deps.hub = hub;
    deps.backend = backend;
    deps.partnerApp = partner;
    deps.clientType = clientType;
    deps.integrationType = [this] { return integration; };
    deps.gatewayFor = [this](PosIntegrationType t) -> std::shared_ptr<const PaymentDeviceGateway> {
      if (!gatewaysInstalled) return nullptr;
      if (t == PosIntegrationType::pavo) return pavoOverride ? pavoOverride : pavo;
      if (t == PosIntegrationType::kpay) return kpayOverride ? kpayOverride : kpay;
      return nullptr;
    };
    deps.commitOverRest = [this] { return commitOverRest; };
    deps.correlationId = [] { return std::optional<QString>(QStringLiteral("corr-1")); };
    deps.showWarning = [this](const QString& m) { warnings << m; };
    deps.showSuccess = [this](const QString& m) { successes << m; };
    deps.requests = std::move(requests);
    deps.timers = &clock;
    cubit = std::make_unique<CancelSaleCubit>(std::move(deps));
    QObject::connect(cubit.get(), &CubitCore::stateChanged, [this] { states.push_back(cubit->state()); });
  }

  QStringList stateTexts() const {
    QStringList out;
    for (const auto& s : states) out << cancelSaleStateText(s);
    return out;
  }
};

// A sale detail with the given payments.
inline Json saleDetail(const char* paymentsJson) {
  return Json::parse(std::string(R"({"id": "42", "payments": )") + paymentsJson + "}");
}

}  // namespace oklavo::testing
