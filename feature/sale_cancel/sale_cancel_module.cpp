/*
 * Connects the process's one CancelSaleCubit to the hub, the REST back-end, the partner app, the
 * alerts and the stored refund requests, and runs cancels that a linked till asks for. Values that
 * may change while the process runs are passed as functions and looked up when called, while the
 * hub events, the client type and the cache service are taken once, when the cubit is built. For a
 * linked till, the cubit's published states are turned into a single yes or no: listen first,
 * start the cancel, then wait for a matching outcome.
 */
#include "feature/sale_cancel/sale_cancel_module.h"

#include "kit/navigation/app_navigator.h"
#include "kit/overlay/app_alert.h"
#include "core/cache/token_cache.h"
#include "core/config/app_environment.h"
#include "core/config/build_info.h"
#include "core/config/locator.h"
#include "core/partner_payment/tesvo_payment_launcher.h"
#include <QUrl>
#include "core/config/registered.h"
#include "core/hub/sales_persistent_hub_events.h"
#include "core/payment_flow/payment_channel_policy.h"
#include "core/service/payment_service.h"
#include "core/utils/completer.h"
#include "core/utils/unawaited.h"
#include "feature/basket/public/basket_correlation.h"
#include "feature/sale_cancel/public/cancel_sale_cubit.h"
#include "core/service/cache_service.h"
#include "feature/sale_cancel/service/refund_request_store.h"
#include "feature/sale_cancel/service/sale_cancel_rest_backend.h"
#include "feature/sale_cancel/service/sales_hub_cancel_channel.h"
#include "feature/sale_cancel/service/sales_hub_cancel_handlers.h"
#include "feature/sales/public/payment_gateway_lookup.h"

