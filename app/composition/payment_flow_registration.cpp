#include "app/composition/payment_flow_registration.h"
#include "app/composition/error_report_wiring.h"

#include "app/composition/payment_flow_adapters.h"
#include "app/composition/receipt_printing_registration.h"
#include "kit/widgets/loading_overlay.h"
#include "core/till_link/master/master_sales_event_publisher.h"
#include "core/service/collection_commit.h"
#include "core/payment_flow/payment_flow_open_ends.h"
#include "kit/navigation/app_navigator.h"
#include "kit/overlay/app_alert.h"
#include "kit/overlay/app_scaffold_messenger.h"
#include "core/cache/token_cache.h"
#include "core/config/locator.h"
#include "core/config/registered.h"
#include "core/diagnostics/network_status_cubit.h"
#include "core/hub/collection_persistent_hub_events.h"
#include "core/hub/persistent_hub_service.h"
#include "core/hub/sales_persistent_hub_events.h"
#include "core/http/http_client.h"
#include "core/interceptor/auth_interceptor.h"
#include "core/payment_device/payment_device_gateway.h"
#include "core/payment_device/kpay/kpay_payment_gateway.h"
#include "core/payment_device/pavo/pavo_payment_gateway.h"
#include "l10n/payment_flow_texts_tr.h"
#include "core/partner_payment/partner_payment_callbacks.h"
#include "core/partner_payment/partner_payment_record.h"
#include "core/payment_device/payment_device_pending_store.h"
#include "core/diagnostics/log_categories.h"
#include "core/utils/project_logger.h"
#include "core/payment_flow/payment_channel_policy.h"
#include "core/payment_flow/local_terminal_payment_runner.h"
#include "core/payment_flow/payment_handler_service.h"
#include "core/payment_flow/payment_device_recovery_coordinator.h"
#include "core/permission/permission_cubit.h"
#include "core/payment_device/payment_device_foreign_sale_store.h"
#include "core/payment_flow/payment_device_foreign_sale_coordinator.h"
#include "core/model/foreign_sale_modal_opened_request.h"
#include "app/root/foreign_sale_dialog_host.h"
#include "kit/platform/sound_service.h"
#include "feature/basket/service/transaction_service.h"
#include "core/payment_flow/pavo_suspended_sale_flow.h"
#include "core/payment_device/payment_device_recovery_gate.h"
#include "core/till_link/till_link_ports.h"
#include "feature/basket/basket_module.h"
#include "core/payment_flow/payment_without_device.h"
#include "core/payment_flow/sales_hub_sale_handlers.h"
#include "core/config/app_environment.h"
#include "core/session_mode/relay_request_scope.h"
#include "feature/sales/cubit/sales_cubit.h"
#include "core/payment_flow/sale_outcome_notifiers.h"
#include "core/service/cache_service.h"
#include "core/service/payment_service.h"
#include "core/session_mode/session_mode_controller.h"
#include "core/utils/unawaited.h"
#include "feature/basket/cubit/basket_cubit.h"
#include "feature/basket/service/basket_links.h"
#include "feature/customers/public/invoice_info_check.h"
#include "feature/sales/util/sales_navigation.h"

namespace oklavo::payment_flow_registration {

namespace {

// The partner app, the terminal flow and the master till as the registry has
// them when a payment needs them (their subsystems register them).
class RegistryPartnerLauncher final : public PartnerPaymentLauncher {
 public:
  QCoro::Task<void> launchPaymentApp(QString saleId, PaymentType type) override {
    const auto launcher = resolve();
    co_await launcher->launchPaymentApp(std::move(saleId), type);
  }
  QCoro::Task<void> launchPaymentAppWithoutContext(QString id) override {
    const auto launcher = resolve();
    co_await launcher->launchPaymentAppWithoutContext(std::move(id));
  }

 private:
  static std::shared_ptr<PartnerPaymentLauncher> resolve() {
    auto launcher = registeredOrNull<PartnerPaymentLauncher>();
    if (!launcher) throw std::runtime_error(paymentflowtexts::partnerAppUnavailable().toStdString());
    return launcher;
  }
};

class RegistryLocalDevice final : public LocalDevicePaymentRunner {
 public:
  QCoro::Task<void> runSale(Sale sale) override {
    const auto runner = resolve();
    co_await runner->runSale(std::move(sale));
  }
  QCoro::Task<void> runCollection(std::shared_ptr<const PaymentDeviceGateway> gateway, QString collectionId,
                                  double amount) override {
    const auto runner = resolve();
    co_await runner->runCollection(std::move(gateway), std::move(collectionId), amount);
  }

