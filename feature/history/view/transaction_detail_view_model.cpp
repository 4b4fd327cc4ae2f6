/*
 * Runs the screen of one activity: it requests the detail, hands QML the maps made by
 * detail_content, and carries out the invoice, refund, refund-check and back-to-basket actions.
 * Calls come in through load() and runAction(); results come back as state changes of three
 * cubits, whose handlers close waits, show outcomes and leave the page. shown_ falls in
 * teardown(), and coroutines that go on using the page test it through a QPointer after each wait.
 * refundStarted_ marks that the page is waiting for a refund's outcome, and has to be set before
 * the request so that the first state is already taken as its own.
 */
#include "feature/history/view/transaction_detail_view_model.h"

#include <QPointer>
#include <QUrl>
#include <QVariantMap>

#include "kit/widgets/permission_gate.h"
#include "kit/navigation/app_navigator.h"
#include "kit/overlay/app_alert.h"
#include "kit/overlay/app_scaffold_messenger.h"
#include "core/config/app_environment.h"
#include "core/config/client_type.h"
#include "core/config/locator.h"
#include "core/hub/persistent_hub_service.h"
#include "core/router/app_router.h"
#include "core/session_mode/session_mode_controller.h"
#include "core/till_link/till_link_ports.h"
#include "core/utils/clock.h"
#include "core/diagnostics/log_categories.h"
#include "core/utils/project_logger.h"
#include "core/utils/unawaited.h"
#include "core/utils/url_launcher_helper.h"
#include "feature/basket/basket_routes.h"
#include "feature/history/cubit/convert_draft_invoice_cubit.h"
#include "feature/history/cubit/transaction_detail_cubit.h"
#include "feature/history/model/transaction_model.h"
#include "feature/history/view/transaction_detail_content.h"
#include "feature/sale_cancel/public/cancel_sale_cubit.h"
#include "feature/sales/sales_routes.h"
#include "l10n/history_texts_tr.h"
#include "l10n/sale_cancel_texts_tr.h"

