/*
 * Joins partner app payments to the rest of the till: it fills the function tables through which a
 * payment's outcome reaches the basket, the REST services and the hubs, registers the stores, the
 * launcher and the callback handler, and starts listening for links. Most table entries look their
 * service up when called, so they follow the registry as it is at that moment. Where a service may
 * be absent the lookup gives null and the entry falls back to a quiet default. The launcher, the
 * callbacks and the resume path share one process-wide loading state. Registration has to come
 * before startListener, which otherwise ends at once.
 */
#include "app/composition/partner_payment_wiring.h"

#include "app/composition/payment_flow_adapters.h"

#include "core/payment_flow/payment_device_recovery_coordinator.h"

#include <QDir>

#include "kit/navigation/app_navigator.h"
#include "kit/overlay/app_alert.h"
#include "kit/overlay/app_scaffold_messenger.h"
#include "core/config/app_environment.h"
#include "core/config/build_info.h"
#include "core/config/locator.h"
#include "core/config/registered.h"
#include "core/cache/payment_pairing_stores.h"
#include "core/hub/collection_persistent_hub_events.h"
#include "core/hub/hub_connectivity_coordinator.h"
#include "core/hub/hub_messages.h"
#include "core/hub/persistent_hub_service.h"
#include "core/payment_device/payment_device_pending_store.h"
#include "core/hub/sales_persistent_hub_events.h"
#include "core/http/http_client.h"
#include "core/partner_payment/partner_late_payment.h"
#include "core/partner_payment/partner_payment_callbacks.h"
#include "core/partner_payment/tesvo_payment_launcher.h"
#include "core/partner_payment/partner_payment_record.h"
#include "core/partner_payment/partner_payment_status.h"
#include "core/payment_flow/payment_channel_policy.h"
#include "core/payment_flow/payment_handler_service.h"
#include "core/payment_flow/sale_outcome_notifiers.h"
#include "core/pos_intent/pos_intent_logger.h"
#include "core/service/cache_service.h"
#include "core/service/payment_service.h"
#include "core/session_mode/session_mode_controller.h"
#include "core/utils/deep_link_source.h"
#include "core/utils/formatters.h"
#include "core/utils/project_logger.h"
#include "core/utils/unawaited.h"
#include "core/utils/url_launcher_helper.h"
#include "feature/basket/basket_module.h"
#include "feature/basket/cubit/basket_cubit.h"
#include "feature/sale_cancel/public/cancel_sale_cubit.h"
#include "feature/sales/cubit/sales_cubit.h"
#include "l10n/partner_payment_texts_tr.h"
#include "core/model/reply_body.h"