 private:
  static std::shared_ptr<LocalDevicePaymentRunner> resolve() {
    auto runner = registeredOrNull<LocalDevicePaymentRunner>();
    if (!runner) throw std::runtime_error(paymentflowtexts::paymentDeviceUnavailable().toStdString());
    return runner;
  }
};

class RegistryMaster final : public MasterTillPayment {
 public:
  bool isConnected() const override {
    auto master = registeredOrNull<MasterTillPayment>();
    return master && master->isConnected();
  }
  QCoro::Task<MasterPaymentResult> pay(MasterPaymentRequest request) override {
    auto master = registeredOrNull<MasterTillPayment>();
    if (!master) throw std::runtime_error(paymentflowtexts::masterNotConnected().toStdString());
    MasterPaymentResult result = co_await master->pay(std::move(request));
    co_return result;
  }
};

using Settlement = PartnerPaymentCallbacks::Settlement;

bool endedPaid(const PartnerPaymentCallbacks::SettlementResult& result) {
  return (result.kind == Settlement::committed || result.kind == Settlement::alreadyCommitted) && result.isSuccess;
}

// The open partner records that hold back a payment of `basketId`, oldest
// first: the basket's own, and those that name no basket (written before
// the basket was kept, or launched by a hub push), which may be any
// basket's. Another basket's record holds back only its own basket.
std::vector<PartnerPaymentRecord> openPartnerRecordsOf(const std::optional<QString>& basketId) {
  std::vector<PartnerPaymentRecord> out;
  auto records = registeredOrNull<PartnerPaymentRecordStore>();
  if (!records) return out;
  for (PartnerPaymentRecord& record : records->readAll()) {
    if (record.basketId.isEmpty() || !basketId || basketId->isEmpty() || record.basketId == *basketId) {
      out.push_back(std::move(record));
    }
  }
  return out;
}

// The payment flow's check before a new payment of a basket: every open
// partner record of that basket settled, oldest first (a settlement under
// way, such as the start-up one, is joined). Still open: the oldest one,
// with when it started and from when the cashier may end the wait.
QCoro::Task<EarlierPaymentCheck> settleOpenPartnerRecords(std::optional<QString> basketId) {
  auto callbacks = registeredOrNull<PartnerPaymentCallbacks>();
  if (!callbacks) co_return EarlierPaymentCheck{EarlierPaymentCheck::Kind::stillOpen};
  // A payment the app took after this basket's sale was booked not paid:
  // the cashier deals with it before the basket is paid again.
  if (callbacks->latePaymentHolds(basketId)) {
    QStringList before;
    for (const PartnerLatePayment& entry : callbacks->latePayments()) before << entry.saleId;
    co_await callbacks->offerLatePayments();
    if (callbacks->latePaymentHolds(basketId)) co_return EarlierPaymentCheck{EarlierPaymentCheck::Kind::latePaymentTaken};
    QStringList after;
    for (const PartnerLatePayment& entry : callbacks->latePayments()) after << entry.saleId;
    // Gone: booked as the basket's payment. Being refunded: the basket may be paid.
    for (const QString& saleId : before) {
      if (!after.contains(saleId)) co_return EarlierPaymentCheck{EarlierPaymentCheck::Kind::settledPaid};
    }
  }
  bool paid = false;
  for (const PartnerPaymentRecord& record : openPartnerRecordsOf(basketId)) {
    const auto result = co_await callbacks->settleEarlierSale(record.saleId);
    paid = paid || endedPaid(result);
  }
  const std::vector<PartnerPaymentRecord> open = openPartnerRecordsOf(basketId);
  if (!open.empty()) {
    EarlierPaymentCheck check{EarlierPaymentCheck::Kind::stillOpen};
    check.saleId = open.front().saleId;
    check.startedAt = open.front().launchedAt;
    check.amount = open.front().amount;
    check.endableAt = callbacks->waitEndableAt(open.front());
    co_return check;
  }
  co_return EarlierPaymentCheck{paid ? EarlierPaymentCheck::Kind::settledPaid : EarlierPaymentCheck::Kind::settled};
}

// The cashier ends the wait for an open partner sale.
QCoro::Task<EarlierPaymentCheck> endOpenPartnerSale(QString saleId) {
  auto callbacks = registeredOrNull<PartnerPaymentCallbacks>();
  if (!callbacks) co_return EarlierPaymentCheck{EarlierPaymentCheck::Kind::stillOpen};
  auto result = co_await callbacks->endWaitingSale(saleId);
  // Settled meanwhile (a return link came): the back-end's word tells how.
  if (result.kind == Settlement::noRecord) result = co_await callbacks->settleEarlierSale(saleId);
  if (endedPaid(result)) co_return EarlierPaymentCheck{EarlierPaymentCheck::Kind::settledPaid};
  if (result.kind == Settlement::committed || result.kind == Settlement::alreadyCommitted ||
      result.kind == Settlement::refused) {
    co_return EarlierPaymentCheck{EarlierPaymentCheck::Kind::settled};
  }
  co_return EarlierPaymentCheck{EarlierPaymentCheck::Kind::stillOpen};
}

// The cashier's answer to the way out; only a pressed "end" button ends it.
QCoro::Task<bool> askToEndEarlierPayment(QString message) {
  if (!AppNavigator::alerts().hostAttached()) co_return false;
  ConfirmOptions options;
  options.title = paymentflowtexts::endEarlierPaymentTitle();
  options.confirmText = paymentflowtexts::endEarlierPaymentConfirm();
  options.cancelText = paymentflowtexts::endEarlierPaymentCancel();
  options.barrierDismissible = false;
  QCoro::Task<std::optional<bool>> asking = AppNavigator::alerts().showChoice(std::move(message), options);
  const std::optional<bool> answer = co_await std::move(asking);
  co_return answer == std::optional<bool>(true);
}

// The terminal record of this till (of whatever sale) settled through the
// terminal recovery before another payment starts: an unreadable record set
// aside and the sale it names asked about, a record a live payment holds
// left alone, any other recovered inside the recovery gate. Never fails; not
// knowing leaves the record in place.
QCoro::Task<StaleRecordCheck> checkTerminalRecord() {
  StaleRecordCheck found;
  auto coordinator = registeredOrNull<PaymentDeviceRecoveryCoordinator>();
  if (!coordinator) co_return found;
  auto seen = std::make_shared<std::optional<PaymentDeviceRecoveryOutcome>>();
  std::function<void(const PaymentDeviceRecoveryOutcome&)> onOutcome = [seen](const PaymentDeviceRecoveryOutcome& o) {
    *seen = o;
  };
  found.finalized = co_await coordinator->recoverStaleRecordSilentlyBeforeStartSale(onOutcome);
  if (*seen) {
    found.busyCode = (*seen)->deviceBusyErrorCode;
    found.paid = found.finalized && (*seen)->isSuccessPayment == true;
  }
  co_return found;
}

bool hasTerminalRecord(const std::shared_ptr<CacheService>& settings) {
  return settings && PaymentDevicePendingStore(settings).read().kind != PendingRecordReadResult::Kind::absent;
}

// The earlier sale turned out not paid and the new one goes on.
void tellEarlierPaymentNotTaken() { AppPaymentFlowUi().showWarningToast(paymentflowtexts::earlierPaymentNotTaken()); }

// The sale a StartSale answer names as still open on this till
// (`pendingPaymentSaleId`), settled before the new sale goes on. A terminal
// record of this till is settled first, whatever its sale (looked up on its
// terminal, its kept answer committed again, or the back-end's final status
// adopted). Then the named sale takes its own road: a partner sale (with a
// record, or on a partner-app sales point without one) by the partner
// callbacks, a sale of this till's terminal by the terminal recovery of a
// sale the till holds no record of. Fails, so the new payment does not
// start, while the earlier sale is open or turned out paid.
class EarlierSaleRecovery final : public PendingSaleRecovery {
 public:
  QCoro::Task<void> recoverBySaleId(QString saleId) override {
    auto settings = registeredOrNull<CacheService>();
    if (hasTerminalRecord(settings)) {
      const PendingRecordReadResult terminal = PaymentDevicePendingStore(settings).read();
      const bool sameSale = terminal.isValid() && PartnerPaymentRecordStore::normalizeSaleId(terminal.record->saleId) ==
                                                      PartnerPaymentRecordStore::normalizeSaleId(saleId);
      const StaleRecordCheck check = co_await checkTerminalRecord();
      const bool stillThere = hasTerminalRecord(settings);
      if (sameSale || stillThere) {
        ProjectLogger::info(lcPayments(), QStringLiteral("Önceki satış yerel cihaz kaydıyla kontrol edildi. SaleId: %1 "
                                                         "sonuçlandı=%2 ödendi=%3")
                                              .arg(saleId, check.finalized ? QStringLiteral("true") : QStringLiteral("false"),
                                                   check.paid ? QStringLiteral("true") : QStringLiteral("false")));
        if (check.finalized && check.paid && sameSale) throw PaymentStateError(paymentflowtexts::earlierPaymentFinalized());
        if (check.busyCode) throw std::runtime_error(StaleRecordCheck::busyText(*check.busyCode).toStdString());
        if (stillThere) throw std::runtime_error(paymentflowtexts::earlierPaymentStillOpen().toStdString());
        if (check.finalized && !check.paid && sameSale) tellEarlierPaymentNotTaken();
        co_return;
      }
    }
    auto callbacks = registeredOrNull<PartnerPaymentCallbacks>();
    auto records = registeredOrNull<PartnerPaymentRecordStore>();
    const bool partnerSale = records && records->find(saleId);
    auto policy = registeredOrNull<PaymentChannelPolicy>();
    const bool partnerPoint = policy && policy->posIntegrationType() == PosIntegrationType::tesvo;
    auto coordinator = registeredOrNull<PaymentDeviceRecoveryCoordinator>();
    if (!partnerSale && !partnerPoint && settings && coordinator) {
      // A sale of this till's terminal the till holds no record of: a
      // synthetic record lets the terminal recovery ask the back-end and the
      // terminal about it.
      const auto outcome = co_await coordinator->recoverBySaleId(saleId, true);
      if (hasTerminalRecord(settings)) {
        ProjectLogger::error(lcPayments(), QStringLiteral("Önceki satış yerel cihazda hâlâ açık. SaleId: ") + saleId);
        throw std::runtime_error(paymentflowtexts::earlierPaymentStillOpen().toStdString());
      }
      if (outcome && outcome->type == PaymentDeviceRecoveryOutcomeType::finalizedSale && outcome->isSuccessPayment == true) {
        throw PaymentStateError(paymentflowtexts::earlierPaymentFinalized());
      }
      if (outcome && outcome->type == PaymentDeviceRecoveryOutcomeType::finalizedSale) tellEarlierPaymentNotTaken();
      co_return;
    }
    if (!callbacks || (!partnerSale && !partnerPoint)) {
      ProjectLogger::info(lcPayments(), QStringLiteral("Önceki satış için bu tilde kayıt yok, kontrol atlandı. SaleId: ") + saleId);
      co_return;
    }
    const auto result = co_await callbacks->settleEarlierSale(saleId);
    if (endedPaid(result)) throw PaymentStateError(paymentflowtexts::earlierPaymentFinalized());
    if (result.kind == Settlement::waiting || result.kind == Settlement::unverified ||
        result.kind == Settlement::commitFailed) {
      throw std::runtime_error(paymentflowtexts::earlierPaymentStillOpen().toStdString());
    }
  }
};

SaleSuccessSteps saleSuccessSteps() {
  SaleSuccessSteps steps;
  steps.clearCustomer = [] {
    if (auto customers = registeredOrNull<SelectedCustomerLink>()) customers->clearCustomer();
  };
  steps.commitPurchasedLines = [](const std::optional<QString>& saleId) {
    if (auto basket = registeredOrNull<BasketCubit>()) basket->commitPurchasedLines(saleId);
  };
  steps.maybeReturnToTablePlan = [] {
    auto basket = registeredOrNull<BasketCubit>();
    auto router = AppNavigator::router();
    if (!basket || !basket->tableModeTableId() || basket->state().hasPayableItems() || !router) return;
    unawaited(SalesNavigation::returnToTablePlanAfterPaymentComplete(*router));
  };
  return steps;
}

// What a finished sale tells the basket and the sale listeners.
template <typename Hooks>
void setSaleOutcomeSteps(Hooks& hooks) {
  hooks.basketPaymentSucceeded = [](const QString& saleId) { registered<BasketCubit>()->handlePaymentSuccess(saleId); };
  hooks.basketPaymentFailed = [](const QString& saleId, const QString& reason) {
    registered<BasketCubit>()->handlePaymentFailure(saleId, reason);
  };
  hooks.saleConfirmed = [](const QString& saleId, bool success) {
    SaleConfirmedNotifier::notifySaleConfirmed(true, SaleConfirmedFields{.isSuccessPayment = success, .saleId = saleId});
  };
  hooks.runOnSaleSuccess = [] { SaleConfirmedNotifier::runOnSaleSuccess(); };
}

// The commits of a terminal result, by the route its record names.
RecoveryRouteServices recoveryRoutes() {
  RecoveryRouteServices services;
  services.payments = registered<PaymentService>();
  // The own mode's standalone test; a linked till runs through its master.
  services.hubsBypassed = [] {
    auto modes = registeredOrNull<SessionModeController>();
    return modes && !modes->isSlave() && modes->hubsBypassed();
  };
  services.correlationId = &basket_module::currentCorrelationId;
  services.confirmSaleOnHub = [](CommitSaleRequest request) -> QCoro::Task<void> {
    auto events = registered<hub::SalesPersistentHubEvents>();
    co_await events->confirmSale(std::move(request), true);
  };
  services.confirmCollectionOnHub = [](CommitInvoiceCollectionRequest request) -> QCoro::Task<void> {
    auto events = registered<hub::CollectionPersistentHubEvents>();
    co_await events->confirmCollection(std::move(request));
  };
  // A collection this till charged and closes itself: a retry after a lost
  // answer finds the outcome booked.
  services.commitCollectionOverRest = [](CommitInvoiceCollectionRequest request) -> QCoro::Task<void> {
    co_await commitInvoiceCollectionOverRest(registered<http::HttpClient>(), std::move(request), true);
  };
  return services;
}

// The gateway id of the till's own terminal integration.
QString ownGatewayId() {
  auto policy = registeredOrNull<PaymentChannelPolicy>();
  return policy && policy->posIntegrationType() == PosIntegrationType::kpay ? QStringLiteral("kpay")
                                                                            : QStringLiteral("pavo");
}

// Settling a payment as paid by the cashier's word is a sale of its own.
constexpr const char* kSettleAsPaidPermission = "SalesModule.Transaction.Sales";

QCoro::Task<std::optional<bool>> askCashierAboutPayment(QString message) {
  if (!AppNavigator::alerts().hostAttached()) co_return std::nullopt;
  ConfirmOptions options;
  options.title = paymentflowtexts::manualOutcomeTitle();
  options.confirmText = paymentflowtexts::manualOutcomePaid();
  options.cancelText = paymentflowtexts::manualOutcomeNotPaid();
  options.barrierDismissible = false;
  // Only a pressed button is the cashier's word: a question another alert
  // closed is asked again later, never read as "not taken".
  QCoro::Task<std::optional<bool>> asking = AppNavigator::alerts().showChoice(std::move(message), options);
  const std::optional<bool> answer = co_await std::move(asking);
  if (!answer) co_return std::nullopt;
  const bool paid = *answer;
  if (!paid) co_return false;
  auto permissions = registeredOrNull<PermissionCubit>();
  if (!permissions || !permissions->state().has(QString::fromLatin1(kSettleAsPaidPermission))) {
    // Without the right the payment stays open for someone who holds it.
    AppNavigator::toasts().showWarningSnackBar(paymentflowtexts::noPermission());
    co_return std::nullopt;
  }
  co_return true;
}

// The cashier's choice about an approval for another amount: void it on the
// terminal, keep it as a part (when offered), or later (also when the dialog
// went away without a press).
QCoro::Task<AnotherApprovalChoice> askAboutAnotherApproval(QString message, bool canKeepPart) {
  std::vector<std::pair<QString, QString>> buttons{{QStringLiteral("later"), paymentflowtexts::anotherApprovalLater()}};
  if (canKeepPart) buttons.emplace_back(QStringLiteral("keepPart"), paymentflowtexts::anotherApprovalKeep());
  buttons.emplace_back(QStringLiteral("void"), paymentflowtexts::anotherApprovalVoid());
  QCoro::Task<std::optional<QString>> asking =
      AppNavigator::alerts().showOptions(paymentflowtexts::manualOutcomeTitle(), std::move(message), std::move(buttons));
  const std::optional<QString> pressed = co_await std::move(asking);
  if (pressed == QStringLiteral("void")) co_return AnotherApprovalChoice::voidOnTerminal;
  if (pressed == QStringLiteral("keepPart")) co_return AnotherApprovalChoice::keepAndTakeDifference;
  co_return AnotherApprovalChoice::later;
}

// The basket after a recovered sale: a table's basket again by its id (the
// table mode's loader), the counter's active basket otherwise (loading that
// by id would hold the till on the sold basket).
QCoro::Task<void> reloadActiveBasket() {
  auto basket = registeredOrNull<BasketCubit>();
  if (!basket) co_return;
  const auto id = basket->state().basketId;
  if (basket->tableModeTableId() && id && !id->isEmpty()) {
    co_await basket->loadBasketById(*id);
  } else {
    co_await basket->getActiveBasket();
  }
}

}  // namespace

void registerRecoveryCoordinator(Locator& l) {
  // Every road to a terminal payment (the cashier's, a sale pushed over the
  // sales hub, a suspended sale, a card collection) has an unreadable record
  // settled by the recovery, which asks about its sale, before its own.
  PaymentDevicePendingStore::setUnreadableRecordSettler([]() -> QCoro::Task<bool> {
    auto coordinator = registeredOrNull<PaymentDeviceRecoveryCoordinator>();
    if (!coordinator) co_return false;
    co_await coordinator->setAsideUnreadableRecord();
    co_return true;
  });
  l.registerSingleton<PaymentDeviceRecoveryCoordinator>([] {
    PaymentDeviceRecoveryCoordinatorDeps d;
    d.settings = [] { return registered<CacheService>(); };
    d.gate = [] { return registered<PaymentDeviceRecoveryGate>(); };
    d.routes = &recoveryRoutes;
    d.ownGatewayId = &ownGatewayId;
    d.askCashier = &askCashierAboutPayment;
    d.askAboutAnotherApproval = &askAboutAnotherApproval;
    d.tell = [](const QString& text, bool problem) {
      if (problem) {
        AppNavigator::toasts().showWarningSnackBar(text);
      } else {
        AppNavigator::toasts().showSuccessSnackBar(text);
      }
    };
    d.foreignSaleHoldsSale = [](const QString& saleId) {
      auto settings = registeredOrNull<CacheService>();
      return settings && PaymentDeviceForeignSaleStore(settings).holdsOriginalSale(saleId);
    };
    d.hidePaymentLoading = [] { PaymentHandlerService::hidePaymentLoading(); };
    d.saleConfirmed = [](const QString& saleId, bool paid) {
      SaleConfirmedNotifier::notifySaleConfirmed(true, SaleConfirmedFields{.isSuccessPayment = paid, .saleId = saleId});
    };
    d.runOnSaleSuccess = [](const QString&) { SaleConfirmedNotifier::runOnSaleSuccess(); };
    d.reloadBasket = &reloadActiveBasket;
    d.unreadableRecordSetAside = [] { AppNavigator::toasts().showWarningSnackBar(paymentflowtexts::unreadableRecordSetAside()); };
    d.basketPaymentFailed = [](const QString& saleId, const QString& reason) {
      if (auto basket = registeredOrNull<BasketCubit>()) basket->handlePaymentFailure(saleId, reason);
    };
    d.printReceipt = [](const QString& saleId, bool waitForCommitted, std::optional<CommitSaleResult> invoice) {
      receipt_printing_registration::printFromSaleDetail(saleId, waitForCommitted, std::move(invoice));
    };
    return std::make_shared<PaymentDeviceRecoveryCoordinator>(std::move(d));
  });
  // One for the process's registry: it holds the watch and the cancel flag.
  l.registerLazySingleton<PaymentDeviceForeignSaleCoordinator>([] {
    PaymentDeviceForeignSaleDeps d;
    d.settings = [] { return registered<CacheService>(); };
    d.dialog.isShowing = [] { return ForeignSaleDialogHost::instance().isShowing(); };
    d.dialog.show = [](const PaymentDeviceForeignSale& sale) {
      return ForeignSaleDialogHost::instance().show(sale, []() -> QCoro::Task<void> {
        auto foreign = registered<PaymentDeviceForeignSaleCoordinator>();
        co_await foreign->cancel();
      });
    };
    d.dialog.hide = []() -> QCoro::Task<void> { co_await ForeignSaleDialogHost::instance().hide(); };
    d.dialog.setCancelling = [](bool on) { ForeignSaleDialogHost::instance().setCancelling(on); };
    d.failOriginalSale = [](QString saleId) -> QCoro::Task<bool> {
      auto coordinator = registered<PaymentDeviceRecoveryCoordinator>();
      co_return co_await coordinator->failOriginalSaleAfterForeignSaleCancel(std::move(saleId));
    };
    d.reportModalOpened = [](const PaymentDeviceForeignSale& sale) {
      const QString id = sale.originalSaleId.trimmed();
      if (id.isEmpty() || id.size() > 64) return;
      auto tokens = registeredOrNull<TokenCache>();
      if (!tokens) return;
      std::optional<QString> header = tokens->userAuthorizationHeader();
      if (!header) header = tokens->posAuthorizationHeader();
      if (!header) return;
      unawaited([](QString authorization, QString saleId) -> QCoro::Task<void> {
        try {
          auto transactions = registered<TransactionService>();
          ForeignSaleModalOpenedRequest request;
          request.saleIds = ReadOnlyList<QString>(std::vector<QString>{saleId});
          co_await transactions->foreignSaleModalOpened(authorization, request);
        } catch (...) {
          // A report that does not arrive changes nothing for the cashier.
        }
      }(*header, id));
    };
    d.playBeep = [] {
      if (auto sound = registeredOrNull<SoundService>()) unawaited(sound->playBeep());
    };
    return std::make_shared<PaymentDeviceForeignSaleCoordinator>(std::move(d));
  });
  // Every 10 s while the till is in the foreground; the application root
  // starts, pauses and resumes it.
  l.registerSingleton<PaymentDeviceReconciliationTimerCoordinator>([] {
    auto timer = std::make_shared<PaymentDeviceReconciliationTimerCoordinator>(
        [] { return registered<CacheService>(); },
        [] {
          auto tokens = registeredOrNull<TokenCache>();
          const auto token = tokens ? tokens->userToken() : std::nullopt;
          return token && !token->isEmpty();
        },
        [](PendingDevicePayment record) -> QCoro::Task<void> {
          auto coordinator = registeredOrNull<PaymentDeviceRecoveryCoordinator>();
          if (coordinator) co_await coordinator->reconcileTick(std::move(record));
        });
    timer->launchAbandoned = [](const PendingDevicePayment& record) {
      return registered<PaymentDeviceRecoveryGate>()->launchAbandoned(record);
    };
    return timer;
  });
}

void registerPaymentHandler(Locator& l) {
  // The steps after a successful sale are process-wide; they resolve the
  // registry at each use.
  SaleConfirmedNotifier::setSuccessSteps(saleSuccessSteps());

  l.registerFactory<PaymentWithoutDevice>([] {
    PaymentWithoutDeviceHooks hooks;
    hooks.overlayShowing = [] { return LoadingOverlay::isShowing(); };
    hooks.showBlockingLoading = []() -> std::function<QCoro::Task<void>()> {
      auto handle = AppNavigator::alerts().showBlockingLoading();
      if (!handle) return {};
      return [closer = *handle]() { return closer.close(); };
    };
    setSaleOutcomeSteps(hooks);
    hooks.showSuccess = [](const QString& message) { unawaited(AppNavigator::alerts().showSuccess(message)); };
    hooks.showError = [](const QString& message) { unawaited(AppNavigator::alerts().showError(message)); };
    hooks.takeReceipt = &receipt_printing_registration::takeLiveReceipt;
    return std::make_shared<PaymentWithoutDevice>(registered<PaymentService>(), std::move(hooks));
  });

  // The terminal road of a sale or a collection on this till's own terminal
  // app: the pending record first, then the terminal, then the commit by
  // the record's route.
  l.registerLazySingleton<LocalDevicePaymentRunner>([] {
    LocalTerminalPaymentHooks hooks;
    hooks.settings = [] { return registered<CacheService>(); };
    hooks.gate = [] { return registered<PaymentDeviceRecoveryGate>(); };
    hooks.routes = &recoveryRoutes;
    hooks.ui = std::make_shared<AppPaymentFlowUi>();
    hooks.takeReceipt = &receipt_printing_registration::takeLiveReceipt;
    setSaleOutcomeSteps(hooks);
    hooks.foreignSale = [](PaymentDeviceForeignSale sale) -> QCoro::Task<void> {
      auto foreign = registered<PaymentDeviceForeignSaleCoordinator>();
      co_await foreign->registerForeignSale(std::move(sale));
    };
    return std::make_shared<LocalTerminalPaymentRunner>(std::move(hooks));
  });

  l.registerSingleton<PendingSaleRecovery>([]() -> std::shared_ptr<PendingSaleRecovery> {
    return std::make_shared<EarlierSaleRecovery>();
  });

  // One instance: it holds the one-payment-at-a-time flag.
  l.registerLazySingleton<PaymentHandlerService>([] {
    PaymentHandlerDeps deps;
    deps.isOffline = [] {
      auto network = registeredOrNull<NetworkStatusCubit>();
      return network && network->isOffline();
    };
    deps.slaveOverLocalNetwork = [] {
      auto modes = registeredOrNull<SessionModeController>();
      return modes && modes->isSlave() && !modes->bridgeActive();
    };
    deps.channel = [] { return registered<PaymentChannelPolicy>()->inputs(); };
    auto basket = std::make_shared<BasketCubitPaymentBasket>();
    deps.basket = [basket] { return basket; };
    deps.ui = std::make_shared<AppPaymentFlowUi>();
    deps.salesHubInitialize = []() -> QCoro::Task<void> {
      auto events = registered<hub::SalesPersistentHubEvents>();
      co_await events->initialize();
    };
    deps.salesHubStartSale = [](Json record) -> QCoro::Task<void> {
      auto events = registered<hub::SalesPersistentHubEvents>();
      co_await events->startSale(std::move(record));
    };
    // Before every payment: a large sale needs a customer, a customer needs
    // complete invoice data.
    deps.invoiceInfoComplete = [](std::function<bool()> mounted) -> QCoro::Task<bool> {
      const bool ok = co_await invoice_info_check::ensureComplete(
          [] {
            auto basket = registeredOrNull<BasketCubit>();
            return basket ? basket->state().totalAmount() : 0.0;
          },
          std::move(mounted));
      co_return ok;
    };
    deps.withoutDevice = [] { return registered<PaymentWithoutDevice>(); };
    deps.gatewayFor = &PaymentDeviceGatewayFactory::forIntegration;
    // An unreadable record counts too: the check sets it aside and asks
    // about the sale it names.
    deps.hasPendingDeviceRecord = [] {
      auto settings = registeredOrNull<CacheService>();
      return settings && PaymentDevicePendingStore(settings).read().kind != PendingRecordReadResult::Kind::absent;
    };
    // A terminal record left by an earlier payment is settled by the
    // terminal recovery before the next sale starts.
    deps.checkStaleDeviceRecord = &checkTerminalRecord;
    // The partner payment app, the local terminal flow and the master till
    // are looked up when a payment needs them.
    deps.hasOpenEarlierPayment = [](const std::optional<QString>& basketId) {
      auto callbacks = registeredOrNull<PartnerPaymentCallbacks>();
      return !openPartnerRecordsOf(basketId).empty() || (callbacks && callbacks->latePaymentHolds(basketId));
    };
    deps.settleEarlierPayments = &settleOpenPartnerRecords;
    deps.askToEndEarlierPayment = &askToEndEarlierPayment;
    deps.endEarlierPayment = &endOpenPartnerSale;
    deps.partnerApp = std::make_shared<RegistryPartnerLauncher>();
    deps.localDevice = std::make_shared<RegistryLocalDevice>();
    deps.master = std::make_shared<RegistryMaster>();
    deps.reports = error_report_wiring::paymentReports();
    noteOpenEnds(deps);
    return std::make_shared<PaymentHandlerService>(std::move(deps));
  });
}

void installTerminalGateways() {
  // One constant gateway over its intent client; what they need of the
  // registry (the POS-intent log, the settings store) they look up per call.
  // The till's integration picks one of them (PaymentChannelPolicy); on a
  // device without the terminal app its channel has no native side and a
  // card payment ends as "app not found", never on another app.
  PaymentDeviceGatewayFactory::install(
      PavoPaymentGateway::kId, std::make_shared<PavoPaymentGateway>(std::make_shared<PavoIntentClient>()));
  PaymentDeviceGatewayFactory::install(
      KPayPaymentGateway::kId, std::make_shared<KPayPaymentGateway>(std::make_shared<KPayIntentClient>()));
}

void registerCollectionHubEvents(Locator& l) {
  l.registerSingleton<hub::CollectionPersistentHubEvents>([] {
    hub::CollectionHubHooks hooks;
    hooks.configuredGateway = []() -> std::shared_ptr<const PaymentDeviceGateway> {
      return PaymentDeviceGatewayFactory::forIntegration(registered<PaymentChannelPolicy>()->posIntegrationType());
    };
    hooks.launchPartnerApp = [](QString collectionId) -> QCoro::Task<void> {
      auto payments = registered<PaymentHandlerService>();
      co_await payments->launchPaymentAppWithoutContext(std::move(collectionId));
    };
    hooks.launchDeviceCollection = [](std::shared_ptr<const PaymentDeviceGateway> gateway, QString collectionId,
                                      double amount) -> QCoro::Task<void> {
      auto payments = registered<PaymentHandlerService>();
      co_await payments->launchLocalDeviceCollectionWithoutContext(std::move(gateway), std::move(collectionId), amount);
    };
    hooks.hidePaymentLoading = [] { PaymentHandlerService::hidePaymentLoading(); };
    hooks.commitOverRest = [](CommitInvoiceCollectionRequest request) -> QCoro::Task<void> {
      co_await commitInvoiceCollectionOverRest(registered<http::HttpClient>(), std::move(request), false);
    };
    // The collection a linked till started goes back over the master relay
    // (the one the sales hub uses); without it the relay is down.
    hooks.sendToPairing = [](QString pairingId, Json envelope) -> QCoro::Task<void> {
      auto relay = registeredOrNull<MasterRelayCoordinator>();
      if (!relay) throw RelaySendException(RelaySendException::Reason::notConnected);
      co_await relay->sendMasterDeviceMessageToPairing(std::move(pairingId), std::move(envelope));
    };
    auto ui = std::make_shared<AppPaymentFlowUi>();
    hooks.collectionConfirmed = [ui](hub::CollectionConfirmation confirmation) {
      const std::optional<bool> success = confirmation.success;
      CollectionConfirmedNotifier::notifyCollectionConfirmed(
          {confirmation.success, confirmation.collectionId, confirmation.requestMessageId});
      defaultTimers()
          .singleShot(SalesHubSaleHandlers::kResultDialogDelayMs,
                      [ui, success] {
                        if (success == true) {
                          ui->showSuccess(paymentflowtexts::collectionSucceeded());
                        } else {
                          ui->showWarning(paymentflowtexts::collectionNotCompleted());
                        }
                      })
          .detach();
    };
    noteOpenEnds(hooks);
    return std::make_shared<hub::CollectionPersistentHubEvents>(registered<hub::CollectionPersistentHubService>(),
                                                                registered<CacheService>(), std::move(hooks));
  });
}

void installSalesHubSaleFlow(const std::shared_ptr<hub::SalesPersistentHubEvents>& events) {
  events->bridgedOverRelay = [] {
    auto modes = registeredOrNull<SessionModeController>();
    return modes && modes->isSlave() && modes->bridgeActive();
  };
  events->slaveModeOn = [] {
    auto modes = registeredOrNull<SessionModeController>();
    return modes && modes->isSlave();
  };
  events->correlationId = &basket_module::currentCorrelationId;
  // A master's notices to its linked tills go out as sales events over the
  // session server the master runtime attached to the publisher.
  events->broadcastToLinkedTills = [](const QString& type, const Json& payload) {
    if (auto publisher = registeredOrNull<MasterSalesEventPublisher>()) {
      unawaited(publisher->broadcast(SalesRelayMessage{type, payload}));
    }
  };
  events->servesLinkedTills = [] {
    auto modes = registeredOrNull<SessionModeController>();
    return modes && !modes->isSlave() && (modes->hubsBypassed() || RelayRequestScope::active());
  };
  SalesHubSaleDeps deps;
  deps.clientType = [] { return AppEnvironment::isSet() ? AppEnvironment::current().clientType() : ClientType::POS; };
  deps.channel = [] { return registered<PaymentChannelPolicy>()->inputs(); };
  auto basket = std::make_shared<BasketCubitPaymentBasket>();
  deps.basket = [basket] { return basket; };
  deps.ui = std::make_shared<AppPaymentFlowUi>();
  deps.payments = [] { return registered<PaymentHandlerService>(); };
  // The terminal recovery, looked up when a push needs it.
  deps.recoverBySaleId = [](QString saleId) -> QCoro::Task<void> {
    if (auto recovery = registeredOrNull<PendingSaleRecovery>()) co_await recovery->recoverBySaleId(std::move(saleId));
  };
  deps.hasUnfinishedDevicePayment = [](const QString& saleId) {
    auto settings = registeredOrNull<CacheService>();
    if (!settings) return false;
    const PendingRecordReadResult read = PaymentDevicePendingStore(settings).read();
    return read.isValid() && read.record->saleId == saleId &&
           read.record->lifecycle != PendingDevicePaymentLifecycle::finalized;
  };
  deps.gatewayFor = &PaymentDeviceGatewayFactory::forIntegration;
  deps.printFromSaleDetail = [](QString saleId) { receipt_printing_registration::printFromSaleDetail(saleId, true); };
  // The PAVO terminal app of this till, shown again for a sale.
  deps.bringToForeground = [](QString action, QString saleId) -> QCoro::Task<void> {
    const auto gateway =
        std::dynamic_pointer_cast<const PavoPaymentGateway>(PaymentDeviceGatewayFactory::forId(QStringLiteral("pavo")));
    if (!gateway) throw std::runtime_error("no PAVO terminal app on this till");
    // Named, not a temporary of the awaited call: this compiler destroys
    // that twice (the action's text was freed while the call still held it).
    std::optional<QString> shown;
    if (!action.isEmpty()) shown = action;
    co_await gateway->bringToForeground(std::move(shown), std::move(saleId));
  };
  deps.reloadProducts = []() -> QCoro::Task<void> {
    auto sales = registeredOrNull<SalesCubit>();
    if (!sales) co_return;
    SalesLoadRequest request;
    request.isRefresh = true;
    co_await sales->loadProductsByCategory(request);
  };
  noteOpenEnds(deps);
  std::make_shared<SalesHubSaleHandlers>(std::move(deps))->install(events);
}

void registerPavoSuspendedSales(Locator& locator) {
  locator.registerSingleton<PavoSuspendedSaleFlow>([] {
    PavoSuspendedSaleDeps suspended;
    suspended.client = std::make_shared<PavoIntentClient>();
    suspended.payments = [] { return registered<PaymentService>(); };
    suspended.isPavoTill = [] {
      auto policy = registeredOrNull<PaymentChannelPolicy>();
      return policy && policy->posIntegrationType() == PosIntegrationType::pavo;
    };
    suspended.hubsBypassed = [] {
      auto modes = registeredOrNull<SessionModeController>();
      return modes && !modes->isSlave() && modes->hubsBypassed();
    };
    suspended.correlationId = &basket_module::currentCorrelationId;
    suspended.settings = [] { return registered<CacheService>(); };
    suspended.gate = [] { return registered<PaymentDeviceRecoveryGate>(); };
    auto toasts = std::make_shared<AppPaymentFlowUi>();
    suspended.showWarningToast = [toasts](const QString& text) { toasts->showWarningToast(text); };
    suspended.showSuccessToast = [toasts](const QString& text) { toasts->showSuccess(text); };
    auto flow = std::make_shared<PavoSuspendedSaleFlow>(std::move(suspended));
    flow->install(registered<hub::SalesPersistentHubEvents>());
    return flow;
  });
}

}  // namespace oklavo::payment_flow_registration
