/*
 * Takes one payment for the till's basket, from the first checks to a started, committed or
 * handed-over sale. handlePayment admits one payment at a time to run, which either passes it to
 * the master till or checks earlier payments and lets takePayment start the sale over the sales
 * hub or REST. A hub sale ends here once sent; a REST sale can go on to the partner app, the
 * terminal or a commit without a device. Failures of takePayment go through handleFailure, which
 * words them and throws again. The loading state is static and shared by all service instances.
 */
#include "core/payment_flow/payment_handler_service.h"

#include <nlohmann/json.hpp>

#include "core/config/error_message_config.h"
#include "core/diagnostics/log_categories.h"
#include "core/http/http_types.h"
#include "core/hub/hub_timeout.h"
#include "core/payment_device/payment_device_gateway.h"
#include "core/payment_flow/payment_wake_lock.h"
#include "core/payment_flow/payment_without_device.h"
#include "core/payment_flow/sale_outcome_notifiers.h"
#include "core/utils/exception_text.h"
#include "core/utils/formatters.h"
#include "core/utils/log_text.h"
#include "core/utils/project_logger.h"
#include "core/utils/unawaited.h"
#include "l10n/payment_flow_texts_tr.h"

namespace oklavo {

namespace texts = paymentflowtexts;

namespace {

// Kept outside the service because the static queries and all instances must see the same flags.
// wakeLock may become null through setWakeLock; the two helpers below accept that.
struct LoadingState {
  bool active = false;
  bool masterInFlight = false;
  std::shared_ptr<PaymentWakeLock> wakeLock = std::make_shared<LoggingPaymentWakeLock>();
};

// One object for all callers, built at the first call, so it does not depend on the order in which
// source files are initialised.
LoadingState& loading() {
  static LoadingState state;
  return state;
}

// The lock comes in by value, so the coroutine holds its own reference and a setWakeLock during
// the wait cannot destroy the lock in use. A failure is only logged: a payment does not stop for
// want of a wake lock, and showPaymentLoading does not wait for the outcome.
QCoro::Task<void> acquireWakeLock(std::shared_ptr<PaymentWakeLock> lock) {
  try {
    if (lock) co_await lock->acquire();
  } catch (const std::exception& e) {
    ProjectLogger::info(lcPayments(), QStringLiteral("⚠️ WakeLock alınamadı: ") + QString::fromUtf8(e.what()));
  }
}

// Works like acquireWakeLock, with its own reference and null accepted. A failed release is logged
// and does not turn the end of a payment into an error.
QCoro::Task<void> releaseWakeLock(std::shared_ptr<PaymentWakeLock> lock) {
  try {
    if (lock) co_await lock->release();
  } catch (const std::exception& e) {
    ProjectLogger::info(lcPayments(),
                        QStringLiteral("⚠️ WakeLock serbest bırakılamadı: ") + QString::fromUtf8(e.what()));
  }
}

// Two decimals with a point, whatever the locale: 12.5 gives "12.50". Used for log and error
// texts; amounts in the cashier's messages go through KurusFormatter.
QString amountText(double value) { return QString::number(value, 'f', 2); }

// Clears the in-flight flag when the payment call ends, whichever way.
struct InFlight {
  explicit InFlight(bool& flag) : flag_(flag) { flag_ = true; }
  ~InFlight() { flag_ = false; }
  // A copy would clear the flag when it is destroyed, while the payment it stands for is still
  // running.
  InFlight(const InFlight&) = delete;
  InFlight& operator=(const InFlight&) = delete;
  // Refers to the owner's own flag, so the owner has to outlive the guard.
  bool& flag_;
};

// Decides by the dynamic type, not by the text. Of the HTTP failures only the connection, send and
// receive timeouts count; any other kind returns false and keeps its own wording in handleFailure.
bool isTimeout(const std::exception& e) {
  if (dynamic_cast<const PaymentTimeoutError*>(&e) || dynamic_cast<const hub::HubTimeout*>(&e)) return true;
  if (const auto* http = dynamic_cast<const http::HttpFailure*>(&e)) {
    return http->kind() == http::FailureKind::ConnectionTimeout || http->kind() == http::FailureKind::SendTimeout ||
           http->kind() == http::FailureKind::ReceiveTimeout;
  }
  return false;
}


// What the cashier reads of a master's refusal: its own text, but a
// back-end error code it passed on in the code's text (an unknown code as
// the payment not started).
QString masterRefusalText(const std::optional<QString>& message) {
  // A blank text would open an empty alert, so it reads as the payment not started.
  if (!message || message->trimmed().isEmpty()) return texts::masterPaymentNotStarted();
  if (const std::optional<QString> code = ErrorMessageConfig::extractErrorCode(*message)) {
    return ErrorMessageConfig::getErrorCodeMessage(*code).value_or(texts::masterPaymentNotStarted());
  }
  return *message;
}

}  // namespace

PaymentHandlerService::PaymentHandlerService(PaymentHandlerDeps deps) : deps_(std::move(deps)) {}

// A clock given in the deps replaces the default one, which lets a caller steer the time that
// earlierPaymentStillOpen compares with endableAt.
Clock& PaymentHandlerService::clock() const { return deps_.clock ? *deps_.clock : defaultClock(); }

// ---------------------------------------------------------------- loading state

bool PaymentHandlerService::paymentLoadingActive() { return loading().active; }
bool PaymentHandlerService::masterPaymentInFlight() { return loading().masterInFlight; }

// Sets the flag first and asks for the wake lock without waiting, so the caller goes on at once. A
// failed acquire is logged in acquireWakeLock and leaves the loading state active.
void PaymentHandlerService::showPaymentLoading() {
  try {
    loading().active = true;
    unawaited(acquireWakeLock(loading().wakeLock));
  } catch (const std::exception& e) {
    loading().active = false;
    ProjectLogger::error(lcPayments(), QStringLiteral("❌ Loading gösterilemedi: ") + QString::fromUtf8(e.what()));
  }
}

// The loading state opens no alert, so it closes none: the alert on top may
// be the outcome the cashier has yet to read.
void PaymentHandlerService::hidePaymentLoading() {
  // May run when nothing is loading, and payOnMaster calls it twice after an answer. A
  // PaymentWakeLock must therefore bear a release without a matching acquire.
  unawaited(releaseWakeLock(loading().wakeLock));
  loading().active = false;
}

// Replaces the lock for all service instances. Call it while no payment is loading: a swap between
// show and hide would release the new lock and leave the old one acquired.
void PaymentHandlerService::setWakeLock(std::shared_ptr<PaymentWakeLock> wakeLock) {
  loading().wakeLock = std::move(wakeLock);
}

// The state outlives any service object, so without this a test would start with the flags and the
// lock of the test before it.
void PaymentHandlerService::resetForTesting() {
  loading().active = false;
  loading().masterInFlight = false;
  loading().wakeLock = std::make_shared<LoggingPaymentWakeLock>();
}

// ---------------------------------------------------------------- parts and plans

QString PaymentHandlerService::paymentLabel(const std::vector<PartialPaymentPart>& parts) {
  if (parts.size() > 1) return texts::labelPartial();
  // An empty list is labelled as partial, which also keeps front() from being read on an empty
  // vector.
  const PaymentType type = parts.empty() ? PaymentType::partial : parts.front().paymentType;
  switch (type) {
    case PaymentType::cash: return texts::labelCash();
    case PaymentType::creditCard: return texts::labelCreditCard();
    case PaymentType::foodCard: return texts::labelFoodCard();
    case PaymentType::currentAccount: return texts::labelCurrentAccount();
    case PaymentType::bankTransfer: return texts::labelBankTransfer();
    case PaymentType::linkPayment: return texts::labelLinkPayment();
    case PaymentType::partial: return texts::labelPartial();
  }
  return texts::labelPartial();
}

// Makes one plan per part, in the same order. cashAmount is the whole cash handed over, so it is
// attached only when exactly one part is cash: with 50 cash, 30 card and 60 received, the cash
// plan carries 60. With two cash parts nothing tells which of them the 60 belongs to, and neither
// carries it. The hub road uses this for each payment type, the REST road only for partial
// payments.
std::vector<SalePlannedPayment> PaymentHandlerService::plannedPayments(const std::vector<PartialPaymentPart>& parts,
                                                                       std::optional<double> cashAmount) {
  int cashParts = 0;
  for (const auto& part : parts) {
    if (part.paymentType == PaymentType::cash) ++cashParts;
  }
  const bool attachCash = cashParts == 1 && cashAmount && *cashAmount > 0;
  std::vector<SalePlannedPayment> out;
  for (const auto& part : parts) {
    SalePlannedPayment plan{part.paymentType, part.amount, std::nullopt, std::nullopt};
    if (part.paymentType == PaymentType::foodCard) plan.foodCard = FoodCardType::multinet;
    if (attachCash && part.paymentType == PaymentType::cash) plan.cashReceivedAmount = cashAmount;
    out.push_back(plan);
  }
  return out;
}

// Gives the later steps a list that is not empty, which startSaleViaRest relies on when it reads
// parts.front(). Parts in the request win over paymentType. A plain payment becomes one part over
// the total, so 80 by card gives a single card part of 80. A partial payment without parts cannot
// be split and throws.
std::vector<PartialPaymentPart> PaymentHandlerService::resolveParts(const PaymentRequest& request) const {
  if (request.partialParts && !request.partialParts->empty()) return *request.partialParts;
  if (request.paymentType == PaymentType::partial) {
    const QString text = texts::partialWithoutParts(amountText(request.totalAmount), request.partialParts.has_value());
    ProjectLogger::error(lcPayments(), text);
    // invalid_argument is a logic_error, so handleFailure takes it as a program error. It also
    // looks for the prefix "partialParts: " to record a generic message in place of this internal
    // text, so both places must keep the same prefix.
    throw std::invalid_argument(("partialParts: " + text).toStdString());
  }
  return {PartialPaymentPart{request.totalAmount, request.paymentType, std::nullopt}};
}

// Compares the cash handed over with the sum of the cash parts, not with the total. For a sale of
// 80 with 50 in cash and 30 by card, 50 is enough and 40 is refused. Without a cash part there is
// nothing to check, and a missing or zero amount counts as not entered and passes. It runs before
// StartSale, so a refusal leaves no sale behind.
void PaymentHandlerService::validateCash(const std::vector<PartialPaymentPart>& parts, std::optional<double> cash,
                                         bool mounted) const {
  double share = 0;
  for (const auto& part : parts) {
    if (part.paymentType == PaymentType::cash) share += part.amount;
  }
  const double given = cash.value_or(0.0);
  if (share == 0 || given == 0 || given >= share) return;
  ProjectLogger::info(lcPayments(), QStringLiteral("⚠️ Nakit ödeme engellendi: alınan=%1, nakit payı=%2")
                                        .arg(amountText(given), amountText(share)));
  // Only the toast depends on the screen; the exception is thrown either way, because the sale
  // must not start.
  if (mounted && deps_.ui) deps_.ui->showWarningToast(texts::cashShort());
  throw PaymentStateError(texts::cashShort());
}

// A null result is a regular answer: takePayment then turns to the partner app instead of a
// terminal.
std::shared_ptr<const PaymentDeviceGateway> PaymentHandlerService::gatewayFor(PosIntegrationType integration) const {
  if (deps_.gatewayFor) return deps_.gatewayFor(integration);
  return PaymentDeviceGatewayFactory::forIntegration(integration);
}

// ---------------------------------------------------------------- take payment

QCoro::Task<bool> PaymentHandlerService::handlePayment(std::function<bool()> mounted, PaymentRequest request) {
  // Nothing is awaited between this test and the guard that sets the flag, so two presses on the
  // same thread cannot both get through.
  if (inFlight_) {
    ProjectLogger::info(lcPayments(), QStringLiteral("Payment: bir ödeme zaten sürüyor; ikinci ödeme başlatılmadı"));
    // The press is refused, and the cashier is told why; a linked till's
    // earlier payment may wait on its master for long, so there the text
    // says where it runs.
    if (deps_.ui) {
      const bool onMaster = deps_.slaveOverLocalNetwork && deps_.slaveOverLocalNetwork();
      deps_.ui->showWarning(onMaster ? texts::masterPaymentRunning() : texts::paymentAlreadyRunning());
    }
    co_return false;
  }
  // Must stand before the guard. Locals are destroyed in reverse order, so the guard clears
  // inFlight_ while keep still holds the service alive.
  const auto keep = shared_from_this();
  InFlight guard(inFlight_);
  // Without a screen check the screen counts as present throughout, and the later steps can call
  // mounted() without testing it for null.
  if (!mounted) mounted = [] { return true; };
  const bool result = co_await run(std::move(mounted), std::move(request));
  co_return result;
}

// The steps run in order of what they cost: nothing has been sent for a new sale until takePayment
// or payOnMaster. Only exceptions from takePayment reach handleFailure; those from the earlier
// steps and from the master's road go to the caller as they were thrown.
QCoro::Task<bool> PaymentHandlerService::run(std::function<bool()> mounted, PaymentRequest request) {
  // 1. Offline.
  if (deps_.isOffline && deps_.isOffline()) {
    if (deps_.ui) deps_.ui->showError(texts::offline());
    co_return false;
  }
  // 2. Invoice information of the customer.
  ProjectLogger::info(lcPayments(), QStringLiteral("Payment: fatura bilgisi kontrol ediliyor"));
  bool proceed = true;
  if (deps_.invoiceInfoComplete) proceed = co_await deps_.invoiceInfoComplete(mounted);
  ProjectLogger::info(lcPayments(), "Payment: fatura kontrolu bitti devam=" + boolText(proceed));
  // The screen may have closed while the invoice check was awaited. No sale has been started yet,
  // so the payment can simply end here.
  if (!mounted() || !proceed) co_return false;

  // Fetched once and handed on, so the later steps work on this same basket even if the hook would
  // by then return another.
  std::shared_ptr<PaymentBasket> basket = deps_.basket ? deps_.basket() : nullptr;
  if (!basket) throw std::logic_error("payment flow without a basket");

  // 3. A linked till that reaches its master directly.
  if (deps_.slaveOverLocalNetwork && deps_.slaveOverLocalNetwork()) {
    // Leaves before the checks of earlier payments, channel and terminal record, and outside the
    // error-report action. All of those belong to a sale that this till starts by itself.
    const bool onMaster = co_await payOnMaster(std::move(request), basket);
    co_return onMaster;
  }

  // The earlier payments of this basket, whatever road took them.
  if (!(co_await earlierPaymentsSettled(request.showProcessingOverlay, basket->basketId()))) co_return false;

  // 4. The channel.
  const PaymentChannelInputs inputs = deps_.channel ? deps_.channel() : PaymentChannelInputs{};
  const PaymentChannelRules rules(inputs);
  // Fixes the road for the whole payment. takePayment derives the same value from these rules to
  // choose the StartSale channel, and handleFailure uses it to choose the wording.
  const bool viaHub = rules.shouldUseSignalRForStartSale();

  // 5. A terminal record left from an earlier payment.
  if (!viaHub && rules.canLaunchLocalPaymentDevice() &&
      (inputs.integration == PosIntegrationType::pavo || inputs.integration == PosIntegrationType::kpay)) {
    // Checked before StartSale, so that stopping here leaves no new sale open next to the earlier
    // one.
    const StaleRecordCheck stale = co_await recoverStaleRecord(request.showProcessingOverlay);
    if (stale.finalized && stale.paid) {
      if (deps_.ui) deps_.ui->showWarning(texts::earlierPaymentFinalized());
      co_return false;
    }
    // A busy terminal stops the new payment too; the code only selects the text. Without a code,
    // and with nothing finalized, the payment goes on silently.
    if (stale.busyCode) {
      if (deps_.ui) deps_.ui->showWarning(StaleRecordCheck::busyText(*stale.busyCode));
      co_return false;
    }
    if (stale.finalized) {
      // The earlier sale was booked not paid: nothing was taken for it, and
      // this payment goes on.
      ProjectLogger::info(lcPayments(), QStringLiteral("Payment: önceki cihaz ödemesi alınmamış olarak kapandı, yeni ödeme başlıyor"));
      if (deps_.ui) deps_.ui->showWarningToast(texts::earlierPaymentNotTaken());
    }
  }

  // 6. The error-report action around the rest.
  const qint64 startedMs = clock().steadyMs();
  if (deps_.reports) {
    Json context = Json::object();
    // Keeps what follows the first dot of the type's text, so a text of the form "A.cash" is
    // reported as "cash".
    context["paymentType"] = toString(request.paymentType).section(QLatin1Char('.'), 1).toStdString();
    context["clientType"] = clientTypeName(inputs.client).toStdString();
    context["totalAmount"] = request.totalAmount;
    deps_.reports->beginAction(QStringLiteral("payment"), context);
  }
  ProjectLogger::info(lcPayments(), QStringLiteral("💳 Payment Handler - ClientType: %1, SalesPointType: %2")
                                        .arg(clientTypeName(inputs.client), toString(inputs.salesPoint)));
  // C++ does not allow co_await inside a catch block. The exception is therefore stored and dealt
  // with after the block, a pattern that the other methods here repeat.
  std::exception_ptr failure;
  bool result = true;
  try {
    result = co_await takePayment(mounted, request, rules, basket, startedMs);
  } catch (...) {
    failure = std::current_exception();
  }
  // The failure is recorded inside the action, so its report names it; the
  // action ends on every way out.
  std::exception_ptr passedOn;
  if (failure) {
    try {
      // handleFailure leaves by an exception on each of its paths. Catching it here lets endAction
      // run first; the exception then goes on to the caller, so the initial true in result is not
      // returned after a failure.
      co_await handleFailure(failure, viaHub, basket, startedMs);
    } catch (...) {
      passedOn = std::current_exception();
    }
  }
  if (deps_.reports) deps_.reports->endAction();
  if (passedOn) std::rethrow_exception(passedOn);
  co_return result;
}

QCoro::Task<bool> PaymentHandlerService::takePayment(std::function<bool()> mounted, PaymentRequest request,
                                                     PaymentChannelRules rules, std::shared_ptr<PaymentBasket> basket,
                                                     qint64) {
  // A normal return is true on each path below and means that the sale was started or handed on,
  // not that the money was confirmed. Problems leave as exceptions.
  const auto keep = shared_from_this();
  const bool viaHub = rules.shouldUseSignalRForStartSale();
  // 7.
  const std::vector<PartialPaymentPart> parts = resolveParts(request);
  validateCash(parts, request.cashAmount, mounted());
  // 8.
  const bool hasLines = request.lineIds && !request.lineIds->isEmpty();
  // Marked before StartSale and tied to the sale in step 10, once the id is known. The order lets
  // the basket know the chosen lines before an answer about the sale can arrive.
  if (hasLines) basket->markPurchasedLineIds(request.lineIds);

  // 9. StartSale.
  std::optional<QString> saleId;
  StartedSale started;
  const PaymentChannelInputs inputs = deps_.channel ? deps_.channel() : PaymentChannelInputs{};
  const QString clientName = clientTypeName(inputs.client);
  if (viaHub) {
    ProjectLogger::info(
        lcPayments(),
        QStringLiteral("📡 SalesPersistentHub ile StartSale gönderiliyor (ClientType: %1)").arg(clientName));
    // Sending over the hub returns no sale id. saleId stays empty, and step 13 ends the payment
    // without opening a device from here.
    co_await startSaleViaHub(request, parts, basket);
    if (request.showProcessingOverlay && inputs.client == ClientType::ExternalDevice) showPaymentLoading();
  } else {
    ProjectLogger::info(lcPayments(),
                        QStringLiteral("🌐 Senaryo 1: Standalone + POS - Normal HTTP ile StartSale gönderiliyor"));
    started = co_await startSaleViaRest(request, parts, basket);
    // An empty id is treated like a missing one, so that it is not passed to a terminal or a
    // commit as if it named a sale.
    if (started.saleId && !started.saleId->isEmpty()) saleId = started.saleId;
    // Called ahead of the mounted check in step 11, so the caller learns the id even if its screen
    // closed during StartSale.
    if (saleId && request.onSaleStarted) request.onSaleStarted(*saleId);
  }

  // 10.
  const bool localDevice = rules.canLaunchLocalPaymentDevice();
  ProjectLogger::info(lcPayments(), QStringLiteral("Payment: StartSale dondu txnVar=%1 yerelCihaz=%2")
                                        .arg(boolText(saleId.has_value()), boolText(localDevice)));
  if (hasLines) basket->bindPendingPurchasedLineIdsSaleId(saleId);

  // 11.
  if (!mounted()) co_return true;

  // 12.
  if (deps_.ui) {
    // withoutSymbol is given whole kuruş, hence the factor 100. The rounding is needed because
    // 1.15 * 100 is slightly below 115 as a double, and cutting it off would show one kuruş too
    // little.
    deps_.ui->showSnackBar(texts::saleStartedSnack(saleId.value_or(QStringLiteral("-")),
                                                     KurusFormatter::withoutSymbol(qRound64(request.totalAmount * 100.0))),
                           kSnackBarMs);
  }

  // 13. The road.
  if (!saleId || !localDevice) {
    if (viaHub || !localDevice) {
      ProjectLogger::info(lcPayments(), QStringLiteral("✅ Lokal ödeme cihazı açılmadı (clientType: %1, signalR: %2)")
                                            .arg(clientName, boolText(viaHub)));
    }
    // Over the hub an empty id is expected, but on this road the terminal would have nothing to
    // book the payment on, so a known gateway makes it an error.
    if (!viaHub && localDevice && !saleId) {
      // A terminal would be driven, but the back-end gave no sale id.
      const auto gateway = gatewayFor(inputs.integration);
      if (gateway) throw std::runtime_error(texts::noSaleIdForDevice(gateway->displayName()).toStdString());
    }
    co_return true;
  }
  const auto gateway = gatewayFor(inputs.integration);
  // No gateway for the integration means that the payment is taken in the partner app, opened with
  // the sale id.
  if (!gateway) {
    if (!deps_.partnerApp) throw std::runtime_error(texts::partnerAppUnavailable().toStdString());
    co_await deps_.partnerApp->launchPaymentApp(*saleId, request.paymentType);
    co_return true;
  }
  // The gateway decides by the payment type of the whole request whether its terminal is needed. A
  // type that needs none falls through to the commit without a device below.
  if (gateway->requiresDevice(request.paymentType)) {
    ProjectLogger::info(lcPayments(), QStringLiteral("Payment: yerel cihaz odemesi bekleniyor"));
    if (!deps_.localDevice) throw std::runtime_error(texts::paymentDeviceUnavailable().toStdString());
    LocalDevicePaymentRunner::Sale sale;
    sale.gateway = gateway;
    sale.mode = rules.usesStandaloneDeviceMode() ? LocalDevicePaymentRunner::Mode::standalone
                                                 : LocalDevicePaymentRunner::Mode::connected;
    sale.parts = parts;
    sale.paymentType = request.paymentType;
    sale.saleId = *saleId;
    // Only the REST answer carries this data, and this point is reached only on the REST road,
    // since a hub sale has no id and has already returned.
    sale.saleExportDto = started.saleExportDto;
    sale.totalAmount = request.totalAmount;
    co_await deps_.localDevice->runSale(std::move(sale));
    co_return true;
  }
  // Cash received and change describe the whole payment, so they are passed on only when one cash
  // part covers it. For 80 paid with 100, the commit gets change 20 and cash 100; for 50 cash and
  // 30 card it gets neither.
  const bool singleCash = parts.size() == 1 && parts.front().paymentType == PaymentType::cash;
  auto withoutDevice = deps_.withoutDevice ? deps_.withoutDevice() : nullptr;
  if (!withoutDevice) throw std::runtime_error(texts::paymentWithoutDeviceUnavailable().toStdString());
  co_await withoutDevice->validateAndCommit(*saleId, singleCash ? request.changeAmount : std::nullopt,
                                            singleCash ? request.cashAmount : std::nullopt, paymentLabel(parts),
                                            inputs.integration == PosIntegrationType::kpay, request.totalAmount);
  co_return true;
}

QCoro::Task<StartedSale> PaymentHandlerService::startSaleViaRest(PaymentRequest request,
                                                                 std::vector<PartialPaymentPart> parts,
                                                                 std::shared_ptr<PaymentBasket> basket) {
  // REST gets an empty string for a missing customer, whereas the hub road turns an empty id into
  // no customer at all.
  const QString customerId = request.customerId.value_or(QString());
  std::vector<SalePlannedPayment> plans;
  PaymentType type = request.paymentType;
  if (type != PaymentType::partial) {
    PaymentType planned = type;
    // Bank transfer and link payments start as a card payment over REST.
    if (type == PaymentType::bankTransfer || type == PaymentType::linkPayment) planned = PaymentType::creditCard;
    SalePlannedPayment plan{planned, parts.front().amount, std::nullopt, std::nullopt};
    if (planned == PaymentType::foodCard) plan.foodCard = FoodCardType::multinet;
    // An amount of zero or none means that no cash figure was entered, and the plan then leaves it
    // out.
    if (planned == PaymentType::cash && request.cashAmount && *request.cashAmount > 0) {
      plan.cashReceivedAmount = request.cashAmount;
    }
    plans.push_back(plan);
  } else {
    plans = plannedPayments(parts, request.cashAmount);
  }
  // type still holds the cashier's choice, and only the plan was changed: a bank transfer of 80
  // goes out as bankTransfer with one credit card plan of 80.
  StartedSale started = co_await basket->startSale(type, customerId, request.lineIds, std::move(plans));
  co_return started;
}

QCoro::Task<void> PaymentHandlerService::startSaleViaHub(PaymentRequest request, std::vector<PartialPaymentPart> parts,
                                                         std::shared_ptr<PaymentBasket> basket) {
  // Stands outside the try, so a discount that waits for confirmation stops the payment before the
  // hub is touched and is not logged as a hub error.
  basket->guardAgainstPendingDiscount();
  std::exception_ptr failure;
  try {
    ProjectLogger::info(lcPayments(), QStringLiteral("🔍 SalesPersistentHub bağlantı durumu kontrol ediliyor..."));
    std::exception_ptr connectFailure;
    try {
      // Awaited first, so the record is built and sent only after the hub has been initialised.
      // The inner try gives a failed connection its own log line before the outer one reports the
      // StartSale as failed.
      if (deps_.salesHubInitialize) co_await deps_.salesHubInitialize();
    } catch (...) {
      connectFailure = std::current_exception();
    }
    if (connectFailure) {
      ProjectLogger::info(lcPayments(), QStringLiteral("⚠️ SalesPersistentHub bağlantısı kurulamadı: ") +
                                            exceptionText(connectFailure));
      std::rethrow_exception(connectFailure);
    }
    ProjectLogger::info(lcPayments(), QStringLiteral("✅ SalesPersistentHub bağlantısı hazır"));
    std::optional<QString> customer = request.customerId;
    if (customer && customer->isEmpty()) customer.reset();
    const Json record = basket->startSaleRecord(customer, request.lineIds, plannedPayments(parts, request.cashAmount));
    // Skipping a missing hook would let the flow go on and tell the cashier that a sale had
    // started, although nothing was sent.
    if (!deps_.salesHubStartSale) throw std::runtime_error("sales hub is not available");
    co_await deps_.salesHubStartSale(record);
    ProjectLogger::info(lcPayments(), QStringLiteral("✅ SalesPersistentHub ile StartSale başarıyla gönderildi"));
  } catch (...) {
    failure = std::current_exception();
  }
  if (failure) {
    ProjectLogger::error(lcPayments(),
                         QStringLiteral("❌ SalesPersistentHub ile StartSale hatası: ") + exceptionText(failure));
    std::rethrow_exception(failure);
  }
}

// Sorts the busy codes into two texts: "90" reads as a receipt still to be printed, any other code
// as an operation still running.
QString StaleRecordCheck::busyText(const QString& code) {
  return code == QLatin1String("90") ? texts::pavoReceiptPrintPending() : texts::pavoOperationRunning();
}

// Without a record, and also when the check itself fails, the result is an empty StaleRecordCheck
// and the new payment goes on. earlierPaymentsSettled is stricter: there a failed check holds the
// payment back.
QCoro::Task<StaleRecordCheck> PaymentHandlerService::recoverStaleRecord(bool mayShowWaiting) {
  StaleRecordCheck none;
  if (!deps_.hasPendingDeviceRecord || !deps_.hasPendingDeviceRecord()) co_return none;
  ProjectLogger::info(lcPayments(), QStringLiteral("StartSale öncesi eski/asılı yerel cihaz ödeme kaydı bulundu, "
                                                   "StartSale AÇILMADAN önce SESSİZCE kontrol ediliyor."));
  std::optional<int> owned;
  // The counter returned here goes back to dismissIfOwned, so that closing refers to this alert
  // and not to one opened later. Without permission to show waiting, owned stays empty and nothing
  // is closed.
  if (mayShowWaiting && deps_.ui) owned = deps_.ui->showLoading(texts::staleCheckTitle(), texts::staleCheckMessage());
  StaleRecordCheck found;
  std::exception_ptr failure;
  try {
    if (deps_.checkStaleDeviceRecord) found = co_await deps_.checkStaleDeviceRecord();
  } catch (...) {
    failure = std::current_exception();
  }
  // Comes before the failure is looked at, so the waiting alert is closed on both ways out.
  if (owned && deps_.ui) deps_.ui->dismissIfOwned(*owned);
  if (failure) {
    ProjectLogger::info(
        lcPayments(), QStringLiteral("StartSale öncesi eski kayıt kontrolü başarısız oldu: ") + exceptionText(failure));
    co_return none;
  }
  co_return found;
}

// Returns true only if the new payment may go on: nothing is open, the hooks to find out are not
// set, or the earlier payment ended unpaid. The other outcomes tell the cashier why and return
// false.
QCoro::Task<bool> PaymentHandlerService::earlierPaymentsSettled(bool mayShowWaiting, std::optional<QString> basketId) {
  const auto keep = shared_from_this();
  if (!deps_.hasOpenEarlierPayment || !deps_.hasOpenEarlierPayment(basketId) || !deps_.settleEarlierPayments) {
    co_return true;
  }
  ProjectLogger::info(lcPayments(), QStringLiteral("Payment: sonuçlanmamış önceki ödeme kaydı var, yeni ödeme öncesi kontrol ediliyor"));
  std::optional<int> owned;
  if (mayShowWaiting && deps_.ui) owned = deps_.ui->showLoading(texts::staleCheckTitle(), texts::partnerCheckMessage());
  // Starts from the cautious answer, which stays in place unless the hook returns another one.
  EarlierPaymentCheck found{EarlierPaymentCheck::Kind::stillOpen};
  std::exception_ptr failure;
  try {
    found = co_await deps_.settleEarlierPayments(basketId);
  } catch (...) {
    failure = std::current_exception();
  }
  if (owned && deps_.ui) deps_.ui->dismissIfOwned(*owned);
  if (failure) {
    // Not knowing is not settled: the new payment waits.
    ProjectLogger::error(lcPayments(), QStringLiteral("Payment: önceki ödeme kontrolü başarısız: ") + exceptionText(failure));
    found = EarlierPaymentCheck{EarlierPaymentCheck::Kind::stillOpen};
  }
  switch (found.kind) {
    case EarlierPaymentCheck::Kind::settled:
      ProjectLogger::info(lcPayments(), QStringLiteral("Payment: önceki ödeme sonuçlandı (ödenmedi), yeni ödeme başlıyor"));
      co_return true;
    case EarlierPaymentCheck::Kind::settledPaid:
      ProjectLogger::info(lcPayments(), QStringLiteral("Payment: önceki ödeme tamamlanmış, yeni ödeme başlatılmadı"));
      if (deps_.ui) deps_.ui->showWarning(texts::earlierPaymentFinalized());
      co_return false;
    case EarlierPaymentCheck::Kind::latePaymentTaken:
      ProjectLogger::info(lcPayments(), QStringLiteral("Payment: önceki satışın ödemesi sonradan alınmış, yeni ödeme başlatılmadı"));
      if (deps_.ui) deps_.ui->showWarning(texts::latePaymentHoldsBasket());
      co_return false;
    case EarlierPaymentCheck::Kind::stillOpen:
      break;
  }
  ProjectLogger::info(lcPayments(), QStringLiteral("Payment: önceki ödeme hâlâ açık, yeni ödeme başlatılmadı"));
  // Whatever the cashier decides in there, this press ends with false. Even after the earlier
  // payment has been ended, the new one has to be started by another press.
  co_await earlierPaymentStillOpen(std::move(found), mayShowWaiting);
  co_return false;
}

namespace {

// Shows the till's local time, whatever time zone the value carries.
QString clockText(const QDateTime& at) { return at.toLocalTime().toString(QStringLiteral("HH:mm")); }

// An amount of zero or less counts as unknown and gives an empty text. Otherwise 12.5 is handed to
// the formatter as 1250 kuruş.
QString amountShown(double amount) {
  return amount > 0 ? KurusFormatter::withoutSymbol(qRound64(amount * 100.0)) : QString();
}

}  // namespace

QCoro::Task<void> PaymentHandlerService::earlierPaymentStillOpen(EarlierPaymentCheck found, bool mayShowWaiting) {
  const auto keep = shared_from_this();
  // Times and amount are mentioned only if both the sale id and the start time are there;
  // otherwise the cashier gets the general text alone.
  const bool known = found.saleId && found.startedAt.isValid();
  // The limit itself already counts. With endableAt at 12:05, a press at 12:03 only shows the
  // times, while one at 12:05 offers to end the earlier payment. known is part of the condition,
  // so saleId can be read below without another test.
  const bool endable = known && found.endableAt.isValid() && found.endableAt <= clock().now();
  if (!endable || !deps_.askToEndEarlierPayment || !deps_.endEarlierPayment) {
    QString text = texts::earlierPaymentStillOpen();
    if (known) {
      text += QLatin1Char('\n') + texts::earlierPaymentStartedAt(clockText(found.startedAt), amountShown(found.amount),
                                                                  found.endableAt.isValid() ? clockText(found.endableAt)
                                                                                            : QString());
    }
    if (deps_.ui) deps_.ui->showWarning(text);
    co_return;
  }
  const QString started = clockText(found.startedAt);
  const QString amount = amountShown(found.amount);
  // Named: this compiler destroys a temporary argument of an awaited call twice.
  QString offer = texts::endEarlierPaymentOffer(started, amount);
  // This waits for the cashier's answer. A no changes nothing: the earlier payment stays open and
  // the question can come up again at the next press.
  const bool end = co_await deps_.askToEndEarlierPayment(std::move(offer));
  if (!end) {
    ProjectLogger::info(lcPayments(), QStringLiteral("Payment: kasiyer önceki ödemeyi beklemeye devam ediyor. SaleId: ") + *found.saleId);
    co_return;
  }
  ProjectLogger::info(lcPayments(), QStringLiteral("Payment: kasiyer önceki ödemenin beklemesini sonlandırıyor. SaleId: ") + *found.saleId);
  std::optional<int> owned;
  if (mayShowWaiting && deps_.ui) owned = deps_.ui->showLoading(texts::staleCheckTitle(), texts::partnerCheckMessage());
  // As in earlierPaymentsSettled, an exception counts as still open, so the cashier is not told
  // that a payment ended when this is not known.
  EarlierPaymentCheck ended{EarlierPaymentCheck::Kind::stillOpen};
  std::exception_ptr failure;
  try {
    ended = co_await deps_.endEarlierPayment(*found.saleId);
  } catch (...) {
    failure = std::current_exception();
  }
  if (owned && deps_.ui) deps_.ui->dismissIfOwned(*owned);
  if (failure) {
    ProjectLogger::error(lcPayments(), QStringLiteral("Payment: önceki ödemenin beklemesi sonlandırılamadı: ") + exceptionText(failure));
    ended = EarlierPaymentCheck{EarlierPaymentCheck::Kind::stillOpen};
  }
  if (!deps_.ui) co_return;
  // Each result gets a text, because the cashier asked for the ending. A payment found to be paid
  // in the meantime is reported as finalized, and a late payment reads as not ended, just like one
  // that is still open.
  switch (ended.kind) {
    case EarlierPaymentCheck::Kind::settled:
      deps_.ui->showWarning(texts::earlierPaymentEnded(started, amount));
      break;
    case EarlierPaymentCheck::Kind::settledPaid:
      deps_.ui->showWarning(texts::earlierPaymentFinalized());
      break;
    case EarlierPaymentCheck::Kind::stillOpen:
    case EarlierPaymentCheck::Kind::latePaymentTaken:
      deps_.ui->showWarning(texts::earlierPaymentNotEnded(started, amount));
      break;
  }
  co_return;
}

// ---------------------------------------------------------------- failures

QCoro::Task<void> PaymentHandlerService::handleFailure(std::exception_ptr failure, bool hubRoad,
                                                       std::shared_ptr<PaymentBasket> basket, qint64 startedMs) {
  const auto keep = shared_from_this();
  QString text;
  bool isProgramError = false;
  bool isException = false;
  bool timedOut = false;
  bool permissionDenied = false;
  std::optional<QString> gatewayMessage;
  std::optional<QString> refusedCode;
  QString refusedMessage;
  // Throwing the stored exception again sorts it by type. StartSaleRefused has to come before
  // std::exception, its base, or its code and bare message would be lost. Something that is no
  // std::exception sets neither flag and is passed on below without a text.
  try {
    std::rethrow_exception(failure);
  } catch (const std::logic_error& e) {
    isProgramError = true;
    text = QString::fromUtf8(e.what());
  } catch (const StartSaleRefused& e) {
    isException = true;
    text = QString::fromUtf8(e.what());
    refusedCode = e.errorCode();
    refusedMessage = e.message();
  } catch (const std::exception& e) {
    isException = true;
    text = QString::fromUtf8(e.what());
    timedOut = isTimeout(e);
    permissionDenied = ErrorMessageConfig::isPermissionDenied(text);
    gatewayMessage = ErrorMessageConfig::getApiGatewayMessage(ErrorValue(e));
  } catch (...) {
  }
  // Program errors are recorded but not shown in an alert from here. The report gets the raw text
  // as its detail, and a generic message as the displayed one if the text is empty or comes from
  // resolveParts.
  if (isProgramError) {
    QString recorded = text;
    if (recorded.startsWith(QLatin1String("partialParts: "))) recorded = ErrorMessageConfig::genericMessage();
    if (recorded.isEmpty()) recorded = ErrorMessageConfig::genericMessage();
    if (deps_.reports) deps_.reports->restateLastOrRecord(recorded, text, startedMs);
    std::rethrow_exception(failure);
  }
  if (!isException) std::rethrow_exception(failure);

  // Ends the loading state before any alert, since takePayment may have started it on the hub
  // road.
  hidePaymentLoading();
  // Found by text, so it works on both roads. On the REST road what() puts the code in front, as
  // in "Error.BasketAlreadyPaid: ...", which contains the word even if the message does not.
  if (text.contains(QLatin1String("BasketAlreadyPaid"))) {
    const QString basketId = basket->basketId().value_or(QString());
    ProjectLogger::info(
        lcPayments(),
        QStringLiteral("BasketAlreadyPaid yakalandı; stale paid basket yenileniyor. BasketId: ") + basketId);
    // The paid basket is cleared before the reload, so the old basket is gone even if the reload
    // then fails.
    basket->clearStalePaidBasketAfterAlreadyPaid(basketId);
    if (deps_.ui) deps_.ui->showWarning(texts::basketAlreadyPaid());
    std::exception_ptr reloadFailure;
    // A failed reload is only logged. The cashier has already been told that the basket is paid,
    // and that must stay the outcome of this payment.
    try {
      co_await basket->reload();
    } catch (...) {
      reloadFailure = std::current_exception();
    }
    if (reloadFailure) {
      ProjectLogger::error(lcPayments(), QStringLiteral("BasketAlreadyPaid sonrası active basket yenilenemedi: ") +
                                             exceptionText(reloadFailure));
    } else {
      ProjectLogger::info(lcPayments(), QStringLiteral("BasketAlreadyPaid sonrası active basket başarıyla yenilendi."));
    }
    if (deps_.reports) deps_.reports->restateLastOrRecord(texts::basketAlreadyPaid(), text, startedMs);
    // The caller gets this worded error instead of the original one, whose text went into the
    // report.
    throw PaymentStateError(texts::basketAlreadyPaid());
  }
  QString shown;
  const QString discountPending = texts::discountPending();
  // The order of these tests is the order of precedence: a pending discount and a timeout get the
  // same text on both roads, and only then do the hub and REST wordings part.
  if (text.contains(discountPending)) {
    shown = discountPending;
  } else if (timedOut) {
    shown = texts::startSaleNoAnswer();
  } else if (hubRoad) {
    // From the most specific source to the least: the gateway's own message, a missing permission,
    // a known error code in the text, a broken connection and last the generic text.
    if (gatewayMessage) {
      shown = *gatewayMessage;
    } else if (permissionDenied) {
      shown = texts::noPermission();
    } else if (auto coded = ErrorMessageConfig::getErrorCodeMessageFromText(text)) {
      shown = *coded;
    } else if (hub::readsAsSocketFailure(text)) {
      shown = texts::posDeviceUnreachable();
    } else {
      shown = ErrorMessageConfig::resolveGeneric(QStringLiteral("paymentHandler.startSale"), text);
    }
  } else {
    // A refused StartSale carries the basket's own text.
    QString detail = refusedCode ? refusedMessage : text;
    // For a refusal with the code "Error.X" and the message "M", what() reads "Error.X: M" but the
    // cashier sees only the prefix and "M". A refusal without a code uses what(), which is then
    // the message itself.
    detail.replace(QStringLiteral("Exception: "), QString());
    shown = texts::errorPrefix() + detail;
  }
  if (deps_.reports) deps_.reports->restateLastOrRecord(shown, text, startedMs);
  if (deps_.ui) deps_.ui->showError(shown);
  ProjectLogger::error(lcPayments(), QStringLiteral("❌ Payment handler hatası: ") + text);
  // Keeps the original exception for the caller, although the cashier has already seen its
  // message; run ends the report action before passing it on.
  std::rethrow_exception(failure);
}

// ---------------------------------------------------------------- master till

QCoro::Task<bool> PaymentHandlerService::payOnMaster(PaymentRequest request, std::shared_ptr<PaymentBasket> basket) {
  const auto keep = shared_from_this();
  const std::optional<QString> basketId = basket->basketId();
  // Without a basket id the master has nothing to charge, and the payment ends without a message.
  if (!basketId || basketId->isEmpty()) co_return false;
  // This flag is shared by all instances, while inFlight_ belongs to one service, so it also stops
  // a second payment that comes through another instance.
  if (loading().masterInFlight) {
    if (deps_.ui) deps_.ui->showWarning(texts::masterPaymentRunning());
    co_return false;
  }
  if (!deps_.master || !deps_.master->isConnected()) {
    if (deps_.ui) deps_.ui->showError(texts::masterNotConnected());
    co_return false;
  }
  // Set only after all early returns, since those would leave it set. From here on each path runs
  // through the lines after the try, which clear it.
  loading().masterInFlight = true;
  std::exception_ptr failure;
  MasterPaymentResult answer;
  try {
    // Can throw for a partial payment without parts; being inside the try, it still gets the flag
    // cleared.
    const std::vector<PartialPaymentPart> parts = resolveParts(request);
    if (request.lineIds && !request.lineIds->isEmpty()) basket->markPurchasedLineIds(request.lineIds);
    showPaymentLoading();
    MasterPaymentRequest payload;
    payload.basketId = *basketId;
    payload.paymentType = wireValue(request.paymentType);
    payload.totalAmount = request.totalAmount;
    payload.customerId = request.customerId;
    payload.cashAmount = request.cashAmount;
    payload.changeAmount = request.changeAmount;
    payload.lineIds = request.lineIds;
    for (const auto& part : parts) payload.parts.push_back({part.amount, wireValue(part.paymentType), part.givenAmount});
    answer = co_await deps_.master->pay(std::move(payload));
    // Ended before the alerts below, so the outcome is not shown while the till still counts as
    // loading.
    hidePaymentLoading();
    if (answer.outcome == MasterPaymentResult::Outcome::failed ||
        answer.outcome == MasterPaymentResult::Outcome::badRequest) {
      if (deps_.ui) deps_.ui->showError(masterRefusalText(answer.message));
    }
    // Only this flag announces a sale, not the outcome value. The notifiers run before the success
    // message, so the listeners are informed first.
    if (answer.isSuccessful) {
      SaleConfirmedNotifier::notifySaleConfirmed(true, SaleConfirmedFields{.isSuccessPayment = true});
      SaleConfirmedNotifier::runOnSaleSuccess();
      if (deps_.ui) deps_.ui->showSuccess(texts::paymentSucceeded());
    }
    // Reloads after each answer, whether paid or not, because the master may have changed the
    // basket.
    co_await basket->reload();
  } catch (...) {
    failure = std::current_exception();
  }
  // Reached after success and after an exception alike. hidePaymentLoading is repeated for the
  // case that pay threw before the call inside the try.
  loading().masterInFlight = false;
  hidePaymentLoading();
  if (failure) std::rethrow_exception(failure);
  // Only a busy master gives false. A failed or rejected payment also returns true here, after its
  // text has been shown.
  co_return answer.outcome != MasterPaymentResult::Outcome::busy;
}

// ---------------------------------------------------------------- without a screen

QCoro::Task<void> PaymentHandlerService::launchPaymentAppWithoutContext(QString id) {
  // Keeps the service alive until the launch ends, since the caller may drop its reference during
  // the wait. The three methods from here on skip handlePayment, so neither its one-at-a-time
  // check nor handleFailure applies, and exceptions go straight to the caller.
  const auto keep = shared_from_this();
  if (!deps_.partnerApp) throw std::runtime_error(texts::partnerAppUnavailable().toStdString());
  co_await deps_.partnerApp->launchPaymentAppWithoutContext(id);
}

// The caller supplies the complete sale, including its id and gateway; no StartSale is sent and no
// parts are checked here.
QCoro::Task<void> PaymentHandlerService::launchLocalDevicePaymentWithoutContext(LocalDevicePaymentRunner::Sale sale) {
  const auto keep = shared_from_this();
  if (!deps_.localDevice) throw std::runtime_error(texts::paymentDeviceUnavailable().toStdString());
  co_await deps_.localDevice->runSale(std::move(sale));
}

QCoro::Task<void> PaymentHandlerService::launchLocalDeviceCollectionWithoutContext(
    std::shared_ptr<const PaymentDeviceGateway> gateway, QString collectionId, double amount) {
  // A collection has its own id and amount and no basket, so nothing is marked or reloaded here.
  // The gateway is moved on to the runner, which shares its ownership during the collection.
  const auto keep = shared_from_this();
  if (!deps_.localDevice) throw std::runtime_error(texts::paymentDeviceUnavailable().toStdString());
  co_await deps_.localDevice->runCollection(std::move(gateway), std::move(collectionId), amount);
}

}  // namespace oklavo