namespace oklavo {

namespace detail_actions {

// Asks only whether there is an address. One that isOpenableInvoiceUrl refuses still brings up the
// receipt action, and openInvoice then answers with a toast.
bool hasInvoiceUrl(const TransactionDetailResult& d) { return d.invoiceUrl && !d.invoiceUrl->isEmpty(); }

bool canConvertToBasket(const TransactionDetailResult& d, std::optional<int> type) {
  // An absent type passes as a sale, as in isSaleKind.
  if (type && *type != 1 && *type != 2) return false;
  if (d.status == SalesStatus::cancelled) return false;
  return !hasInvoiceUrl(d);
}

bool canRefund(const TransactionDetailResult& d, std::optional<int> type, std::optional<int> status, bool running) {
  if (running) return false;
  if (type && *type != 1 && *type != 2) return false;
  // Both the caller's status and the detail's own are read, and the blocking test comes first.
  // Status 2 with a cancelled detail gives false; no status with a completed detail gives true.
  if (status == 3 || d.status == SalesStatus::cancelled) return false;
  return status == 2 || d.status == SalesStatus::completed;
}

bool isOpenableInvoiceUrl(const QString& url) {
  // Strict mode makes a malformed address invalid where the default mode would try to repair it.
  // QUrl lowers the scheme's letters, so "HTTPS" passes as well.
  const QUrl parsed(url, QUrl::StrictMode);
  return parsed.isValid() && parsed.scheme() == QLatin1String("https") && !parsed.host().isEmpty();
}

bool isSameShopDay(const std::optional<QDateTime>& operationDate, const QDateTime& now, const QTimeZone& zone) {
  // Without a usable date the draft counts as today's, so convertToBasket goes on without a
  // question.
  if (!operationDate || !operationDate->isValid()) return true;
  // Both moments are turned into days of the shop. At UTC+3, 22:30 UTC on the 3rd and 05:00 UTC on
  // the 4th are both the 4th, though their UTC dates differ.
  return operationDate->toTimeZone(zone).date() == now.toTimeZone(zone).date();
}

}  // namespace detail_actions

namespace {

std::optional<qint64> longFromText(const std::optional<QString>& text) {
  if (!text) return std::nullopt;
  bool ok = false;
  // The whole text has to be a number that fits: " 42 " gives 42, while "42a", an empty text or an
  // overflow gives no value, and not a 0 that could pass for an id.
  const qint64 n = text->trimmed().toLongLong(&ok);
  return ok ? std::optional<qint64>(n) : std::nullopt;
}

}  // namespace

TransactionDetailViewModel::TransactionDetailViewModel(QObject* parent)
    : QObject(parent),
      detail_(registeredOrNull<TransactionDetailCubit>()),
      cancels_(registeredOrNull<CancelSaleCubit>()),
      convert_(registeredOrNull<ConvertDraftInvoiceToBasketCubit>()) {
  // A cubit that is not registered stays null, and the methods test for that. onCancelState and
  // onConvertState use theirs untested because they are reached through these connections.
  if (detail_) connections_ << connect(detail_.get(), &CubitCore::stateChanged, this, [this] { onDetailState(); });
  if (cancels_) connections_ << connect(cancels_.get(), &CubitCore::stateChanged, this, [this] { onCancelState(); });
  if (convert_) connections_ << connect(convert_.get(), &CubitCore::stateChanged, this, [this] { onConvertState(); });
}

TransactionDetailViewModel::~TransactionDetailViewModel() { teardown(); }

void TransactionDetailViewModel::teardown() {
  // Makes a second call do nothing, so the destructor can call it after an earlier teardown.
  if (!shown_) return;
  refundWait_.cancel();
  shown_ = false;
  // Done before the detail cubit is closed, so a state change from closing it no longer reaches
  // this object.
  for (const auto& c : connections_) disconnect(c);
  // Only the detail cubit is closed. The refund and conversion cubits are left alone, as a request
  // of theirs may still be under way.
  if (detail_) detail_->close();
}

void TransactionDetailViewModel::load(const QVariantMap& args) {
  if (!detail_ || !shown_) return;
  // A page of the router is made before its arguments arrive: nothing to
  // ask for until they hold the activity, and the same one only once.
  const QString id = args.value(QStringLiteral("transactionId")).toString();
  if (id.isEmpty() || id == requestedId_) return;
  requestedId_ = id;
  // A type of 0 or below is left out, and the activity then counts as a sale. The status below is
  // taken as it is, 0 included.
  if (args.contains(QStringLiteral("activityType")) && args.value(QStringLiteral("activityType")).toInt() > 0) {
    activityType_ = args.value(QStringLiteral("activityType")).toInt();
  }
  if (args.contains(QStringLiteral("activityStatus")) && args.value(QStringLiteral("activityStatus")).isValid()) {
    activityStatus_ = args.value(QStringLiteral("activityStatus")).toInt();
  }
  // Type and status are stored first, so a state that arrives at once is already judged by them.
  unawaited(detail_->getActivityDetail(id));
}

// Whatever is neither loaded nor failed reads as loading, also before the first request. Without a
// cubit it is an error with an empty errorText().
QString TransactionDetailViewModel::state() const {
  if (!detail_) return QStringLiteral("error");
  if (detail_->state().isLoaded()) return QStringLiteral("loaded");
  if (detail_->state().isError()) return QStringLiteral("error");
  return QStringLiteral("loading");
}

QString TransactionDetailViewModel::errorText() const { return detail_ ? detail_->state().message : QString(); }

QString TransactionDetailViewModel::viewType() const {
  return detail_content::isSaleKind(activityType_) ? QStringLiteral("sale") : QStringLiteral("collection");
}

// Built anew on each read from the data the cubit holds now, and empty while there is none. The
// getters down to productTable() work the same way.
QVariantMap TransactionDetailViewModel::saleCard() const {
  if (!detail_ || !detail_->state().data) return {};
  return detail_content::saleCard(*detail_->state().data, activityType_, activityStatus_);
}

QVariantMap TransactionDetailViewModel::collection() const {
  if (!detail_ || !detail_->state().data) return {};
  return detail_content::collectionContent(*detail_->state().data, activityStatus_);
}

QVariantMap TransactionDetailViewModel::plainSection() const {
  if (!detail_ || !detail_->state().data) return {};
  return detail_content::plainSection(*detail_->state().data);
}

QVariantMap TransactionDetailViewModel::tabletPanel() const {
  if (!detail_ || !detail_->state().data) return {};
  return detail_content::tabletPanel(*detail_->state().data, activityType_, activityStatus_);
}

QVariantList TransactionDetailViewModel::products() const {
  if (!detail_ || !detail_->state().data) return {};
  return detail_content::productList(*detail_->state().data);
}

QVariantList TransactionDetailViewModel::productTable() const {
  if (!detail_ || !detail_->state().data) return {};
  return detail_content::productTable(*detail_->state().data);
}

bool TransactionDetailViewModel::canRefund() const {
  if (!detail_ || !detail_->state().data) return false;
  // A refund this page started and whose outcome has not come is not asked
  // for again (its request may still be carried out).
  // Nor is one asked for earlier (on this till, before a restart too)
  // whose outcome has not come, or that was confirmed.
  const bool running = refundStarted_ || refundRequestStatus() != int(CancelSaleCubit::RequestStatus::none) ||
                       (cancels_ && (std::holds_alternative<CancelSaleCommitting>(cancels_->state()) ||
                                     std::holds_alternative<CancelSaleCancelled>(cancels_->state())));
  // Any one of the signs blocks. The committing and cancelled states do so whichever sale they are
  // about, since no id is compared here, while refundRequestStatus() looks up this sale.
  return detail_actions::canRefund(*detail_->state().data, activityType_, activityStatus_, running);
}

bool TransactionDetailViewModel::canConvert() const {
  return detail_ && detail_->state().data && detail_actions::canConvertToBasket(*detail_->state().data, activityType_);
}

bool TransactionDetailViewModel::hasInvoiceUrl() const {
  return detail_ && detail_->state().data && detail_actions::hasInvoiceUrl(*detail_->state().data);
}

QVariantList TransactionDetailViewModel::actions() const {
  QVariantList out;
  // The names given here are the ones runAction() compares with, so the two have to change
  // together.
  const auto entry = [&](const char* action, const QString& label) {
    out << QVariantMap{{QStringLiteral("action"), QString::fromLatin1(action)}, {QStringLiteral("label"), label}};
  };
  if (hasInvoiceUrl()) entry("receipt", texts::history::viewReceipt());
  if (canRefund()) entry("refund", texts::history::createRefund());
  // Excludes the refund entry, which needs a request status of none. While the waiting dialog is
  // up it stays away; stopRefundWait() emits changed() so that it can appear.
  if (refundRequestStatus() == int(CancelSaleCubit::RequestStatus::open) && !loadingShown_) {
    entry("refundStatus", texts::history::refundStatusCheck());
  }
  if (canConvert()) entry("convertToBasket", texts::history::backToBasket());
  return out;
}

// A name not listed does nothing. `tablet` matters only to the conversion, which picks its target
// page by it.
void TransactionDetailViewModel::runAction(const QString& action, bool tablet) {
  if (action == QLatin1String("receipt")) {
    openInvoice();
  } else if (action == QLatin1String("refund")) {
    refund();
  } else if (action == QLatin1String("refundStatus")) {
    checkRefundRequest();
  } else if (action == QLatin1String("convertToBasket")) {
    convertToBasket(tablet);
  }
}

void TransactionDetailViewModel::openInvoice() {
  // No data and no address both become an empty text, which the test below refuses with the same
  // toast.
  const QString url = detail_ && detail_->state().data ? detail_->state().data->invoiceUrl.value_or(QString()) : QString();
  // The document comes from the network: only an https address is handed on.
  if (!detail_actions::isOpenableInvoiceUrl(url)) {
    AppNavigator::toasts().showErrorSnackBar(texts::history::invoiceUrlMissing());
    return;
  }
  // The address is there: a failure now is the opening's, not a missing address.
  UrlLauncherHelper::instance().openUrl(url, this, texts::history::invoiceOpenFailed());
}

void TransactionDetailViewModel::refund() {
  if (!detail_ || !detail_->state().data || !cancels_) return;
  // Without the right the gate has told the user so.
  if (!Can::guard(QString::fromLatin1(kRefundPermission))) return;
  // A copy, because the cubit may replace its data while the coroutine waits.
  const TransactionDetailResult d = *detail_->state().data;
  // The coroutine dereferences `d.id` without a further test and relies on this one.
  if (!d.id || d.id->isEmpty()) {
    AppNavigator::toasts().showErrorSnackBar(texts::history::refundIdMissing());
    return;
  }
  // What the coroutine needs is passed as parameters, which live in its frame. Captures would be
  // gone with the temporary lambda once this statement ends.
  auto cancels = cancels_;
  // The page may close while the question is open: `self` is checked after it.
  unawaited([](TransactionDetailResult d, std::shared_ptr<CancelSaleCubit> cancels,
               QPointer<TransactionDetailViewModel> self) -> QCoro::Task<void> {
    // Asked before the question, so the cashier does not confirm a refund that cannot start.
    if (const auto refused = co_await refundPreconditionError(cancels, *d.id, d.originalId)) {
      if (self && self->shown_) AppNavigator::toasts().showErrorSnackBar(*refused);
      co_return;
    }
    if (!self || !self->shown_) co_return;
    ConfirmOptions options;
    options.title = texts::history::refundConfirmTitle();
    options.confirmText = texts::history::yes();
    options.cancelText = texts::history::no();
    // The question needs a button: a tap beside it does not close it.
    options.barrierDismissible = false;
    const bool confirmed = co_await AppNavigator::alerts().showConfirm(texts::history::refundConfirmText(), options);
    // A "yes" given after the page has closed starts nothing.
    if (!confirmed || !self || !self->shown_) co_return;
    // Set before the request, because onCancelState ignores most states while it is false. With
    // the signal it also takes the refund entry off the actions.
    self->refundStarted_ = true;
    Q_EMIT self->changed();
    // The waiting dialog stays until the outcome arrives (onCancelState), the
    // cashier leaves it or it has waited long enough.
    self->showRefundWait();
    CancelSaleOptions o;
    if (d.totalAmount) o.amount = d.totalAmount->value;
    o.invoiceNo = d.invoiceNumber;
    // The operation's id names the order; without one the sale's own id stands in.
    o.orderNo = d.operationId ? d.operationId : d.id;
    o.saleNumber = d.originalId;
    // An original id that is not a plain number, such as "A7", leaves providerSaleId unset.
    if (const auto n = longFromText(d.originalId)) o.providerSaleId = *n;
    // The first reference that is not empty is used: of none, "", "R1" and "R2" it takes "R1".
    for (const auto& p : d.paymentBreakdowns) {
      if (p.transactionReference && !p.transactionReference->isEmpty()) {
        o.transactionReference = p.transactionReference;
        break;
      }
    }
    // The outcome is not read here but arrives in onCancelState. The coroutine holds the cubit
    // itself, so the request outlives the page.
    co_await cancels->requestCancel(*d.id, d.originalId, o);
  }(d, cancels, QPointer<TransactionDetailViewModel>(this)));
}

int TransactionDetailViewModel::refundRequestStatus() const {
  if (!cancels_ || !detail_ || !detail_->state().data) return int(CancelSaleCubit::RequestStatus::none);
  const TransactionDetailResult& d = *detail_->state().data;
  // Without a sale id there is nothing to look up, and `none` by itself does not block a refund.
  if (!d.id || d.id->isEmpty()) return int(CancelSaleCubit::RequestStatus::none);
  return int(cancels_->requestStatus(*d.id, d.originalId));
}

void TransactionDetailViewModel::onDetailState() {
  Q_EMIT changed();
  if (!shown_ || requestChecked_ || !detail_ || !detail_->state().isLoaded()) return;
  // Set before the check, so later loaded states do not start it again.
  requestChecked_ = true;
  // A refund asked for earlier whose outcome has not come: the page says so
  // and asks the back-end at once.
  if (refundRequestStatus() == int(CancelSaleCubit::RequestStatus::open)) checkRefundRequest();
}

void TransactionDetailViewModel::checkRefundRequest() {
  // checkingRequest_ keeps a tap on the status entry from starting a second check while one is
  // running.
  if (!cancels_ || !detail_ || !detail_->state().data || checkingRequest_) return;
  const TransactionDetailResult d = *detail_->state().data;
  if (!d.id || d.id->isEmpty()) return;
  // A confirmation the back-end gives ends the page as a refund's outcome
  // (the page waits for it as for its own refund, unless it does already).
  checkingRequest_ = true;
  // Remembers whether the page was already waiting for its own refund, because the flag is
  // overwritten on the next line.
  const bool waitedAlready = refundStarted_;
  refundStarted_ = true;
  Q_EMIT changed();
  unawaited([](TransactionDetailResult d, std::shared_ptr<CancelSaleCubit> cancels,
               QPointer<TransactionDetailViewModel> self, bool waitedAlready) -> QCoro::Task<void> {
    const CancelSaleCubit::RequestStatus status = co_await cancels->recheckRequest(*d.id, d.originalId);
    if (!self || !self->shown_) co_return;
    self->checkingRequest_ = false;
    // A flag that has fallen during the wait means onCancelState has dealt with the outcome, so
    // there is nothing left to restore or announce.
    if (!self->refundStarted_) co_return;
    // Taken back only when this check had set it. A page that waits for its own refund goes on
    // waiting, so a late outcome still ends it.
    if (!waitedAlready) self->refundStarted_ = false;
    Q_EMIT self->changed();
    if (status == CancelSaleCubit::RequestStatus::open) {
      AppNavigator::toasts().showWarningSnackBar(texts::sale_cancel::requestStillOpen());
    }
  }(d, cancels_, QPointer<TransactionDetailViewModel>(this), waitedAlready));
}

bool TransactionDetailViewModel::linkedTillReachesPosDevice(const SlaveSalesRelay* relay) {
  return relay && relay->isConnected();
}

// In slave mode this till's own collection hub is not looked at, even if it is connected.
bool TransactionDetailViewModel::canReachPosDevice() {
  if (const auto modes = registeredOrNull<SessionModeController>(); modes && modes->isSlave()) {
    // A linked till reaches the device only through its master's link.
    return linkedTillReachesPosDevice(registeredOrNull<SlaveSalesRelay>().get());
  }
  const auto collectionHub = registeredOrNull<hub::CollectionPersistentHubService>();
  return collectionHub && collectionHub->isConnected();
}

QCoro::Task<std::optional<QString>> TransactionDetailViewModel::refundPreconditionError(
    std::shared_ptr<CancelSaleCubit> cancels, QString saleId, std::optional<QString> originalId) {
  const ClientType client = AppEnvironment::isSet() ? AppEnvironment::current().clientType() : buildClientType();
  // No value means the refund may go on. Only an external device needs the connection, so other
  // clients pass without a look at the relay or hub.
  if (client != ClientType::ExternalDevice || canReachPosDevice()) co_return std::nullopt;
  // Without the device only a refund the till carries out itself can go on.
  bool deviceless = false;
  // Asked only when the device is out of reach. Without a cubit the answer stays false and the
  // refund is refused.
  if (cancels) deviceless = co_await cancels->isKPayDevicelessRefund(std::move(saleId), std::move(originalId));
  if (deviceless) co_return std::nullopt;
  co_return texts::history::posDeviceMissing();
}

void TransactionDetailViewModel::showLoading(std::optional<QString> message) {
  AppAlert& alerts = AppNavigator::alerts();
  unawaited(alerts.showLoading(std::nullopt, std::move(message)));
  // Read right after the dialog is shown, so the count stands for this one. closeLoading() hands
  // it to dismissIfOwned(), so no other dialog may be shown between the two lines.
  loadingShown_ = alerts.shownCount();
}

void TransactionDetailViewModel::closeLoading() {
  // Ends the time limit together with the dialog, whoever closes it. For a loading dialog without
  // a limit there is nothing to stop.
  refundWait_.cancel();
  if (!loadingShown_) return;
  AppNavigator::alerts().dismissIfOwned(*loadingShown_);
  // Makes a second call return early, so several paths may ask for the close.
  loadingShown_.reset();
}

void TransactionDetailViewModel::showRefundWait() {
  AppAlert& alerts = AppNavigator::alerts();
  // The task is kept and awaited further down, because the count has to be read while the dialog
  // is up and not after it has ended.
  QCoro::Task<bool> waiting =
      alerts.showLeavableLoading(std::nullopt, texts::history::refundRunning(), texts::history::refundLeaveWait());
  loadingShown_ = alerts.shownCount();
  const QPointer<TransactionDetailViewModel> self(this);
  unawaited([](QCoro::Task<bool> waiting, QPointer<TransactionDetailViewModel> self) -> QCoro::Task<void> {
    const bool left = co_await std::move(waiting);
    // Only leaving by the cashier counts here; a dialog closed by closeLoading() has been dealt
    // with already.
    if (left && self) self->stopRefundWait();
  }(std::move(waiting), self));
  // The outcome, the cashier or this timer may end the wait. The first one closes the dialog and
  // clears loadingShown_, and stopRefundWait() then returns at once for the others.
  refundWait_ = defaultTimers().singleShot(kRefundWaitMs, [self] {
    if (self) self->stopRefundWait();
  });
}

void TransactionDetailViewModel::stopRefundWait() {
  if (!loadingShown_ || !shown_) return;
  // Only the dialog goes; refundStarted_ stays true. The refund may still be carried out, and its
  // late outcome then ends the page through onCancelState.
  closeLoading();
  // The open request can be asked about now.
  Q_EMIT changed();
  ProjectLogger::info(lcSaleCancel(), QStringLiteral("İade sonucu gelmeden bekleme ekranı kapatıldı"));
  AppNavigator::toasts().showWarningSnackBar(texts::history::refundOutcomePending());
}

// The timer's handle is detached and not stored like refundWait_, so teardown() does not cancel it
// and the message comes after the page has closed.
void TransactionDetailViewModel::showSuccessSoon(QString message) {
  // The page is gone by then: nothing of it is captured.
  systemTimers()
      .singleShot(kSuccessDelayMs, [message] { unawaited(AppNavigator::alerts().showSuccess(message)); })
      .detach();
}

QString TransactionDetailViewModel::refundErrorText(const QString& message) {
  // The words are looked for anywhere in the text and in any case: "Hub timeout" becomes the
  // missing-device text, and a message without them is shown unchanged.
  const QString lowered = message.toLower();
  for (const char* device : {"not connected", "notfoundconnecteddevice", "hub"}) {
    if (lowered.contains(QLatin1String(device))) return texts::history::posDeviceMissing();
  }
  // Apart from the list above because "ğ" and "ı" are not in Latin-1 and need a UTF-16 literal.
  if (lowered.contains(QStringLiteral("bağlı değil"))) return texts::history::posDeviceMissing();
  return message;
}

bool TransactionDetailViewModel::namesShownSale(const QString& saleRef) const {
  if (!detail_ || !detail_->state().data) return false;
  const TransactionDetailResult& d = *detail_->state().data;
  // Both sides go through the same conversion, so ids are compared in the form used for the commit
  // and not as they were written.
  const auto bare = [](const QString& id) { return CancelSaleCubit::saleIdForCommit(id, id); };
  const QString wanted = bare(saleRef);
  // An empty reference would otherwise match a sale whose own id comes out empty.
  if (wanted.isEmpty()) return false;
  return (d.id && bare(*d.id) == wanted) || (d.originalId && bare(*d.originalId) == wanted);
}

void TransactionDetailViewModel::onCancelState() {
  Q_EMIT changed();
  if (!shown_) return;
  // A copy, since `cancelled` points into it and reset() below replaces the cubit's own state.
  const CancelSaleState state = cancels_->state();
  // The refund of the shown sale came (a request left earlier, on this page
  // or before it was opened): the page ends as after its own refund.
  const auto* cancelled = std::get_if<CancelSaleCancelled>(&state);
  // States of another sale's refund end here. Without a wait of its own, the page reacts only to a
  // completed refund that names its sale. States with no branch below, such as committing, leave
  // the wait running.
  if (!refundStarted_ && !(cancelled && namesShownSale(cancelled->saleId))) return;
  if (cancelled) {
    // Falls before the page is left; checkRefundRequest() reads it after its wait as the sign that
    // the outcome has been handled.
    refundStarted_ = false;
    closeLoading();
    // The list reloads itself when it sees the refund committed. The late
    // outcome of a request the cubit announced itself is not told twice.
    if (buildClientType() != ClientType::POS && !cancels_->outcomeAnnounced()) showSuccessSoon(texts::history::refundDone());
    // Comes last, because the page may be taken down by it.
    back();
  } else if (std::holds_alternative<CancelSaleNotCancelled>(state)) {
    refundStarted_ = false;
    closeLoading();
    // The flag is already down, so a state change caused by the reset stops at the test above.
    cancels_->reset();
  } else if (const auto message = cancelSaleErrorMessage(state)) {
    refundStarted_ = false;
    closeLoading();
    // A POS build shows no message from here, but its wait is closed and the cubit reset all the
    // same.
    if (buildClientType() != ClientType::POS) unawaited(AppNavigator::alerts().showError(refundErrorText(*message)));
    cancels_->reset();
  }
}

void TransactionDetailViewModel::convertToBasket(bool tablet) {
  // Kept for onConvertState, which learns of the success later and has to choose the page by it.
  tablet_ = tablet;
  if (!convert_ || !detail_ || !detail_->state().data) return;
  const QString id = detail_->state().data->id.value_or(QString());
  if (id.isEmpty()) {
    AppNavigator::toasts().showErrorSnackBar(texts::history::invoiceIdMissing());
    return;
  }
  // A draft of the shop's present day is converted without a question.
  if (detail_actions::isSameShopDay(detail_->state().data->operationDate, defaultClock().now(), shopTimeZone())) {
    unawaited(convert_->convertDraftInvoiceToBasket(id));
    return;
  }
  // The reports of the draft's own day change and the invoice is dated
  // today: only on the cashier's "yes". The page may close meanwhile.
  unawaited([](QString id, std::shared_ptr<ConvertDraftInvoiceToBasketCubit> convert,
               QPointer<TransactionDetailViewModel> self) -> QCoro::Task<void> {
    // Named arguments: g++ 12 destroys a defaulted argument of a call
    // awaited in a coroutine twice.
    ConfirmOptions options;
    QString question = texts::history::earlierDraftConfirmText();
    const bool confirmed = co_await AppNavigator::alerts().showConfirm(std::move(question), std::move(options));
    if (!confirmed || !self || !self->shown_) co_return;
    co_await convert->convertDraftInvoiceToBasket(id);
  }(id, convert_, QPointer<TransactionDetailViewModel>(this)));
}

void TransactionDetailViewModel::onConvertState() {
  if (!shown_) return;
  using Kind = ConvertDraftInvoiceToBasketState::Kind;
  // A copy, so the kind, invoice id and message stay together while the branches act on the cubit.
  const ConvertDraftInvoiceToBasketState s = convert_->state();
  if (s.kind == Kind::loading) {
    showLoading(std::nullopt);
  } else if (s.kind == Kind::needsConflictResolution) {
    // The loading dialog has to go before the question is put up.
    closeLoading();
    auto convert = convert_;
    // Holds only the cubit and the invoice id, so an answer counts even if the page has closed
    // meanwhile.
    unawaited([](std::shared_ptr<ConvertDraftInvoiceToBasketCubit> convert, QString invoiceId) -> QCoro::Task<void> {
      ConfirmOptions options;
      options.title = texts::history::conflictTitle();
      options.confirmText = texts::history::parkBasket();
      options.cancelText = texts::history::cancelBasket();
      options.barrierDismissible = false;
      const std::optional<bool> park = co_await AppNavigator::alerts().showChoice(texts::history::conflictText(), options);
      // Three answers are possible: true parks the basket, false cancels it, and no answer leaves
      // the conflict as it is.
      if (!park) co_return;
      co_await convert->resolveConflict(invoiceId, *park ? ConflictResolution::park : ConflictResolution::cancel);
    }(convert, s.invoiceId));
  } else if (s.kind == Kind::success) {
    closeLoading();
    showSuccessSoon(texts::history::draftConverted());
    // On to the basket: its own page on phones, the sales screen on tablets;
    // from the dialog the list's route gives way.
    const bool tablet = tablet_;
    // The owner may destroy this object in answer to the signal, so from here on only the local
    // `tablet` is used and no member.
    if (embedded_) Q_EMIT closeRequested();
    if (auto router = AppNavigator::router()) {
      router->replaceNamed(tablet ? kSalesRoute.text() : kBasketRoute.text());
    }
  } else if (s.kind == Kind::retryRequired) {
    closeLoading();
    unawaited(AppNavigator::alerts().showError(texts::history::basketChanged()));
    // Puts the cubit back so that the conversion can be started afresh after the message.
    convert_->reset();
  } else if (s.kind == Kind::error) {
    closeLoading();
    unawaited(AppNavigator::alerts().showError(s.message));
  }
}

void TransactionDetailViewModel::setEmbedded(bool embedded) {
  if (embedded_ == embedded) return;
  embedded_ = embedded;
  Q_EMIT embeddedChanged();
}

void TransactionDetailViewModel::back() {
  // In a dialog the route belongs to the page underneath, so a pop would take that away; the owner
  // is asked to close the dialog.
  if (embedded_) {
    Q_EMIT closeRequested();
    return;
  }
  if (auto router = AppNavigator::router()) router->pop();
}

}  // namespace oklavo

#include "moc_transaction_detail_view_model.cpp"