namespace oklavo::partner_payment_wiring {

namespace {

// Holds the defaults from first use until setPaymentLoading replaces them. It is returned by
// reference, and the users ask for it at each call, so a replacement also reaches function tables
// built earlier.
PaymentLoading& loadingSlot() {
  // The take-payment flow's loading state (wake lock, flag, overlay).
  static PaymentLoading loading{
      [] { PaymentHandlerService::showPaymentLoading(); },
      [] { PaymentHandlerService::hidePaymentLoading(); },
      [] { return PaymentHandlerService::paymentLoadingActive(); },
  };
  return loading;
}

// Gives null for an unregistered type, which lets a link or a resume be handled while, for
// example, no basket exists. Callers test the result before using it.
template <typename T>
std::shared_ptr<T> optionalService() {
  auto& registry = Locator::instance();
  return registry.isRegistered<T>() ? registry.get<T>() : nullptr;
}

// A payment the app took after its sale was booked not paid: the cashier's
// notice and the two ways to deal with it.
void addLatePaymentServices(PartnerCallbackServices& s) {
  namespace t = l10n::partner;
  s.latePayments = registered<PartnerLatePaymentStore>();
  s.askAboutLatePayment = [](LatePaymentNotice notice) -> QCoro::Task<LatePaymentChoice> {
    // With no host there is nobody to ask, so the answer is `later`, the one choice that neither
    // refunds nor books.
    if (!AppNavigator::alerts().hostAttached()) co_return LatePaymentChoice::later;
    ConfirmOptions options;
    options.title = t::latePaymentTitle();
    options.confirmText = t::latePaymentRefund();
    // The second button has two meanings: it books when the notice is bookable and postpones when
    // it is not. The reading of the answer below has to follow the same condition.
    options.cancelText = notice.bookable ? t::latePaymentBook() : t::latePaymentLater();
    options.barrierDismissible = false;
    // An amount of zero or less is passed on as an empty text, so the message never shows a
    // made-up 0.
    QString message =
        t::latePayment(notice.saleId, notice.amount > 0 ? formatLiraAmount(notice.amount) : QString(), notice.bookable);
    QCoro::Task<std::optional<bool>> asking = AppNavigator::alerts().showChoice(std::move(message), options);
    const std::optional<bool> answer = co_await std::move(asking);
    // True is the refund button. False means booking only for a bookable notice, because otherwise
    // that button said "later"; a dialog closed without an answer also ends as `later`.
    if (answer == std::optional<bool>(true)) co_return LatePaymentChoice::refund;
    if (answer == std::optional<bool>(false) && notice.bookable) co_return LatePaymentChoice::bookOnBasket;
    co_return LatePaymentChoice::later;
  };
  // The partner's refund link of the sale (the sale refunded is the sale itself).
  s.openRefundLink = [](QString saleId) -> QCoro::Task<void> {
    auto launcher = registered<TesvoPaymentLauncher>();
    co_await launcher->launchCancellationWithoutContext(saleId, saleId);
  };
  // Only on the REST road (a standalone sales point), for the basket on the
  // screen with that amount and no payment of it open.
  s.basketPayable = [](const QString& basketId, double amount) {
    auto basket = optionalService<BasketCubit>();
    auto policy = optionalService<PaymentChannelPolicy>();
    // A missing basket or policy counts as not payable, so booking is offered only when every
    // condition could really be checked.
    if (!basket || !policy || !policy->isStandalone()) return false;
    const auto& state = basket->state();
    if (state.basketId != std::optional<QString>(basketId) || state.items.values().empty()) return false;
    // Amounts are doubles, so they are compared to within half a kuruş: 100.004 against 100.00
    // passes, 100.01 against 100.00 is refused.
    if (qAbs(state.totalAmount() - amount) >= 0.005) return false;
    auto records = optionalService<PartnerPaymentRecordStore>();
    for (const PartnerPaymentRecord& record : records ? records->readAll() : std::vector<PartnerPaymentRecord>{}) {
      // A record without a basket id might belong to this basket, so it blocks as well. For basket
      // "B1", a record with "" or "B1" refuses the booking and one with "B2" does not.
      if (record.basketId.isEmpty() || record.basketId == basketId) return false;
    }
    return true;
  };
  s.startBookingSale = [](QString basketId, double amount) -> QCoro::Task<QString> {
    BasketCubitPaymentBasket basket;
    // startSale is given no basket id and works on the basket shown, which may have changed since
    // the cashier was asked. Comparing here keeps the late payment from being booked on another
    // basket.
    if (basket.basketId() != std::optional<QString>(basketId)) throw std::runtime_error("the basket is no longer shown");
    // The whole amount is planned as a single card payment.
    std::vector<SalePlannedPayment> planned{SalePlannedPayment{PaymentType::creditCard, amount, std::nullopt, std::nullopt}};
    const StartedSale started = co_await basket.startSale(PaymentType::creditCard, QString(), std::nullopt, std::move(planned));
    // A sale that started without an id comes back as an empty string, not as an error.
    co_return started.saleId.value_or(QString());
  };
  // Booked paid on the cashier's word (the partner app took the money for
  // the sale booked not paid); the back-end books a sale once.
  s.commitBookingSale = [](QString saleId) -> QCoro::Task<void> {
    auto payments = registered<PaymentService>();
    const std::optional<CommitSaleResult> answer = co_await payments->commitSaleForInvoice(true, saleId, {}, {}, true);
    // Any answer counts as committed. Without one the outcome is unknown, so the sale's status
    // decides: completed is success, and everything else throws so that the payment is not taken
    // as booked.
    if (answer) co_return;
    const SaleStatusSnapshot status = co_await payments->getSaleStatus(saleId);
    if (status.status != SaleBackendStatus::completed) throw std::runtime_error("the sale was not booked as paid");
  };
}

// Builds a new table at each call. The settings, the record store and the late payment store are
// resolved right here, so they must be registered by then; the other services are looked up when
// an entry runs.
PartnerCallbackServices callbackServices() {
  PartnerCallbackServices s;
  s.webHost = build_info::productWebHost();
  s.settings = registered<CacheService>();
  s.records = registered<PartnerPaymentRecordStore>();
  s.hidePaymentLoading = [] {
    if (paymentLoading().hide) paymentLoading().hide();
  };
  s.isStandalone = [] { return registered<PaymentChannelPolicy>()->isStandalone(); };
  s.hubsBypassed = [] {
    const auto modes = registered<SessionModeController>();
    // A linked till never reports its hubs as bypassed, whatever the mode controller says about
    // them.
    return !modes->isSlave() && modes->hubsBypassed();
  };
  s.saleStatus = [](QString saleId) -> QCoro::Task<SaleBackendStatus> {
    auto payments = registered<PaymentService>();
    const SaleStatusSnapshot snapshot = co_await payments->getSaleStatus(saleId);
    co_return snapshot.status;
  };
  s.partnerStatus = [](QString code) -> QCoro::Task<PartnerPaymentStatus> {
    auto service = registered<PartnerPaymentStatusService>();
    co_return co_await service->lookup(code);
  };
  s.commitSaleOverRest = [](bool isSuccess, QString saleId) -> QCoro::Task<void> {
    auto payments = registered<PaymentService>();
    co_await payments->commitSale(isSuccess, saleId);
  };
  s.confirmSaleOnHub = [](CommitSaleRequest request) -> QCoro::Task<void> {
    auto events = registered<hub::SalesPersistentHubEvents>();
    co_await events->confirmSale(std::move(request));
  };
  s.commitCollectionOverRest = [](CommitInvoiceCollectionRequest request) -> QCoro::Task<void> {
    auto client = registered<http::HttpClient>();
    http::HttpClient::Extra extra;
    extra.emplace(QStringLiteral("disableAuthRetry"), true);
    const std::optional<Json> body = request.toJson();
    const http::Response response =
        co_await client->post(QStringLiteral("/App/Party/CommitInvoiceCollection"), body, extra);
    if (response.statusCode.value_or(0) >= 400 || refusalOf(response)) {
      throw std::runtime_error("CommitInvoiceCollection refused: " + std::to_string(*response.statusCode));
    }
  };
  s.confirmCollectionOnHub = [](CommitInvoiceCollectionRequest request) -> QCoro::Task<void> {
    auto events = registered<hub::CollectionPersistentHubEvents>();
    co_await events->confirmCollection(std::move(request));
  };
  // The id comes from the basket's last start-sale response. No basket, no response and a response
  // without a result all give none, so callers need not tell these cases apart.
  s.stateSaleId = []() -> std::optional<QString> {
    auto basket = optionalService<BasketCubit>();
    if (!basket) return std::nullopt;
    const auto& response = basket->state().startSaleResponse;
    if (!response || !response->result) return std::nullopt;
    return response->result->id;
  };
  s.correlationId = &basket_module::currentCorrelationId;
  s.shownBasketId = []() -> std::optional<QString> {
    auto basket = optionalService<BasketCubit>();
    return basket ? basket->state().basketId : std::nullopt;
  };
  s.basketPaymentSucceeded = [](QString saleId) {
    // Without a basket there is no screen state to update, and the outcome is dropped here without
    // an error.
    if (auto basket = optionalService<BasketCubit>()) basket->handlePaymentSuccess(saleId);
  };
  s.basketPaymentFailed = [](QString saleId, QString reason) {
    if (auto basket = optionalService<BasketCubit>()) basket->handlePaymentFailure(saleId, reason);
  };
  s.reloadActiveBasket = []() -> QCoro::Task<void> {
    auto basket = optionalService<BasketCubit>();
    if (basket) co_await basket->getActiveBasket();
  };
  s.reloadProducts = []() -> QCoro::Task<void> {
    auto sales = optionalService<SalesCubit>();
    if (sales) co_await sales->loadProductsByCategory();
  };
  s.pendingCancelSaleId = []() -> QCoro::Task<std::optional<QString>> {
    auto cancel = optionalService<CancelSaleCubit>();
    // Both a missing cubit and a cubit with nothing pending end as none.
    co_return cancel ? cancel->getPendingCancelSaleIdSafe() : std::nullopt;
  };
  s.handleCancelCallback = [](bool isSuccess, QString reason, QString saleId) -> QCoro::Task<void> {
    auto cancel = optionalService<CancelSaleCubit>();
    if (cancel) co_await cancel->handleTesvoCancelCallback(isSuccess, reason, saleId);
  };
  s.notifySaleConfirmed = [](PartnerSaleOutcome outcome) {
    SaleConfirmedNotifier::notifySaleConfirmed(
        outcome.isCompletedSale, SaleConfirmedFields{.isSuccessPayment = outcome.isSuccessPayment, .saleId = outcome.saleId});
  };
  s.runOnSaleSuccess = []() -> QCoro::Task<void> {
    // The notifier is an ordinary call; the coroutine around it only gives the entry the task type
    // the table wants, and it is finished when it returns.
    SaleConfirmedNotifier::runOnSaleSuccess();
    co_return;
  };
  s.successToast = [](const QString& message) { AppNavigator::toasts().showSuccessSnackBar(message); };
  s.warningToast = [](const QString& message) { AppNavigator::toasts().showWarningSnackBar(message); };
  addLatePaymentServices(s);
  return s;
}

}  // namespace

// Builds the table used when the app comes back to the foreground: the has... entries tell whether
// a stored payment is waiting, and the recover... entries settle it. Nothing is looked up while
// the table is built, so one table stays usable across a registry reset.
PaymentResumeServices resumeServices() {
  PaymentResumeServices s;
  s.initSettings = []() -> QCoro::Task<void> {
    auto cache = registered<CacheService>();
    co_await cache->init();
  };
  s.hasDeviceRecord = [] {
    auto settings = optionalService<CacheService>();
    // Every result but absent counts as a record, so one that is there but did not read normally
    // still reaches the recovery instead of being passed over.
    return settings &&
           PaymentDevicePendingStore(settings).read().kind != PendingRecordReadResult::Kind::absent;
  };
  // The stored terminal record goes through the terminal recovery.
  s.recoverDevicePayment = []() -> QCoro::Task<void> {
    auto coordinator = registered<PaymentDeviceRecoveryCoordinator>();
    co_await coordinator->recoverAndRefreshFinalizedSale();
  };
  s.hasPartnerRecord = [] {
    auto records = optionalService<PartnerPaymentRecordStore>();
    return records && records->read().has_value();
  };
  s.recoverPartnerPayment = []() -> QCoro::Task<void> {
    auto callbacks = registered<PartnerPaymentCallbacks>();
    co_await callbacks->recoverPending();
  };
  // An empty `active` function counts as no payment waiting.
  s.paymentWaiting = [] { return paymentLoading().active && paymentLoading().active(); };
  // Asked when used: the registry may be reset between resumes.
  s.stateSaleId = [] { return callbackServices().stateSaleId(); };
  s.refreshBasketIsEmpty = []() -> QCoro::Task<bool> {
    auto basket = optionalService<BasketCubit>();
    // With no basket to reload, the answer is false: emptiness is claimed only after a reload has
    // shown it.
    if (!basket) co_return false;
    // The id is copied, not referenced, because loading the basket can replace the state it came
    // from while the load is still using it.
    if (const auto id = basket->state().basketId; id && !id->isEmpty()) {
      co_await basket->loadBasketById(*id);
    } else {
      co_await basket->getActiveBasket();
    }
    // The state is read again after the load; a reference taken before the await could show the
    // old items.
    co_return basket->state().items.values().empty();
  };
  // The temporary table may be gone while the returned task still waits. That works because the
  // saleStatus and partnerStatus entries capture nothing and their coroutines own their
  // parameters; a capture added to either would dangle here.
  s.saleStatus = [](QString saleId) { return callbackServices().saleStatus(saleId); };
  s.partnerStatus = [](QString code) { return callbackServices().partnerStatus(code); };
  s.confirmOverHub = [] { return registered<PaymentChannelPolicy>()->shouldUseSignalRForConfirmSaleOnTesvoReturn(); };
  s.correlationId = &basket_module::currentCorrelationId;
  s.confirmSale = [](CommitSaleRequest request) -> QCoro::Task<void> {
    auto events = registered<hub::SalesPersistentHubEvents>();
    co_await events->confirmSale(std::move(request), true);
  };
  s.reconnectSalesHub = []() -> QCoro::Task<void> {
    auto hub = registered<hub::SalesPersistentHubService>();
    // The disconnect is awaited first, so that the loop below waits for the new connection and
    // does not take the old one for it.
    co_await hub->disconnect();
    // The connect is not awaited, which leaves the waiting time to the loop; a connect that hangs
    // cannot hold up the resume beyond that limit.
    unawaited(hub->connect());
    // Looks every 100 ms. The connection is tested before the limit, so after the hundredth sleep
    // (waited = 10000) a hub that has just connected still succeeds, and otherwise the throw
    // follows. Only the sleeps are counted, so the real time can be somewhat longer. Giving up
    // does not cancel the connect already started.
    for (int waited = 0; !hub->isConnected(); waited += 100) {
      if (waited >= 10000) throw std::runtime_error("TimeoutException: sales hub did not connect within 10 s");
      co_await sleepFor(defaultTimers(), 100);
    }
  };
  s.hidePaymentLoading = [] {
    if (paymentLoading().hide) paymentLoading().hide();
  };
  s.notifySaleConfirmed = [](PartnerSaleOutcome outcome) { callbackServices().notifySaleConfirmed(outcome); };
  s.runOnSaleSuccess = [] { SaleConfirmedNotifier::runOnSaleSuccess(); };
  s.successToast = [](const QString& message) { AppNavigator::toasts().showSuccessSnackBar(message); };
  s.hubsResumed = [] {
    if (auto coordinator = optionalService<hub::HubConnectivityCoordinator>()) coordinator->onAppResumed();
  };
  s.describeHubs = []() -> QString {
    auto sales = optionalService<hub::SalesPersistentHubService>();
    auto basket = optionalService<hub::BasketPersistentHubService>();
    auto collection = optionalService<hub::CollectionPersistentHubService>();
    // One missing hub service replaces the whole description, as the text below needs all three.
    if (!sales || !basket || !collection) return QStringLiteral("hubs=unregistered");
    return QStringLiteral("sales=%1(%2) basket=%3 collection=%4")
        .arg(hub::persistentHubConnectionStateName(sales->connectionState()),
             sales->connectionId().value_or(QStringLiteral("null")),
             hub::persistentHubConnectionStateName(basket->connectionState()),
             hub::persistentHubConnectionStateName(collection->connectionState()));
  };
  return s;
}

// Replaces all three functions together. Any of them may be left empty, since the users test each
// one before calling it.
void setPaymentLoading(PaymentLoading loading) { loadingSlot() = std::move(loading); }
const PaymentLoading& paymentLoading() { return loadingSlot(); }

// The record store is registered as a singleton because the launcher and the callbacks must work
// on the same one: a payment opened through the launcher is later looked for there when its link
// arrives or after a restart.
void registerServices(Locator& l) {
  l.registerSingleton<PartnerPaymentRecordStore>(
      [] { return std::make_shared<PartnerPaymentRecordStore>(registered<CacheService>()); });
  l.registerSingleton<PartnerLatePaymentStore>(
      [] { return std::make_shared<PartnerLatePaymentStore>(registered<CacheService>()); });
  l.registerFactory<PartnerPaymentStatusService>(
      [] { return std::make_shared<PartnerPaymentStatusService>(registered<http::HttpClient>()); });
  l.registerSingleton<TesvoPaymentLauncher>([] {
    TesvoPaymentLauncherHooks hooks;
    hooks.clientType = [] { return AppEnvironment::current().clientType(); };
    hooks.correlationId = &basket_module::currentCorrelationId;
    hooks.showPaymentLoading = [] {
      if (paymentLoading().show) paymentLoading().show();
    };
    // The alert is not awaited, so the launcher goes on without waiting for the cashier to close
    // it.
    hooks.showErrorAlert = [](const QString& message) { unawaited(AppNavigator::alerts().showError(message)); };
    hooks.openUrl = [](QString link) -> QCoro::Task<bool> {
      co_return UrlLauncherHelper::instance().openUrl(link, nullptr, QString());
    };
    hooks.isPendingCollection = [](const QString& id) {
      // Only an id equal to the stored pending collection counts; without settings nothing does,
      // and the payment is not treated as a collection.
      auto settings = optionalService<CacheService>();
      return settings && CurrentCollectionPaymentStore(settings).pendingCollectionId() == std::optional<QString>(id);
    };
    hooks.payingBasket = []() -> std::optional<std::pair<QString, double>> {
      auto basket = optionalService<BasketCubit>();
      if (!basket) return std::nullopt;
      const auto& id = basket->state().basketId;
      // A basket without a usable id gives none, so no amount is reported that could not be tied
      // to a basket. The total is the one at the moment of the call.
      if (!id || id->isEmpty()) return std::nullopt;
      return std::pair{*id, basket->state().totalAmount()};
    };
    hooks.logIntentEvent = [](PosIntentEvent event) {
      if (auto logger = optionalService<PosIntentLogger>()) logger->log(std::move(event));
    };
    return std::make_shared<TesvoPaymentLauncher>(build_info::partnerAppBaseUrl(),
                                                    registered<PartnerPaymentRecordStore>(), std::move(hooks));
  });
  // What the take-payment flow opens the partner app through.
  l.registerSingleton<PartnerPaymentLauncher>([]() -> std::shared_ptr<PartnerPaymentLauncher> {
    // Gives the same object under its interface type, so both lookups share one launcher and its
    // hooks.
    return registered<TesvoPaymentLauncher>();
  });
  // The handler keeps the table it is built with, including the settings and the stores resolved
  // at that moment. After a registry reset a new handler is needed to reach the new stores.
  l.registerSingleton<PartnerPaymentCallbacks>([] { return std::make_shared<PartnerPaymentCallbacks>(callbackServices()); });
}

QString partnerAppStandIn() {
  QString program = qEnvironmentVariable("OKLAVO_PARTNER_APP_PROGRAM");
  if (program.isEmpty()) program = build_info::testPartnerAppProgram();
  if (program.isEmpty()) return {};
  // A relative path would depend on the directory the app was started from. Such a value is logged
  // and dropped without trying the build's option: "tools/partner" in the environment gives an
  // empty result even if the build names a full path.
  if (!QDir::isAbsolutePath(program)) {
    ProjectLogger::error(lcPartnerPayment(), QStringLiteral("⚠️ Partner uygulama yerine geçen program tam yol değil, kullanılmadı"));
    return {};
  }
  return program;
}

QCoro::Task<void> startListener() {
  auto& registry = Locator::instance();
  if (!registry.isRegistered<PartnerPaymentCallbacks>()) co_return;
  auto cache = registered<CacheService>();
  // The payment records are stored through the cache, so it is initialised before any link or
  // recovery reads them.
  co_await cache->init();
  // Tests and scripts/run point the partner link at the stand-in program,
  // through the environment of the run or a test build's option; never
  // through the settings file, which names no program to run.
  if (const QString program = partnerAppStandIn(); !program.isEmpty()) {
    UrlLauncherHelper::instance().setProgramFor(build_info::partnerAppBaseUrl(), program);
  }
  // Once per process: every later link goes to the registry's handler of
  // the moment (a registry reset builds a new one), kept alive while it works.
  static bool following = false;
  if (!following) {
    following = true;
    // The connection is made before the start-up links are handled, so a link that arrives during
    // that work is not missed. The source is its own context object, so the connection lasts as
    // long as the source does.
    QObject::connect(&DeepLinkSource::instance(), &DeepLinkSource::linkReceived, &DeepLinkSource::instance(),
                     [](const QString& link) {
                       auto& r = Locator::instance();
                       // A link that arrives while the registry has no handler, as between a reset
                       // and the next registration, is ignored.
                       if (!r.isRegistered<PartnerPaymentCallbacks>()) return;
                       // Handler and link are passed as parameters because these are kept in the
                       // coroutine frame; captures would vanish with the temporary closure at the
                       // end of this statement.
                       unawaited([](std::shared_ptr<PartnerPaymentCallbacks> handler, QString url) -> QCoro::Task<void> {
                         co_await handler->handleUri(url, QStringLiteral("stream"));
                       }(r.get<PartnerPaymentCallbacks>(), link));
                     });
  }
  auto callbacks = registered<PartnerPaymentCallbacks>();
  // The links the app was started with go first, since they can carry the result of the very
  // payment that is pending. Recovery then looks only at what is still open after them. An
  // exception from the first step leaves this coroutine before the recovery runs.
  co_await callbacks->handleStartupLinks(DeepLinkSource::instance());
  co_await callbacks->recoverPending();
}

}  // namespace oklavo::partner_payment_wiring