namespace oklavo::sale_cancel_module {

namespace {

constexpr qint64 kSuccessAlertDelayMs = 300;

// The refund link, opened by the partner payment app's launcher.
class PartnerLinkCancellation : public PartnerCancellationLauncher {
 public:
  QCoro::Task<void> launchCancellation(QString saleId, std::optional<QString> originalId) override {
    auto launcher = registered<TesvoPaymentLauncher>();
    co_await launcher->launchCancellationWithoutContext(saleId, originalId);
  }
  QString linkHost() const override { return QUrl(build_info::partnerAppBaseUrl()).host(); }
};

}  // namespace

void registerCancelSaleCubit(Locator& l, std::function<std::optional<QString>()> correlationId) {
  l.registerSingleton<CancelSaleCubit>([correlationId] {
    CancelSaleDependencies deps;
    deps.hub = std::make_shared<SalesHubCancelChannel>(registered<hub::SalesPersistentHubEvents>());
    deps.backend = std::make_shared<SaleCancelRestBackend>([] { return registered<PaymentService>(); });
    deps.partnerApp = std::make_shared<PartnerLinkCancellation>();
    // Fixed for the cubit's lifetime, unlike the integration type below, which is read again on
    // each call. Without a set environment the build's own client type is used.
    deps.clientType = AppEnvironment::isSet() ? AppEnvironment::current().clientType() : buildClientType();
    deps.integrationType = [] { return registered<TokenCache>()->posIntegrationTypeResolved(); };
    deps.gatewayFor = &paymentGatewayForIntegration;
    deps.commitOverRest = [] { return registered<PaymentChannelPolicy>()->shouldUseRestForCommitCancelSale(); };
    deps.correlationId = correlationId;
    deps.showWarning = [](const QString& message) { unawaited(AppNavigator::alerts().showWarning(message)); };
    // A little later: a detail page that waited closes first, and its
    // going does not take the alert with it.
    deps.showSuccess = [](const QString& message) {
      // The message is captured by value because the caller's reference may be gone when the timer
      // fires. No handle is kept here, hence the detach.
      systemTimers()
          .singleShot(kSuccessAlertDelayMs, [message] { unawaited(AppNavigator::alerts().showSuccess(message)); })
          .detach();
    };
    deps.requests = std::make_shared<RefundRequestStore>(registered<CacheService>());
    return std::make_shared<CancelSaleCubit>(std::move(deps));
  });
}

namespace {

// Used both for the hub's own pushes and for linked tills, so the two routes start a cancel under
// the same conditions. The cubit is looked up on demand and not held by these dependencies.
SalesHubCancelDeps salesHubCancelDeps() {
  SalesHubCancelDeps deps;
  deps.clientType = [] { return AppEnvironment::isSet() ? AppEnvironment::current().clientType() : buildClientType(); };
  deps.cubit = [] { return registered<CancelSaleCubit>(); };
  deps.integration = [] { return registered<TokenCache>()->posIntegrationTypeResolved(); };
  return deps;
}

constexpr qint64 kLinkedTillCancelWaitMs = 300'000;

}  // namespace

void installSalesHubCancelHandlers(hub::SalesPersistentHubEvents& events) {
  std::make_shared<SalesHubCancelHandlers>(salesHubCancelDeps())->install(events);
}

// The sale id is taken by value so that it outlives the caller's text while the coroutine is
// suspended. A `timers` passed in must live until the start of the cancel has been awaited and the
// wait is over.
QCoro::Task<bool> cancelSaleForLinkedTill(QString saleRefId, TimerSource* timers) {
  const std::shared_ptr<CancelSaleCubit> cubit = registered<CancelSaleCubit>();
  struct Watch {
    bool seenCommitting = false;
    Completer<bool> done;
  };
  // Shared between this coroutine, the two connections and the timer, so a late callback still
  // finds it alive.
  const auto watch = std::make_shared<Watch>();
  // Weak, because the cubit's own connection stores the lambda: a strong pointer there would make
  // the cubit keep itself alive until the disconnect.
  const std::weak_ptr<CancelSaleCubit> weak = cubit;
  // Connected before the cancel is started, so an outcome published during the start is not
  // missed.
  const QMetaObject::Connection states =
      QObject::connect(cubit.get(), &CubitCore::stateChanged, cubit.get(), [watch, weak, saleRefId] {
        const auto alive = weak.lock();
        if (!alive) return;
        const CancelSaleState& state = alive->state();
        if (const auto* committing = std::get_if<CancelSaleCommitting>(&state)) {
          if (committing->saleId == saleRefId) watch->seenCommitting = true;
        } else if (const auto* cancelled = std::get_if<CancelSaleCancelled>(&state)) {
          if (cancelled->saleId == saleRefId) watch->done.complete(true);
        } else if (std::holds_alternative<CancelSaleNotCancelled>(state) || std::holds_alternative<CancelSaleError>(state)) {
          // These two states carry no sale id. They count only once this sale was seen committing;
          // an error left by another sale's cancel before that is ignored. The cancelled state
          // names its sale and needs no such guard.
          if (watch->seenCommitting) watch->done.complete(false);
        }
      });
  // A closed cubit brings no outcome, so the wait ends with false instead of running to the time
  // limit.
  const QMetaObject::Connection closed = QObject::connect(cubit.get(), &CubitCore::closedChanged, cubit.get(),
                                                          [watch] { watch->done.complete(false); });
  // The connections hang on the long-lived cubit, not on this call, so they would pile up with
  // each request if they were not cut on the way out, also when the start throws.
  const auto disconnect = [&] {
    QObject::disconnect(states);
    QObject::disconnect(closed);
  };
  const auto handlers = std::make_shared<SalesHubCancelHandlers>(salesHubCancelDeps());
  PosCancelStart start = PosCancelStart::failed;
  try {
    start = co_await handlers->startPosCancel(saleRefId);
  } catch (...) {
    disconnect();
    throw;
  }
  bool result = false;
  // An outcome that arrived during the start wins over the start's own answer. A sale committed
  // earlier counts as cancelled without waiting for a state, and a start that neither began nor
  // found a commit stays false at once.
  if (watch->done.isCompleted()) {
    result = co_await watch->done.task();
  } else if (start == PosCancelStart::alreadyCommitted) {
    result = true;
  } else if (start == PosCancelStart::started) {
    // Held in a named variable so that the timer's handle lasts as long as the wait it bounds.
    TimerHandle bound = timersOr(timers).singleShot(kLinkedTillCancelWaitMs, [watch] { watch->done.complete(false); });
    result = co_await watch->done.task();
  }
  disconnect();
  co_return result;
}

}  // namespace oklavo::sale_cancel_module

namespace oklavo {

// The correlation id goes in as a function, so the cubit asks for the basket's current id each
// time and does not keep the one from startup.
std::vector<ServiceRegistration> SaleCancelModule::services() const {
  return {
      {{102, 0}, QStringLiteral("CancelSaleCubit"),
       [](Locator& l) { sale_cancel_module::registerCancelSaleCubit(l, &basket_module::currentCorrelationId); }},
  };
}

}  // namespace oklavo
