/*
 * Turns a return link from the partner's payment app into a committed outcome and tells the
 * cashier. handleUri filters and parses a link, then offers it in turn to the pending collection,
 * an orphan collection, a pending cancel and last a sale. Sales with a record go through settle,
 * one at a time, and so do the checks a timer repeats while anything is open. Payments taken after
 * their sale was booked unpaid move through stages of their own until refunded or booked. The
 * object may be destroyed during an await, so coroutines hold a QPointer and test it before using
 * members again.
 */
#include "core/partner_payment/partner_payment_callbacks.h"

#include <QPointer>
#include <algorithm>
#include <QUrl>
#include <nlohmann/json.hpp>

#include "core/cache/payment_pairing_stores.h"
#include "core/config/error_message_config.h"
#include "core/enum/http_status_code.h"
#include "core/http/http_types.h"
#include "core/partner_payment/partner_return_link.h"
#include "core/service/cache_service.h"
#include "core/utils/deep_link_source.h"
#include "core/utils/exception_text.h"
#include "core/utils/formatters.h"
#include "core/utils/project_logger.h"
#include "core/utils/unawaited.h"
#include "l10n/partner_payment_texts_tr.h"

namespace oklavo {

namespace t = l10n::partner;

namespace {

QString quoted(const std::optional<QString>& value) {
  return QLatin1Char('"') + value.value_or(QStringLiteral("null")) + QLatin1Char('"');
}

// An error raised inside the chain that `handleUri` reports as a failed record.
class ChainError : public std::runtime_error {
 public:
  explicit ChainError(const QString& message) : std::runtime_error(message.toStdString()) {}
};

// A commit the back-end answered with a refusal that sending it again
// cannot change (a 4xx answer other than an authorisation, time-out or
// rate limit). Transport failures and 5xx answers are tried again.
std::optional<int> answeredStatus(std::exception_ptr failure) {
  // Two exception types can carry an HTTP status. Anything else, such as the runtime_error for a
  // hub that is not connected, leaves this empty and so counts as worth another try.
  std::optional<int> status;
  try {
    std::rethrow_exception(failure);
  } catch (const CommitSaleError& e) {
    status = e.statusCode();
  } catch (const http::HttpFailure& e) {
    status = e.statusCode();
  } catch (...) {
  }
  return status;
}

// Examples: 400, 404 and 409 are final; 401, 408, 429, 500 and a failure without a status are not.
// settleOnce deletes the sale's record on true, so a status that counts as final here gets no
// further retry.
bool refusedForGood(std::exception_ptr failure) {
  const std::optional<int> status = answeredStatus(failure);
  return status && *status >= 400 && *status < 500 && *status != 401 && *status != 408 && *status != 429;
}

// What the cashier reads of a commit that did not go through: the till's
// own words, never the failure's text (English and technical).
QString shownCommitFailure(std::exception_ptr failure) {
  if (!refusedForGood(failure)) return t::commitWillBeRetried();
  // A final refusal has a status by now, so it can be looked up; a status without a text of its
  // own gets the generic message.
  return ErrorMessageConfig::getStatusCodeMessage(statusCodeOf(answeredStatus(failure)))
      .value_or(ErrorMessageConfig::genericMessage());
}

}  // namespace

// clock_ and timers_ are initialised from s_, so s_ has to be declared before them in the class.
PartnerPaymentCallbacks::PartnerPaymentCallbacks(PartnerCallbackServices services, QObject* parent)
    : QObject(parent), s_(std::move(services)), clock_(clockOr(s_.clock)), timers_(timersOr(s_.timers)) {}

QCoro::Task<void> PartnerPaymentCallbacks::handleStartupLinks(DeepLinkSource& source) {
  const QPointer<PartnerPaymentCallbacks> self(this);
  // These are not awaited, so they run interleaved with each other and with the initial link. If
  // the same link arrives both ways, the duplicate check in handleUri drops the second.
  for (const QString& waiting : source.takeWaiting()) unawaited(handleUri(waiting, QStringLiteral("stream")));
  if (const auto initial = source.initialLink()) {
    co_await handleUri(*initial, QStringLiteral("initial"));
    if (!self) co_return;
  }
}

// Compares with the last remembered link alone: A, B, A in quick succession handles A twice, while
// A, A handles it once. A dropped repeat is not remembered again, so it does not extend the
// window. The steady clock keeps a change of the wall time out of the measure.
bool PartnerPaymentCallbacks::wasRecentlyHandled(const QString& link) const {
  return hasLastLink_ && link == lastLink_ && clock_.steadyMs() - lastLinkAtMs_ < kDuplicateWindowMs;
}

void PartnerPaymentCallbacks::remember(const QString& link) {
  lastLink_ = link;
  lastLinkAtMs_ = clock_.steadyMs();
  hasLastLink_ = true;
}

// One place for what the cashier and the listeners learn of an outcome. The log and the toast get
// the text with its mark in front, the signal gets the bare title and message, and the signal goes
// out even when no toast callback is set.
void PartnerPaymentCallbacks::report(const QString& title, const QString& message, const Json& payload, bool success) {
  const QString text = QStringLiteral("📌 ") + title + QStringLiteral(" - ") + message;
  ProjectLogger::diagnostic(lcPartnerPayment(), text);
  ProjectLogger::diagnostic(lcPartnerPayment(),
                            QStringLiteral("📦 Deeplink response payload: ") + QString::fromStdString(payload.dump()));
  if (success) {
    if (s_.successToast) s_.successToast(text);
  } else if (s_.warningToast) {
    s_.warningToast(text);
  }
  Q_EMIT reported(title, message, success);
}

QCoro::Task<void> PartnerPaymentCallbacks::handleUri(QString link, QString source) {
  const QPointer<PartnerPaymentCallbacks> self(this);
  try {
    // The collection store reads from these settings, so they are loaded before the link is looked
    // at. A failed load is logged and the link is handled all the same, because it may carry the
    // answer to a payment.
    if (s_.settings) co_await s_.settings->init();
    if (!self) co_return;
  } catch (...) {
    ProjectLogger::error(lcPartnerPayment(), QStringLiteral("❌ Ayarlar yüklenemedi: ") + currentExceptionText());
  }
  // No await lies between this check and remember below, so two coroutines on the same thread
  // carrying the same link cannot both get past it.
  if (wasRecentlyHandled(link)) {
    ProjectLogger::diagnostic(lcPartnerPayment(), QStringLiteral("⚠️ Aynı deeplink kısa aralıkla tekrar geldi, atlanıyor: ") + link);
    co_return;
  }
  remember(link);
  ProjectLogger::info(lcPartnerPayment(), QStringLiteral("🔗 DEEPLINK (%1) [prod]: %2").arg(source, link));
  // Ends without linkHandled, unlike the links rejected below, since the local payment bridge
  // deals with this one.
  if (PartnerReturnLink::isPavoResultIntent(link)) {
    ProjectLogger::diagnostic(lcPartnerPayment(),
                              QStringLiteral("ℹ️ PAVO sonuç intent'i deeplink dinleyicisine geldi, yerel ödeme köprüsüne bırakıldı: ") + link);
    co_return;
  }
  // StrictMode makes a malformed address invalid, where Qt's tolerant mode would try to repair it.
  const QUrl url(link, QUrl::StrictMode);
  if (!url.isValid() || !PartnerReturnLink::isReturnLink(url, s_.webHost)) {
    ProjectLogger::diagnostic(lcPartnerPayment(), QStringLiteral("ℹ️ İlgisiz deeplink, işlenmedi: ") + link);
    Q_EMIT linkHandled(link, false);
    co_return;
  }
  auto parsed = PartnerReturnLink::parse(url, source, clock_.now());
  // parse gives either a link or a text naming the problem, so holding a QString means the link
  // was rejected.
  if (const QString* problem = std::get_if<QString>(&parsed)) {
    ProjectLogger::error(lcPartnerPayment(), QStringLiteral("⚠️ Tesvo dönüş bağlantısı reddedildi (%1): %2").arg(*problem, link));
    Q_EMIT linkHandled(link, false);
    co_return;
  }
  const PartnerReturnLink callback = std::get<PartnerReturnLink>(std::move(parsed));
  try {
    // Each handler returns true once it has claimed the link, and false hands it on. The order
    // matters: the orphan check has to come before cancel and sale, or a "c-" link whose pending
    // id is lost would be read as a refund or a sale. A pending cancel likewise comes before the
    // sales.
    bool taken = co_await handleCollection(callback);
    if (!self) co_return;
    if (!taken) taken = co_await handleOrphanCollection(callback);
    if (!self) co_return;
    if (!taken) taken = co_await handleCancel(callback);
    if (!self) co_return;
    if (!taken) co_await handleSale(callback);
  } catch (const std::exception& e) {
    // Whatever a handler lets out, ChainError included, becomes one failed report. linkHandled is
    // still sent with true afterwards, because the link was one for this object.
    if (!self) co_return;
    report(t::escapeTitle(callback.isSuccess(), true), t::escapeMessage(true, QString::fromUtf8(e.what())),
           callback.payload(), false);
  } catch (...) {
    if (!self) co_return;
    report(t::escapeTitle(callback.isSuccess(), false), t::escapeMessage(false, currentExceptionText()),
           callback.payload(), false);
  }
  if (self) Q_EMIT linkHandled(link, true);
}

// Sends the outcome over REST when the hubs are bypassed and over the hub otherwise. A missing
// callback throws and does not return quietly: the callers then report a failed save, and the
// collection is not taken for confirmed.
QCoro::Task<void> PartnerPaymentCallbacks::confirmCollection(CommitInvoiceCollectionRequest request) {
  if (s_.hubsBypassed && s_.hubsBypassed()) {
    if (!s_.commitCollectionOverRest) throw std::runtime_error("collection commit over REST is not available");
    co_await s_.commitCollectionOverRest(request);
  } else {
    if (!s_.confirmCollectionOnHub) throw std::runtime_error("CollectionPersistentHub not connected, cannot confirm collection");
    co_await s_.confirmCollectionOnHub(request);
  }
}

// Answers the link for the collection this till is waiting on. With pending id 42 the expected
// reference is "c-42": that one, or a link without a reference, is taken; "c-7" is claimed and
// dropped with a log line; a reference that is not a collection's returns false and goes on to the
// later handlers. Without a pending id the link goes on as well.
QCoro::Task<bool> PartnerPaymentCallbacks::handleCollection(const PartnerReturnLink& callback) {
  if (!s_.settings) co_return false;
  CurrentCollectionPaymentStore store(s_.settings);
  const std::optional<QString> pending = store.pendingCollectionId();
  if (!pending) co_return false;
  const QString expected = QStringLiteral("c-") + *pending;
  const auto& code = callback.referenceCode();
  if (code && !callback.isCollectionReference()) co_return false;  // a sale's link: not for this collection
  if (code && *code != expected) {
    ProjectLogger::error(lcPartnerPayment(),
                         QStringLiteral("⚠️ Tesvo dönüşü başka bir tahsilata ait, yoksayıldı. Ref: %1, bekleyen: %2").arg(*code, expected));
    co_return true;
  }
  // A second link may come in while the first still awaits the partner status or the commit. It is
  // claimed, so no later handler sees it, but it is not committed again.
  if (collectionInFlight_) {
    ProjectLogger::info(lcPartnerPayment(), QStringLiteral("⚠️ Tahsilat onayı zaten sürüyor, dönüş yoksayıldı. CollectionId: ") + *pending);
    co_return true;
  }
  const QPointer<PartnerPaymentCallbacks> self(this);
  collectionInFlight_ = true;
  const auto settings = s_.settings;
  if (s_.hidePaymentLoading) s_.hidePaymentLoading();
  bool isSuccess = callback.isSuccess();
  QString reason = callback.reasonOrDefault();
  // The success is the partner service's word, as the back-end has it (by
  // the id the app was opened with).
  if (isSuccess && s_.partnerStatus) {
    const PartnerPaymentStatus status = co_await s_.partnerStatus(*pending);
    if (!self) co_return true;
    // Nothing is committed on an unclear answer. The pending id stays stored and the flag is
    // lowered, so a later return of the app can be tried afresh.
    if (!status.isPaid()) {
      collectionInFlight_ = false;
      ProjectLogger::error(lcPartnerPayment(), QStringLiteral("⚠️ Tahsilat başarısı sunucuda doğrulanamadı (%1). CollectionId: %2")
                                                   .arg(toString(status.kind), *pending));
      report(t::collectionUnclearTitle(), t::collectionUnclear(), callback.payload(), false);
      co_return true;
    }
  }
  ProjectLogger::diagnostic(lcPartnerPayment(), QStringLiteral("📤 POS: Tesvo'dan döndü - ConfirmCollection gönderiliyor..."));
  ProjectLogger::diagnostic(lcPartnerPayment(), QStringLiteral("   • CollectionId: %1, IsSuccessPayment: %2")
                                                    .arg(*pending, isSuccess ? QStringLiteral("true") : QStringLiteral("false")));
  try {
    const CommitInvoiceCollectionRequest request{*pending, isSuccess};
    co_await confirmCollection(request);
    if (!self) co_return true;
    // Kept until the back-end has the outcome: a till ended before this
    // point still finds the collection when the app returns again.
    CurrentCollectionPaymentStore after(settings);
    co_await after.clearPendingCollectionId();
    if (!self) co_return true;
    // Lowered only after the pending id is cleared. A link arriving between the two is ignored as
    // in flight, where it would otherwise find the id still stored and commit a second time.
    collectionInFlight_ = false;
    // A repeat of this link finds no pending id any more and lands in handleOrphanCollection,
    // which recognises it by this list. The list keeps the 20 newest ids: the 21st pushes out the
    // first.
    confirmedCollections_.append(*pending);
    while (confirmedCollections_.size() > 20) confirmedCollections_.removeFirst();
    ProjectLogger::diagnostic(lcPartnerPayment(), QStringLiteral("✅ POS: ConfirmCollection gönderildi"));
    report(isSuccess ? t::collectionSucceededTitle() : t::collectionFailedTitle(),
           isSuccess ? t::collectionSucceeded() : t::collectionFailed(reason), callback.payload(), isSuccess);
  } catch (const std::exception& e) {
    if (!self) co_return true;
    // The pending id is left stored on this path, so the next return of the app can send the
    // commit again.
    collectionInFlight_ = false;
    const QString error = QString::fromUtf8(e.what());
    ProjectLogger::error(lcPartnerPayment(), QStringLiteral("❌ ConfirmCollection hatası: ") + error);
    report(t::collectionSaveFailedTitle(isSuccess), t::collectionSaveFailed(error), callback.payload(), false);
  }
  co_return true;
}

// Recovers a collection whose pending id the till no longer holds. The id comes from the link, but
// the outcome comes from the partner status alone: what the link says of success is not used to
// decide it. Once the reference is a collection's, each way out returns true, so the link cannot
// fall through to the cancel or sale handlers.
QCoro::Task<bool> PartnerPaymentCallbacks::handleOrphanCollection(const PartnerReturnLink& callback) {
  if (!callback.isCollectionReference()) co_return false;
  const QPointer<PartnerPaymentCallbacks> self(this);
  const QString code = *callback.referenceCode();
  // Drops the two characters of the prefix: "c-42" gives "42", and a bare "c-" gives an empty id,
  // which is reported as unclear below.
  const QString collectionId = code.mid(2);
  ProjectLogger::diagnostic(
      lcPartnerPayment(),
      QStringLiteral("⚠️ 'c-' prefix'li ref kod geldi ama pending collection state kayıp (muhtemelen process Tesvo sırasında öldürüldü) — "
                     "cancel/sale akışına düşürülmüyor, kurtarma deneniyor. refCode: ") + code);
  if (confirmedCollections_.contains(collectionId)) {
    ProjectLogger::info(lcPartnerPayment(), QStringLiteral("ℹ️ Tahsilat zaten onaylandı, dönüş yoksayıldı. CollectionId: ") + collectionId);
    co_return true;
  }
  if (collectionId.isEmpty()) {
    ProjectLogger::error(lcPartnerPayment(),
                         QStringLiteral("❌ Orphan collection callback: collectionId ref koddan çıkarılamadı (refCode: %1)").arg(code));
    report(t::collectionUnclearTitle(), t::collectionUnclear(), callback.payload(), false);
    co_return true;
  }
  // No record of this collection on the till: only what the back-end knows
  // of it is committed.
  PartnerPaymentStatus status;
  if (s_.partnerStatus) status = co_await s_.partnerStatus(collectionId);
  if (!self) co_return true;
  // A status that is neither paid nor refused, such as pending or unreachable, commits nothing.
  // Sending false here would book a payment as failed that may still come through.
  if (!status.isPaid() && !status.isRefused()) {
    ProjectLogger::error(lcPartnerPayment(), QStringLiteral("⚠️ Orphan collection sunucuda doğrulanamadı (%1). CollectionId: %2")
                                                 .arg(toString(status.kind), collectionId));
    report(t::collectionUnclearTitle(), t::collectionUnclear(), callback.payload(), false);
    co_return true;
  }
  const bool isSuccess = status.isPaid();
  if (s_.hidePaymentLoading) s_.hidePaymentLoading();
  ProjectLogger::diagnostic(lcPartnerPayment(),
                            QStringLiteral("📤 POS: Orphan collection recovery - ConfirmCollection gönderiliyor... CollectionId: %1, IsSuccessPayment: %2")
                                .arg(collectionId, isSuccess ? QStringLiteral("true") : QStringLiteral("false")));
  try {
    const CommitInvoiceCollectionRequest request{collectionId, isSuccess};
    co_await confirmCollection(request);
    if (!self) co_return true;
    // Noted only after the commit went through, so a failed one can be sent again by the next
    // link.
    confirmedCollections_.append(collectionId);
    while (confirmedCollections_.size() > 20) confirmedCollections_.removeFirst();
    ProjectLogger::diagnostic(lcPartnerPayment(), QStringLiteral("✅ POS: Orphan collection recovery - ConfirmCollection gönderildi"));
    // The partner service's reason comes first; the link's is used when the service gave none.
    const QString reason = status.reason.isEmpty() ? callback.reasonOrDefault() : status.reason;
    report(isSuccess ? t::collectionSucceededTitle() : t::collectionFailedTitle(),
           isSuccess ? t::collectionSucceeded() : t::collectionFailed(reason), callback.payload(), isSuccess);
  } catch (const std::exception& e) {
    if (!self) co_return true;
    const QString error = QString::fromUtf8(e.what());
    ProjectLogger::error(lcPartnerPayment(), QStringLiteral("❌ Orphan collection recovery - ConfirmCollection hatası: ") + error);
    report(t::collectionSaveFailedTitle(isSuccess), t::collectionSaveFailed(error), callback.payload(), false);
  }
  co_return true;
}

// Claims the link only while a cancel is pending; without one it returns false and the sale
// handler gets its turn. The pending sale id is read afresh for each link.
QCoro::Task<bool> PartnerPaymentCallbacks::handleCancel(const PartnerReturnLink& callback) {
  if (!s_.pendingCancelSaleId) co_return false;
  const QPointer<PartnerPaymentCallbacks> self(this);
  std::optional<QString> pending = co_await s_.pendingCancelSaleId();
  if (!self) co_return false;
  const bool has = pending && !pending->isEmpty();
  const QString yes = QStringLiteral("true"), no = QStringLiteral("false");
  ProjectLogger::diagnostic(lcPartnerPayment(),
                            QStringLiteral("🧾 callback check -> pendingCancelSaleId: %1, hasPendingCancel: %2, result: %3, reason: %4, basketReferenceCode: %5")
                                .arg(pending.value_or(QStringLiteral("null")), has ? yes : no, callback.result(), callback.reason(),
                                     callback.referenceCode().value_or(QStringLiteral("null"))));
  if (!has) co_return false;
  ProjectLogger::diagnostic(lcPartnerPayment(),
                            QStringLiteral("🧾 Cancel/refund deeplink detected -> pendingCancelSaleId: %1, isSuccess: %2, reason: %3, basketReferenceCode: %4")
                                .arg(*pending, callback.isSuccess() ? yes : no, callback.reason(),
                                     callback.referenceCode().value_or(QStringLiteral("null"))));
  if (s_.hidePaymentLoading) s_.hidePaymentLoading();
  // The cancel is settled before the reload below, so the basket and products are fetched with its
  // result in them.
  if (s_.handleCancelCallback) co_await s_.handleCancelCallback(callback.isSuccess(), callback.reason(), *pending);
  if (!self) co_return true;
  co_await refreshBasketAndProducts(QStringLiteral("cancel callback"), true);
  if (!self) co_return true;
  report(callback.isSuccess() ? t::refundSucceededTitle() : t::refundFailedTitle(),
         callback.isSuccess() ? t::refundSucceeded() : t::refundFailed(callback.reasonOrDefault()), callback.payload(),
         callback.isSuccess());
  co_return true;
}

// Reloads what the till shows after an outcome. Each load has its own try block, so a basket that
// fails to load does not keep the products from loading. Errors are logged and not passed on,
// because the payment's outcome is already decided by then and the caller still has to report it.
QCoro::Task<void> PartnerPaymentCallbacks::refreshBasketAndProducts(QString reason, bool reloadProducts) {
  const QPointer<PartnerPaymentCallbacks> self(this);
  try {
    if (s_.reloadActiveBasket) co_await s_.reloadActiveBasket();
  } catch (...) {
    ProjectLogger::error(lcPartnerPayment(), QStringLiteral("⚠️ getActiveBasket hata (%1): %2").arg(reason, currentExceptionText()));
  }
  if (!self || !reloadProducts) co_return;
  try {
    if (s_.reloadProducts) co_await s_.reloadProducts();
  } catch (...) {
    ProjectLogger::error(lcPartnerPayment(), QStringLiteral("⚠️ loadProductsByCategory hata (%1): %2").arg(reason, currentExceptionText()));
  }
}

// Finds the record a link belongs to, has it settled and reports the result. A reference code
// without a record is offered to the late payments and otherwise only logged. A link with no code
// and no record ends in handleMissingSaleId. The link's own word is only an input here: settle
// checks it against the services and may decide otherwise.
QCoro::Task<void> PartnerPaymentCallbacks::handleSale(const PartnerReturnLink& callback) {
  const QPointer<PartnerPaymentCallbacks> self(this);
  const std::optional<QString> stateId =
      s_.stateSaleId ? PartnerReturnLink::normalizeNullable(s_.stateSaleId().value_or(QString())) : std::nullopt;
  // The sale the link names, or without a name the one launched last.
  std::optional<PartnerPaymentRecord> record;
  if (s_.records) record = callback.referenceCode() ? s_.records->find(*callback.referenceCode()) : s_.records->read();
  // chosen and stateId serve the log lines and nothing else; the settlement below goes by the
  // record.
  const std::optional<QString> chosen = callback.referenceCode() ? callback.referenceCode()
                                        : record                 ? std::optional<QString>(record->saleId)
                                                                 : stateId;
  ProjectLogger::diagnostic(lcPartnerPayment(), QStringLiteral("🔍 SaleId aranıyor - basketReferenceCode: ") +
                                                    quoted(callback.referenceCode()) +
                                                    QStringLiteral(", startSaleResponse?.result?.id: ") + quoted(stateId));
  ProjectLogger::diagnostic(lcPartnerPayment(), QStringLiteral("🔍 SaleId bulundu: ") + quoted(chosen) +
                                                    QStringLiteral(" (basketReferenceCode: ") + quoted(callback.referenceCode()) +
                                                    QStringLiteral(", state'ten: ") + quoted(stateId) + QLatin1Char(')'));
  if (!record) {
    if (callback.referenceCode()) {
      // A sale booked not paid that the app finished after all.
      const bool late = co_await handleLateAnswer(callback);
      if (!self || late) co_return;
      // Not a sale this till handed to the app (or one already settled).
      const auto pending = s_.records ? s_.records->read() : std::nullopt;
      ProjectLogger::error(lcPartnerPayment(),
                           QStringLiteral("⚠️ Tesvo dönüşü bu cihazın başlattığı bir satışa ait değil, yoksayıldı. Ref: %1, bekleyen: %2")
                               .arg(*callback.referenceCode(), pending ? pending->saleId : QStringLiteral("yok")));
      co_return;
    }
    co_await handleMissingSaleId(callback);
    co_return;
  }
  if (s_.hidePaymentLoading) s_.hidePaymentLoading();
  const std::optional<LinkOutcome> outcome = LinkOutcome{callback.isSuccess(), callback.reasonOrDefault()};
  const SettlementResult result = co_await settle(record->saleId, outcome);
  if (!self) co_return;
  Json payload = callback.payload();
  payload["saleId"] = record->saleId.toStdString();
  switch (result.kind) {
    // alreadyCommitted is shown like committed: the earlier commit may have gone through just
    // before the till ended, without the cashier seeing its result.
    case Settlement::committed:
    case Settlement::alreadyCommitted:
      co_await showSaleOutcome(result, result.reason, true);
      if (!self) co_return;
      report(result.isSuccess ? t::paymentSucceededTitle() : t::paymentFailedTitle(),
             result.isSuccess ? t::paymentSucceeded() : t::paymentFailed(result.reason), payload, result.isSuccess);
      break;
    case Settlement::unverified:
    case Settlement::waiting:
      report(t::paymentUnverifiedTitle(), t::paymentUnverified(), payload, false);
      break;
    case Settlement::commitFailed:
      // Planned before the throw below, which skips the scheduling at the end of this method.
      scheduleRecheck();
      // A till working through the hub leaves here, and handleUri turns the error into a failed
      // report. A standalone till goes on to update the shown basket and reload it by itself.
      if (!(s_.isStandalone && s_.isStandalone())) throw ChainError(result.shownError);
      ProjectLogger::error(lcPartnerPayment(), QStringLiteral("❌ CommitSale çağrısı başarısız: ") + result.error);
      tellShownBasket(result, result.reason);
      co_await refreshBasketAndProducts(QStringLiteral("commitSale hatası"), false);
      if (!self) co_return;
      report(t::paymentSaveFailedTitle(result.isSuccess), t::paymentSaveFailed(result.shownError), payload, false);
      break;
    // settleOnce has dropped the record by now, so no retry follows and the cashier is told the
    // refusal itself.
    case Settlement::refused:
      co_await refreshBasketAndProducts(QStringLiteral("commitSale reddedildi"), false);
      if (!self) co_return;
      report(t::commitRefusedTitle(), t::commitRefused(result.shownError), payload, false);
      break;
    // Nothing is reported for a sale whose record was gone by the time settle looked, for instance
    // because a running check had just settled it.
    case Settlement::noRecord:
      break;
  }
  if (self) scheduleRecheck();
}

// Handles a link that names no sale while no record is open. A success is reported as unmatched
// and the method returns. A failure keeps the basket: listeners are told, the active basket is
// loaded again, and the method ends by throwing, so that handleUri makes the report.
QCoro::Task<void> PartnerPaymentCallbacks::handleMissingSaleId(const PartnerReturnLink& callback) {
  const std::optional<QString> stateRaw = s_.stateSaleId ? s_.stateSaleId() : std::nullopt;
  if (callback.isSuccess()) {
    // A payment that may have been taken and that no sale of this till
    // answers: the cashier is told, not left guessing.
    ProjectLogger::diagnostic(lcPartnerPayment(), QStringLiteral("⚠️ isSuccess=true ama saleId yok, callback yoksayıldı (basketReferenceCode: ") +
                                                      quoted(callback.referenceCode()) + QStringLiteral(", stateSaleId: ") +
                                                      quoted(stateRaw) + QLatin1Char(')'));
    report(t::unmatchedSuccessTitle(), t::unmatchedSuccess(), callback.payload(), false);
    co_return;
  }
  ProjectLogger::error(lcPartnerPayment(), QStringLiteral("⛔ ❌ Sale ID bulunamadı - basketReferenceCode: ") +
                                               quoted(callback.referenceCode()) +
                                               QStringLiteral(", startSaleResponse?.result?.id: ") + quoted(stateRaw));
  const QPointer<PartnerPaymentCallbacks> self(this);
  if (s_.hidePaymentLoading) s_.hidePaymentLoading();
  ProjectLogger::diagnostic(lcPartnerPayment(), QStringLiteral("📢 ExternalDevice: Ödeme başarısız - aktif sepet yükleniyor..."));
  if (s_.notifySaleConfirmed) s_.notifySaleConfirmed(PartnerSaleOutcome{false, false, std::nullopt});
  // Copied so that the detached timer needs neither this object nor its services when it fires.
  auto warning = s_.warningToast;
  timers_.singleShot(kFailureToastDelayMs, [warning] {
    if (warning) warning(t::basketKept());
  }).detach();
  // A failed reload is only logged, so the error thrown at the end stays the one the cashier
  // reads.
  try {
    if (s_.reloadActiveBasket) co_await s_.reloadActiveBasket();
    ProjectLogger::diagnostic(lcPartnerPayment(), QStringLiteral("✅ Aktif sepet yüklendi"));
  } catch (...) {
    ProjectLogger::error(lcPartnerPayment(), QStringLiteral("❌ Aktif sepet yüklenirken hata: ") + currentExceptionText());
  }
  if (!self) co_return;
  throw ChainError(t::saleIdNotFound());
}

// Runs settleOnce for one sale while other settlements of this object wait their turn, whichever
// sale they are for. The record is looked up only after that wait. Example: a link and a timer
// check meet on one sale; the first commits and clears the record, the second then finds none and
// returns an empty result, so the outcome is sent once.
QCoro::Task<PartnerPaymentCallbacks::SettlementResult> PartnerPaymentCallbacks::settle(QString saleId,
                                                                                    std::optional<LinkOutcome> link,
                                                                                    bool endWait) {
  const QPointer<PartnerPaymentCallbacks> self(this);
  // This has to be a loop: several callers can wait for the same run, and the first to wake puts
  // its own completer into settling_ before the others look.
  while (settling_) {
    const auto running = settling_;
    co_await running->task();
    if (!self) co_return SettlementResult{};
  }
  const std::optional<PartnerPaymentRecord> record = s_.records ? s_.records->find(saleId) : std::nullopt;
  if (!record) co_return SettlementResult{};
  const auto mine = std::make_shared<Completer<bool>>();
  settling_ = mine;
  // Completes this run's completer even when the object is gone, so the waiting coroutines wake up
  // and can test their own pointers. Members are touched only while the object lives, and
  // settling_ is reset only if it still belongs to this run.
  const auto finish = [this, self, mine] {
    mine->complete(true);
    if (self && settling_ == mine) settling_.reset();
  };
  SettlementResult result;
  try {
    // The bound is tested on the record as it is after the wait. If it has moved to the committing
    // stage meanwhile, waitEndableAt is invalid and endWait falls away. The moment of the bound
    // itself already counts as reached.
    result = co_await settleOnce(*record, link, endWait && waitEndableAt(*record).isValid() &&
                                                    waitEndableAt(*record) <= clock_.now());
  } catch (...) {
    // Has to run before the exception leaves, or each later settlement would wait for a run that
    // no longer exists.
    finish();
    throw;
  }
  finish();
  if (!self) co_return result;
  // Counted before the signal, so a listener that looks at the next check's delay gets the one
  // that follows from this result.
  noteSettlement(result);
  Q_EMIT settled(int(result.kind), result.saleId, result.isSuccess);
  co_return result;
}

// Sends a sale's outcome over REST on a standalone till and over the hub otherwise. A missing
// callback throws an error without an HTTP status, so refusedForGood is false for it and
// settleOnce keeps the record for another try.
QCoro::Task<void> PartnerPaymentCallbacks::commitOutcome(QString saleId, bool isSuccess) {
  if (s_.isStandalone && s_.isStandalone()) {
    if (!s_.commitSaleOverRest) throw std::runtime_error("sale commit over REST is not available");
    co_await s_.commitSaleOverRest(isSuccess, saleId);
    co_return;
  }
  if (!s_.confirmSaleOnHub) throw std::runtime_error("SalesPersistentHub not connected, cannot confirm sale");
  CommitSaleRequest request;
  request.saleId = saleId;
  request.isSuccessPayment = isSuccess;
  request.correlationId = s_.correlationId ? s_.correlationId() : std::nullopt;
  request.resolvedManually = false;
  co_await s_.confirmSaleOnHub(request);
  ProjectLogger::diagnostic(lcPartnerPayment(), QStringLiteral("✅ POS: ConfirmSale SalesPersistentHub ile gönderildi"));
}

// Settles one record: ask the back-end, decide the outcome, commit it. A link saying paid does not
// make a sale paid; a link saying unpaid counts when the partner service has no final answer.
// Examples: partner paid with a failed link gives paid; partner refused with a success link gives
// unpaid; partner pending with a success link gives unverified, and without a link waiting, unless
// the cashier ends the wait. Only settle calls this, which keeps two runs from working on the same
// record.
QCoro::Task<PartnerPaymentCallbacks::SettlementResult> PartnerPaymentCallbacks::settleOnce(
    PartnerPaymentRecord record, std::optional<LinkOutcome> link, bool endWait) {
  const QPointer<PartnerPaymentCallbacks> self(this);
  const auto records = s_.records;
  SettlementResult result;
  result.saleId = record.saleId;
  result.basketId = record.basketId;

  // 1. A sale the back-end already settled (a commit that went through
  //    before the till was ended) is not committed again.
  SaleBackendStatus saleStatus = SaleBackendStatus::unresolved;
  // Without a way to ask, the status stays unresolved and the sale goes on to the next step.
  if (s_.saleStatus) saleStatus = co_await s_.saleStatus(record.saleId);
  if (!self) co_return result;
  if (saleStatus == SaleBackendStatus::completed || saleStatus == SaleBackendStatus::failed ||
      saleStatus == SaleBackendStatus::cancelled) {
    ProjectLogger::info(lcPartnerPayment(), QStringLiteral("✅ Tesvo satışı sunucuda zaten sonuçlanmış (%1), tekrar gönderilmiyor. SaleId: %2")
                                                .arg(toString(saleStatus), record.saleId));
    co_await records->clear(record.saleId);
    result.kind = Settlement::alreadyCommitted;
    result.isSuccess = saleStatus == SaleBackendStatus::completed;
    // A record in the committing stage carries the reason stored with its outcome; one still in
    // the launched stage has no outcome yet, so the general text is used.
    result.reason = record.stage == PartnerPaymentRecord::Stage::committing && !record.reason.isEmpty()
                        ? record.reason
                        : t::unknownReason();
    co_return result;
  }

  // 2. The outcome: what the partner service reported to the back-end.
  bool isSuccess = false;
  QString reason;
  // An earlier run already fixed this outcome and may have sent it. It is sent again unchanged and
  // the partner service is not asked, so two attempts for one sale cannot carry different
  // outcomes.
  if (record.stage == PartnerPaymentRecord::Stage::committing) {
    isSuccess = record.isSuccess;
    reason = record.reason;
  } else {
    PartnerPaymentStatus partner;
    if (s_.partnerStatus) partner = co_await s_.partnerStatus(record.saleId);
    if (!self) co_return result;
    ProjectLogger::info(lcPartnerPayment(), QStringLiteral("🔎 Tesvo ödeme durumu: %1. SaleId: %2").arg(toString(partner.kind), record.saleId));
    if (partner.isPaid()) {
      isSuccess = true;
    } else if (partner.isRefused()) {
      isSuccess = false;
      // The partner service's reason is preferred, then the link's, then the general text when
      // this is a check without a link.
      reason = !partner.reason.isEmpty() ? partner.reason : link ? link->reason : t::unknownReason();
    } else if (link && !link->isSuccess) {
      // The app says it took no money; the basket stays for another try.
      isSuccess = false;
      reason = link->reason;
    } else if (endWait) {
      // The cashier ends a wait that outlived its bound, and the partner
      // service, asked just now, does not report the payment taken.
      ProjectLogger::error(lcPartnerPayment(),
                           QStringLiteral("⏹️ Tesvo ödemesi %1 dk sonra hâlâ sonuçlanmadı (%2); kasiyerin isteğiyle ödenmedi olarak kaydediliyor. SaleId: %3")
                               .arg(record.launchedAt.msecsTo(clock_.now()) / 60000)
                               .arg(toString(partner.kind), record.saleId));
      isSuccess = false;
      reason = t::waitEndedByCashier();
      // The app may still take the money: the sale is watched from before
      // its commit, so a till ended at any step still knows it.
      PartnerLatePayment watched;
      watched.saleId = record.saleId;
      watched.basketId = record.basketId;
      watched.amount = record.amount;
      watched.launchedAt = record.launchedAt;
      watched.bookedUnpaidAt = clock_.now();
      co_await writeLate(watched);
      if (!self) co_return result;
    } else {
      // No decision yet: the kind tells the caller whether a link was waiting for the answer or a
      // check ran by itself. The record stays as it is, and nothing is sent to the back-end.
      result.kind = link ? Settlement::unverified : Settlement::waiting;
      result.isSuccess = link && link->isSuccess;
      // Lets noteSettlement count this run as an outage although its kind is waiting or
      // unverified, which brings the next check closer.
      result.backendUnreachable = partner.kind == PartnerPaymentStatus::Kind::unreachable;
      if (link) {
        ProjectLogger::error(lcPartnerPayment(),
                             QStringLiteral("⚠️ Tesvo başarı dönüşü sunucuda doğrulanamadı (%1); satış ödenmiş sayılmadı. SaleId: %2")
                                 .arg(toString(partner.kind), record.saleId));
      }
      co_return result;
    }
    if (reason.isEmpty()) reason = t::unknownReason();
    // The outcome is stored before it is sent. If the till ends between the two, the next run
    // finds the committing stage and sends this same outcome, without asking the partner service
    // again.
    PartnerPaymentRecord committing = record;
    committing.stage = PartnerPaymentRecord::Stage::committing;
    committing.isSuccess = isSuccess;
    committing.reason = reason;
    const bool written = co_await records->write(committing);
    if (!self) co_return result;
    // Without a stored outcome no commit is sent. Reporting commitFailed gets a new check planned,
    // which decides the sale from its record again.
    if (!written) {
      result.kind = Settlement::commitFailed;
      result.isSuccess = isSuccess;
      result.reason = reason;
      result.error = QStringLiteral("bekleyen ödeme kaydı güncellenemedi");
      result.shownError = result.error;
      co_return result;
    }
  }
  result.isSuccess = isSuccess;
  result.reason = reason;

  // 3. The commit; the record goes only once it went through.
  ProjectLogger::info(lcPartnerPayment(), QStringLiteral("📤 Tesvo sonucu kaydediliyor. SaleId: %1, IsSuccessPayment: %2")
                                              .arg(record.saleId, isSuccess ? QStringLiteral("true") : QStringLiteral("false")));
  // C++ allows no co_await inside a catch block, so the exception is kept here and dealt with
  // after it.
  std::exception_ptr commitFailure;
  try {
    co_await commitOutcome(record.saleId, isSuccess);
  } catch (...) {
    commitFailure = std::current_exception();
  }
  if (commitFailure) {
    if (!self) co_return result;
    result.error = exceptionText(commitFailure);
    result.shownError = shownCommitFailure(commitFailure);
    if (refusedForGood(commitFailure)) {
      // Sending it again cannot change the answer: the record goes, and the
      // basket is shown as the back-end holds it.
      ProjectLogger::error(lcPartnerPayment(), QStringLiteral("❌ Tesvo sonucu sunucu tarafından reddedildi, kayıt siliniyor. SaleId: %1: %2")
                                                   .arg(record.saleId, result.error));
      co_await records->clear(record.saleId);
      result.kind = Settlement::refused;
      co_return result;
    }
    // The record stays in the committing stage, so the next check goes straight to sending the
    // outcome again.
    result.kind = Settlement::commitFailed;
    ProjectLogger::error(lcPartnerPayment(), QStringLiteral("❌ Tesvo sonucu kaydedilemedi, kayıt korunuyor. SaleId: %1: %2")
                                                 .arg(record.saleId, result.error));
    co_return result;
  }
  if (!self) co_return result;
  // If the till ends after the commit but before this line, the record remains. The first step of
  // the next run then finds the sale settled at the back-end and clears it without a second
  // commit.
  co_await records->clear(record.saleId);
  result.kind = Settlement::committed;
  co_return result;
}

// Brings a decided sale onto the screen. With fromLink false it also notifies the listeners and
// reloads the basket. With fromLink true the notice is left out, and the reload is done only on a
// standalone till.
QCoro::Task<void> PartnerPaymentCallbacks::showSaleOutcome(SettlementResult result, QString reason, bool fromLink) {
  const QPointer<PartnerPaymentCallbacks> self(this);
  const bool standalone = s_.isStandalone && s_.isStandalone();
  tellShownBasket(result, reason);
  if (!fromLink && s_.notifySaleConfirmed) {
    s_.notifySaleConfirmed(PartnerSaleOutcome{true, result.isSuccess, result.saleId});
  }
  if (standalone || !fromLink) {
    // Products are loaded again only after a paid sale; an unpaid one reloads the basket alone.
    co_await refreshBasketAndProducts(QStringLiteral("payment callback"), result.isSuccess);
    if (!self) co_return;
    if (result.isSuccess && s_.runOnSaleSuccess) co_await s_.runOnSaleSuccess();
  }
}

// Passes a result to the shown basket unless it clearly belongs to another. Example: a sale of
// basket "b1" while "b2" is shown changes nothing, so a late result cannot empty or fail the
// basket the cashier is working on. If either id is missing, the shown basket is told.
void PartnerPaymentCallbacks::tellShownBasket(const SettlementResult& result, const QString& reason) {
  const std::optional<QString> shown = s_.shownBasketId ? s_.shownBasketId() : std::nullopt;
  if (!result.basketId.isEmpty() && shown && !shown->isEmpty() && *shown != result.basketId) {
    ProjectLogger::info(lcPartnerPayment(),
                        QStringLiteral("ℹ️ Tesvo satışı başka bir sepete ait (%1); gösterilen sepet değiştirilmedi. SaleId: %2")
                            .arg(result.basketId, result.saleId));
    return;
  }
  if (result.isSuccess) {
    if (s_.basketPaymentSucceeded) s_.basketPaymentSucceeded(result.saleId);
  } else if (s_.basketPaymentFailed) {
    s_.basketPaymentFailed(result.saleId, reason);
  }
}

// Wraps one round of checks so that the counter moves only once all of its awaits are done,
// whatever way the round returned.
QCoro::Task<PartnerPaymentCallbacks::SettlementResult> PartnerPaymentCallbacks::recoverPending() {
  const QPointer<PartnerPaymentCallbacks> self(this);
  const SettlementResult result = co_await recoverPendingOnce();
  if (self) ++completedRecoveries_;
  co_return result;
}

// One round over everything open: first the sale records, then the late payments, then the next
// timer and the questions to the cashier. Settings that fail to load do not stop it. The timer
// started by scheduleRecheck calls back into this path, so the rounds repeat while something stays
// open.
QCoro::Task<PartnerPaymentCallbacks::SettlementResult> PartnerPaymentCallbacks::recoverPendingOnce() {
  const QPointer<PartnerPaymentCallbacks> self(this);
  try {
    if (s_.settings) co_await s_.settings->init();
  } catch (...) {
  }
  if (!self) co_return SettlementResult{};
  // A snapshot: records may be cleared while the loop awaits. settle looks each one up again, so a
  // sale settled meanwhile comes back without a second commit.
  const std::vector<PartnerPaymentRecord> records = s_.records ? s_.records->readAll() : std::vector<PartnerPaymentRecord>{};
  // Oldest first; the answer is the newest sale's.
  SettlementResult last;
  for (const PartnerPaymentRecord& record : records) {
    ProjectLogger::info(lcPartnerPayment(),
                        QStringLiteral("💳 Tesvo'ya gönderilmiş satış bulundu, durum kontrol ediliyor... SaleId: ") + record.saleId);
    SettlementResult result;
    try {
      result = co_await settleAndShow(record.saleId);
    } catch (...) {
      ProjectLogger::error(lcPartnerPayment(), QStringLiteral("⚠️ Ödeme kurtarma kontrolü başarısız: ") + currentExceptionText());
      continue;
    }
    if (!self) co_return result;
    last = result;
  }
  try {
    // Runs after the records, because checkLatePayments passes over a sale that still has an open
    // record and the loop above may just have closed it.
    co_await checkLatePayments();
  } catch (...) {
    ProjectLogger::error(lcPartnerPayment(), QStringLiteral("⚠️ Geç gelen Tesvo ödemeleri kontrol edilemedi: ") + currentExceptionText());
  }
  if (!self) co_return last;
  scheduleRecheck();
  offerLatePaymentsSoon();
  co_return last;
}

// Settles a sale without a link and shows what came of it. Results that are still open, waiting
// and commitFailed, show nothing here and go back to the caller, which plans the next check.
QCoro::Task<PartnerPaymentCallbacks::SettlementResult> PartnerPaymentCallbacks::settleAndShow(QString saleId,
                                                                                           bool endWait) {
  const QPointer<PartnerPaymentCallbacks> self(this);
  const SettlementResult result = co_await settle(saleId, std::nullopt, endWait);
  if (!self) co_return result;
  if (result.kind == Settlement::committed || result.kind == Settlement::alreadyCommitted) {
    if (s_.hidePaymentLoading) s_.hidePaymentLoading();
    co_await showSaleOutcome(result, result.reason, false);
    // A wait the cashier ended gets no toast here: the result goes back to the call the cashier
    // started. The toasts below are for outcomes found by a check.
    if (!self || endWait) co_return result;
    if (result.isSuccess) {
      if (s_.successToast) s_.successToast(t::recoveredPayment());
    } else if (s_.warningToast) {
      s_.warningToast(t::paymentFailed(result.reason));
    }
  } else if (result.kind == Settlement::refused) {
    if (s_.hidePaymentLoading) s_.hidePaymentLoading();
    co_await refreshBasketAndProducts(QStringLiteral("commitSale reddedildi"), false);
    if (!self) co_return result;
    if (s_.warningToast) s_.warningToast(t::commitRefused(result.shownError));
  }
  co_return result;
}

// Settles one named sale on request. With a record it takes the same road as a check; without one,
// settleWithoutRecord works the outcome out from the two services alone. Either way a check is
// planned afterwards if anything is still open.
QCoro::Task<PartnerPaymentCallbacks::SettlementResult> PartnerPaymentCallbacks::settleEarlierSale(QString saleId) {
  const QPointer<PartnerPaymentCallbacks> self(this);
  try {
    if (s_.settings) co_await s_.settings->init();
  } catch (...) {
  }
  if (!self) co_return SettlementResult{};
  SettlementResult result;
  if (s_.records && s_.records->find(saleId)) {
    result = co_await settleAndShow(saleId);
  } else {
    result = co_await settleWithoutRecord(saleId);
  }
  if (self) scheduleRecheck();
  co_return result;
}

// Follows the steps of settleOnce for a sale that has no record here, so nothing is stored on the
// way. A commit that fails is not repeated by the timer, which works from records; the caller gets
// commitFailed and can ask again. As settle is not involved, such failures do not count towards
// the shorter retry delays either.
QCoro::Task<PartnerPaymentCallbacks::SettlementResult> PartnerPaymentCallbacks::settleWithoutRecord(QString saleId) {
  const QPointer<PartnerPaymentCallbacks> self(this);
  SettlementResult result;
  result.saleId = saleId;
  SaleBackendStatus saleStatus = SaleBackendStatus::unresolved;
  if (s_.saleStatus) saleStatus = co_await s_.saleStatus(saleId);
  if (!self) co_return result;
  // Settled at the back-end already, so neither the partner service nor a commit is needed.
  if (saleStatus == SaleBackendStatus::completed || saleStatus == SaleBackendStatus::failed ||
      saleStatus == SaleBackendStatus::cancelled) {
    result.kind = Settlement::alreadyCommitted;
    result.isSuccess = saleStatus == SaleBackendStatus::completed;
    // A paid basket is shown as the back-end holds it now.
    if (result.isSuccess) co_await refreshBasketAndProducts(QStringLiteral("önceki satış sunucuda tamamlanmış"), true);
    co_return result;
  }
  PartnerPaymentStatus partner;
  if (s_.partnerStatus) partner = co_await s_.partnerStatus(saleId);
  if (!self) co_return result;
  ProjectLogger::info(lcPartnerPayment(), QStringLiteral("🔎 Kaydı olmayan önceki satış: Tesvo durumu %1. SaleId: %2")
                                              .arg(toString(partner.kind), saleId));
  bool isSuccess = false;
  if (partner.isPaid()) {
    isSuccess = true;
  } else if (partner.isRefused()) {
    result.reason = partner.reason.isEmpty() ? t::unknownReason() : partner.reason;
  } else if (partner.kind == PartnerPaymentStatus::Kind::unknown) {
    // This till never handed the sale to the app and the partner service
    // never saw it: nothing was charged.
    result.reason = t::appNeverAnswered();
  } else {
    // Pending at the partner, or the back-end out of reach: still open.
    result.kind = Settlement::waiting;
    co_return result;
  }
  result.isSuccess = isSuccess;
  std::exception_ptr failure;
  try {
    co_await commitOutcome(saleId, isSuccess);
  } catch (...) {
    failure = std::current_exception();
  }
  if (!self) co_return result;
  if (failure) {
    result.error = exceptionText(failure);
    result.shownError = shownCommitFailure(failure);
    // With no record to keep or drop, the two kinds differ only in what the caller is told:
    // whether trying again can help.
    result.kind = refusedForGood(failure) ? Settlement::refused : Settlement::commitFailed;
    ProjectLogger::error(lcPartnerPayment(), QStringLiteral("❌ Önceki satışın sonucu kaydedilemedi. SaleId: %1: %2").arg(saleId, result.error));
    co_return result;
  }
  result.kind = Settlement::committed;
  // An unpaid outcome leaves the basket as it is and is only returned to the caller.
  if (isSuccess) {
    // Money was taken for it: the basket goes as after any paid sale.
    co_await showSaleOutcome(result, result.reason, false);
  }
  co_return result;
}

// Gives the moment from which the cashier may end the wait: a launch at 12:00:00 gives 12:00:00
// plus kWaitEndableMs. An invalid time means there is no wait to end, either because the outcome
// is already fixed in the committing stage or because the launch time is unknown. Callers must
// test isValid before comparing.
QDateTime PartnerPaymentCallbacks::waitEndableAt(const PartnerPaymentRecord& record) const {
  if (record.stage != PartnerPaymentRecord::Stage::launched || !record.launchedAt.isValid()) return {};
  return record.launchedAt.addMSecs(kWaitEndableMs);
}

// Ends a wait at the cashier's request, but only after both services are asked once more through
// settleAndShow. A payment that came through in the meantime is therefore booked as paid and not
// as ended. Before the bound it returns waiting without asking anyone.
QCoro::Task<PartnerPaymentCallbacks::SettlementResult> PartnerPaymentCallbacks::endWaitingSale(QString saleId) {
  const QPointer<PartnerPaymentCallbacks> self(this);
  try {
    if (s_.settings) co_await s_.settings->init();
  } catch (...) {
  }
  if (!self) co_return SettlementResult{};
  const std::optional<PartnerPaymentRecord> record = s_.records ? s_.records->find(saleId) : std::nullopt;
  if (!record) co_return SettlementResult{};
  const QDateTime endable = waitEndableAt(*record);
  // A record in the committing stage passes this test although it has no end time: its stored
  // outcome is sent again, and endWait has no effect on it.
  if (record->stage == PartnerPaymentRecord::Stage::launched && (!endable.isValid() || endable > clock_.now())) {
    SettlementResult early;
    early.kind = Settlement::waiting;
    early.saleId = record->saleId;
    co_return early;
  }
  ProjectLogger::info(lcPartnerPayment(),
                      QStringLiteral("⏹️ Kasiyer bekleyen Tesvo ödemesini sonlandırıyor; durum yeniden soruluyor. SaleId: ") + saleId);
  const SettlementResult result = co_await settleAndShow(saleId, true);
  if (self) scheduleRecheck();
  co_return result;
}

QStringList PartnerPaymentCallbacks::openSaleIds() const {
  QStringList ids;
  if (!s_.records) return ids;
  for (const PartnerPaymentRecord& record : s_.records->readAll()) ids << record.saleId;
  return ids;
}

// Keeps the count of failures in a row that nextCheckDelayMs turns into a delay. An unreachable
// back-end is handled first, because its kind is waiting or unverified and would otherwise leave
// the count alone. Example: commitFailed, commitFailed, waiting, committed gives 1, 2, 2, 0.
void PartnerPaymentCallbacks::noteSettlement(const SettlementResult& result) {
  if (result.backendUnreachable) {
    ++failedCommitsInRow_;
    return;
  }
  switch (result.kind) {
    case Settlement::commitFailed:
      ++failedCommitsInRow_;
      break;
    case Settlement::committed:
    case Settlement::alreadyCommitted:
    case Settlement::refused:
      // The back-end answers again.
      failedCommitsInRow_ = 0;
      break;
    // These do not show that commits go through again, so the count stays as it was.
    case Settlement::noRecord:
    case Settlement::unverified:
    case Settlement::waiting:
      break;
  }
}

qint64 PartnerPaymentCallbacks::nextCheckDelayMs() const {
  // No failure in a row: the sales are only waiting for the payment app, so the ordinary interval
  // applies.
  if (failedCommitsInRow_ <= 0) return kRecheckMs;
  // 2 s, 4 s, then every 5 s: the back-end's return is seen within one
  // short step, whatever the outage's length.
  const int doublings = std::min(failedCommitsInRow_ - 1, 16);
  // The first failure shifts by 0 and the second by 1; from the third on the doubled step would
  // pass the maximum, which takes over. Capping the shift at 16 keeps it from outgrowing the
  // integer in a long outage.
  return std::min(kCommitRetryFirstMs << doublings, kCommitRetryMaxMs);
}

// Gives -1 when no check is planned. A planned one that is due or overdue gives 0, so it cannot be
// mistaken for none.
qint64 PartnerPaymentCallbacks::recheckDueInMs() const {
  if (!recheck_.isActive()) return -1;
  return std::max<qint64>(0, recheckDueMs_ - clock_.steadyMs());
}

// Plans the next round and keeps the earlier of two dates. Example: with a check due at 10000 ms
// on the steady clock, a new one for 12000 changes nothing, while one for 5000 takes its place.
// This lets the callers call it freely after each step.
void PartnerPaymentCallbacks::scheduleRecheck() {
  // With no open record and no late payment the rounds stop here; the next call after something
  // opens starts them again.
  if (openSaleIds().isEmpty() && latePayments().empty()) return;
  const qint64 delay = nextCheckDelayMs();
  const qint64 due = clock_.steadyMs() + delay;
  // A check already due as soon (or sooner) stands.
  if (recheck_.isActive() && recheckDueMs_ <= due) return;
  if (failedCommitsInRow_ > 0) {
    ProjectLogger::info(lcPartnerPayment(), QStringLiteral("⏱️ Sunucuya ulaşılamayan Tesvo sonucu %1 sn sonra yeniden denenecek")
                                                .arg(delay / 1000.0, 0, 'f', 1));
  }
  recheckDueMs_ = due;
  const QPointer<PartnerPaymentCallbacks> self(this);
  recheck_ = timers_.singleShot(delay, [self] {
    if (!self) return;
    ProjectLogger::info(lcPartnerPayment(), QStringLiteral("⏱️ Açık Tesvo ödeme kayıtları yeniden kontrol ediliyor"));
    // The pointer is passed as a parameter and not captured: this inner closure is a temporary
    // that is gone after the call, while parameters are kept in the coroutine's own frame across
    // its awaits.
    unawaited([](QPointer<PartnerPaymentCallbacks> callbacks) -> QCoro::Task<void> {
      if (callbacks) co_await callbacks->recoverPending();
    }(self));
  });
}

// ------------------------------------------------------- late payments

namespace {

using LateStage = PartnerLatePayment::Stage;

// An amount of 0 means the sale's record did not say, so the text is left empty and does not claim
// 0 lira.
QString amountText(double amount) { return amount > 0 ? formatLiraAmount(amount) : QString(); }

}  // namespace

std::vector<PartnerLatePayment> PartnerPaymentCallbacks::latePayments() const {
  return s_.latePayments ? s_.latePayments->readAll() : std::vector<PartnerLatePayment>{};
}

// Tells whether a late payment may already stand for this basket. A missing basket id on either
// side counts as a match: a paid entry for "b1" holds for "b1" and for a call without an id, but
// not for "b2", while a paid entry without a basket holds for each of them. Watched entries do not
// count, as no payment is known for them.
bool PartnerPaymentCallbacks::latePaymentHolds(const std::optional<QString>& basketId) const {
  for (const PartnerLatePayment& entry : latePayments()) {
    // Being refunded, it no longer stands for the basket's payment.
    if (entry.stage != LateStage::paid && entry.stage != LateStage::booking) continue;
    if (entry.basketId.isEmpty() || !basketId || basketId->isEmpty() || entry.basketId == *basketId) return true;
  }
  return false;
}

QCoro::Task<void> PartnerPaymentCallbacks::writeLate(PartnerLatePayment entry) {
  if (!s_.latePayments) co_return;
  const QPointer<PartnerPaymentCallbacks> self(this);
  const auto store = s_.latePayments;
  // Sale id and stage are taken out first, because the entry is moved into the store and the
  // signal still needs them.
  const QString saleId = entry.saleId;
  const int stage = int(entry.stage);
  co_await store->write(std::move(entry));
  if (self) Q_EMIT latePaymentChanged(saleId, stage);
}

QCoro::Task<void> PartnerPaymentCallbacks::clearLate(QString saleId) {
  if (!s_.latePayments) co_return;
  const QPointer<PartnerPaymentCallbacks> self(this);
  const auto store = s_.latePayments;
  co_await store->clear(saleId);
  // -1 tells listeners that the entry is gone; the stages themselves count from 0.
  if (self) Q_EMIT latePaymentChanged(saleId, -1);
}

// Takes a return link whose sale was already booked unpaid. False means the reference names no
// late entry, and handleSale goes on to log it as foreign. Once an entry is found the result is
// true even if its stage does not change.
QCoro::Task<bool> PartnerPaymentCallbacks::handleLateAnswer(const PartnerReturnLink& callback) {
  if (!s_.latePayments || !callback.referenceCode()) co_return false;
  const std::optional<PartnerLatePayment> entry = s_.latePayments->find(*callback.referenceCode());
  if (!entry) co_return false;
  const QPointer<PartnerPaymentCallbacks> self(this);
  ProjectLogger::info(lcPartnerPayment(),
                      QStringLiteral("🔔 Ödenmedi olarak kaydedilmiş Tesvo satışı için dönüş geldi (%1). SaleId: %2")
                          .arg(callback.isSuccess() ? QStringLiteral("başarılı") : QStringLiteral("başarısız"), entry->saleId));
  // The link's word is checked with the partner service, as for any sale.
  PartnerPaymentStatus status;
  if (s_.partnerStatus) status = co_await s_.partnerStatus(entry->saleId);
  if (!self) co_return true;
  // The link's own word is handed along, but it comes into play only where the partner service
  // gives no final answer.
  co_await applyLateStatus(*entry, status, callback.isSuccess());
  if (!self) co_return true;
  scheduleRecheck();
  offerLatePaymentsSoon();
  co_return true;
}

// Asks about each late payment once per round, going through a snapshot of the list so that
// entries removed on the way do not disturb the loop.
QCoro::Task<void> PartnerPaymentCallbacks::checkLatePayments() {
  const QPointer<PartnerPaymentCallbacks> self(this);
  for (const PartnerLatePayment& entry : latePayments()) {
    // An open record of the sale is settled first, by its own road.
    if (s_.records && s_.records->find(entry.saleId)) continue;
    // Here the payment is known and only the new sale is unfinished, so the booking is continued
    // and the partner service is not asked.
    if (entry.stage == LateStage::booking) {
      co_await resumeBooking(entry);
      if (!self) co_return;
      continue;
    }
    PartnerPaymentStatus status;
    if (s_.partnerStatus) status = co_await s_.partnerStatus(entry.saleId);
    if (!self) co_return;
    // Without a link neither the unverified warning nor the step back from refunding can happen:
    // an empty optional equals neither true nor false.
    co_await applyLateStatus(entry, status, std::nullopt);
    if (!self) co_return;
  }
}

// Moves one late payment on by at most one step. A refused status means the partner service holds
// no payment for the sale: a watched entry then goes without a toast, while one known as paid or
// being refunded counts as refunded. Example: refunding with a status still paid and no link stays
// as it is, since the refund may be under way; the same status with a link saying failure goes
// back to paid.
QCoro::Task<void> PartnerPaymentCallbacks::applyLateStatus(PartnerLatePayment entry, PartnerPaymentStatus status,
                                                           std::optional<bool> linkSaysPaid) {
  const QPointer<PartnerPaymentCallbacks> self(this);
  const QString amount = amountText(entry.amount);
  switch (entry.stage) {
    case LateStage::watching:
      if (status.isPaid()) {
        ProjectLogger::error(lcPartnerPayment(),
                             QStringLiteral("❗ Ödenmedi olarak kaydedilen Tesvo satışının ödemesi sonradan alındı; kasiyere "
                                            "gösteriliyor. SaleId: %1, Tutar: %2")
                                 .arg(entry.saleId, amount));
        entry.stage = LateStage::paid;
        entry.paidAt = clock_.now();
        co_await writeLate(entry);
      } else if (status.isRefused()) {
        // The partner side ended it without taking anything.
        ProjectLogger::info(lcPartnerPayment(), QStringLiteral("ℹ️ Ödenmedi kaydedilen Tesvo satışı ödeme servisinde de sonuçlandı (%1), "
                                                               "artık izlenmiyor. SaleId: %2")
                                                    .arg(toString(status.kind), entry.saleId));
        co_await clearLate(entry.saleId);
      } else if (linkSaysPaid == true) {
        // The app says paid, the partner service does not (yet): the
        // cashier hears it now, and the sale stays watched.
        ProjectLogger::error(lcPartnerPayment(),
                             QStringLiteral("⚠️ Ödenmedi kaydedilen Tesvo satışı için başarı dönüşü sunucuda doğrulanamadı (%1). SaleId: %2")
                                 .arg(toString(status.kind), entry.saleId));
        if (s_.warningToast) s_.warningToast(t::latePaymentUnverified());
      }
      break;
    case LateStage::paid:
      if (status.isRefused()) {
        ProjectLogger::info(lcPartnerPayment(), QStringLiteral("ℹ️ Geç gelen Tesvo ödemesi ödeme servisinde iptal edilmiş (%1). SaleId: %2")
                                                    .arg(toString(status.kind), entry.saleId));
        co_await clearLate(entry.saleId);
        if (self && s_.successToast) s_.successToast(t::lateRefundDone(amount));
      }
      break;
    case LateStage::refunding:
      if (status.isRefused()) {
        ProjectLogger::info(lcPartnerPayment(), QStringLiteral("✅ Geç gelen Tesvo ödemesi iade edildi. SaleId: ") + entry.saleId);
        co_await clearLate(entry.saleId);
        if (self && s_.successToast) s_.successToast(t::lateRefundDone(amount));
      } else if (linkSaysPaid == false) {
        // The app did not refund: the payment waits for the cashier again.
        ProjectLogger::error(lcPartnerPayment(), QStringLiteral("⚠️ Geç gelen Tesvo ödemesinin iadesi tamamlanmadı. SaleId: ") + entry.saleId);
        // Back among the entries the cashier is asked about. paidAt is left alone, so it still
        // tells when the payment was first known.
        entry.stage = LateStage::paid;
        co_await writeLate(entry);
        if (self && s_.warningToast) s_.warningToast(t::lateRefundFailed(status.reason.isEmpty() ? t::unknownReason() : status.reason));
      }
      break;
    // A booking moves on in resumeBooking alone; a link or a status changes nothing in this stage.
    case LateStage::booking:
      break;
  }
}

// Starts the questions to the cashier without making the caller wait for the answers. When an
// offer is already running nothing is started, since that one reads the list again at each turn
// and finds new entries by itself.
void PartnerPaymentCallbacks::offerLatePaymentsSoon() {
  bool any = false;
  for (const PartnerLatePayment& entry : latePayments()) any = any || entry.stage == LateStage::paid;
  if (!any || offering_ || !s_.askAboutLatePayment) return;
  // The pointer is a parameter for the same reason as in scheduleRecheck: it has to outlive the
  // temporary closure.
  unawaited([](QPointer<PartnerPaymentCallbacks> self) -> QCoro::Task<void> {
    if (self) co_await self->offerLatePayments();
  }(QPointer<PartnerPaymentCallbacks>(this)));
}

// Asks the cashier about each paid late payment, one question at a time, and carries out the
// choice. Offers take turns in the same way as settlements do in settle, so two questions are not
// open at once.
QCoro::Task<void> PartnerPaymentCallbacks::offerLatePayments() {
  const QPointer<PartnerPaymentCallbacks> self(this);
  while (offering_) {
    const auto running = offering_;
    co_await running->task();
    if (!self) co_return;
  }
  if (!s_.askAboutLatePayment) co_return;
  const auto mine = std::make_shared<Completer<bool>>();
  offering_ = mine;
  const auto finish = [this, self, mine] {
    mine->complete(true);
    if (self && offering_ == mine) offering_.reset();
  };
  try {
    // Each payment once per offer, oldest first.
    QStringList asked;
    // The list is read again at each turn, because entries can appear, change or go while a
    // question is open.
    for (;;) {
      std::optional<PartnerLatePayment> next;
      for (const PartnerLatePayment& entry : latePayments()) {
        if (entry.stage == LateStage::paid && !asked.contains(entry.saleId)) {
          next = entry;
          break;
        }
      }
      if (!next) break;
      // Noted before the question is asked. A payment put off stays in the paid stage, so without
      // this list the loop would pick it again at once and not end.
      asked << next->saleId;
      LatePaymentNotice notice;
      notice.saleId = next->saleId;
      notice.amount = next->amount;
      // Only tells the notice whether to offer booking: the basket has to be known and payable
      // with exactly this amount. bookLatePayment tests it again after the answer.
      notice.bookable = !next->basketId.isEmpty() && s_.basketPayable && s_.basketPayable(next->basketId, next->amount);
      const LatePaymentChoice choice = co_await s_.askAboutLatePayment(notice);
      if (!self) co_return;
      // What it is now: a check may have moved it on while the cashier read.
      const std::optional<PartnerLatePayment> now = s_.latePayments ? s_.latePayments->find(notice.saleId) : std::nullopt;
      // The choice is dropped when the entry is gone or no longer in the paid stage, so a payment
      // refunded meanwhile is neither refunded again nor booked.
      if (!now || now->stage != LateStage::paid) continue;
      if (choice == LatePaymentChoice::refund) {
        co_await refundLatePayment(*now);
      } else if (choice == LatePaymentChoice::bookOnBasket) {
        co_await bookLatePayment(*now);
      } else {
        ProjectLogger::info(lcPartnerPayment(), QStringLiteral("ℹ️ Kasiyer geç gelen Tesvo ödemesini sonraya bıraktı. SaleId: ") + now->saleId);
      }
      if (!self) co_return;
    }
  } catch (...) {
    ProjectLogger::error(lcPartnerPayment(), QStringLiteral("⚠️ Geç gelen Tesvo ödemesi gösterilemedi: ") + currentExceptionText());
  }
  finish();
}

QCoro::Task<void> PartnerPaymentCallbacks::refundLatePayment(PartnerLatePayment entry) {
  const QPointer<PartnerPaymentCallbacks> self(this);
  ProjectLogger::info(lcPartnerPayment(), QStringLiteral("🧾 Geç gelen Tesvo ödemesi için iade bağlantısı açılıyor. SaleId: ") + entry.saleId);
  // Marked first: a return link of the refund finds it so.
  entry.stage = LateStage::refunding;
  co_await writeLate(entry);
  if (!self) co_return;
  std::exception_ptr failure;
  try {
    if (!s_.openRefundLink) throw std::runtime_error("refund link is not available");
    co_await s_.openRefundLink(entry.saleId);
  } catch (...) {
    failure = std::current_exception();
  }
  if (!self) co_return;
  if (failure) {
    ProjectLogger::error(lcPartnerPayment(), QStringLiteral("❌ Geç gelen Tesvo ödemesinin iade bağlantısı açılamadı. SaleId: %1: %2")
                                                 .arg(entry.saleId, exceptionText(failure)));
    // No link was opened, so no return can be expected for it. The entry goes back to paid and is
    // offered again after a later check.
    entry.stage = LateStage::paid;
    co_await writeLate(entry);
    if (self && s_.warningToast) s_.warningToast(t::lateRefundLinkFailed());
    co_return;
  }
  // Opening the link is not yet a refund. The entry stays in the refunding stage until a check or
  // a return link brings the partner service's answer.
  scheduleRecheck();
}

// Books a late payment on its basket by way of a new sale. Progress is stored in two steps, first
// the booking stage with no sale id, then the id of the started sale, and resumeBooking reads from
// these where an interrupted booking stopped. The commit itself is left to resumeBooking, so a
// fresh booking and a resumed one share it.
QCoro::Task<void> PartnerPaymentCallbacks::bookLatePayment(PartnerLatePayment entry) {
  const QPointer<PartnerPaymentCallbacks> self(this);
  // Asked again at the press: the basket may have changed under the notice.
  if (entry.basketId.isEmpty() || !s_.basketPayable || !s_.basketPayable(entry.basketId, entry.amount) ||
      !s_.startBookingSale || !s_.commitBookingSale) {
    if (s_.warningToast) s_.warningToast(t::lateNotBookable());
    co_return;
  }
  ProjectLogger::info(lcPartnerPayment(), QStringLiteral("🧾 Geç gelen Tesvo ödemesi sepetin ödemesi olarak kaydediliyor. SaleId: %1, Sepet: %2")
                                              .arg(entry.saleId, entry.basketId));
  entry.stage = LateStage::booking;
  // An id left from an earlier attempt would make resumeBooking go on with that old sale if the
  // till ended before the new one is started.
  entry.bookingSaleId.clear();
  co_await writeLate(entry);
  if (!self) co_return;
  QString started;
  std::exception_ptr failure;
  try {
    started = co_await s_.startBookingSale(entry.basketId, entry.amount);
  } catch (...) {
    failure = std::current_exception();
  }
  if (!self) co_return;
  // A start that returns no id counts as failed too, as there would be no sale to commit. The
  // entry goes back to paid so the cashier can choose again.
  if (failure || started.isEmpty()) {
    ProjectLogger::error(lcPartnerPayment(), QStringLiteral("❌ Geç gelen ödeme için satış başlatılamadı. SaleId: %1: %2")
                                                 .arg(entry.saleId, failure ? exceptionText(failure) : QStringLiteral("satış numarası yok")));
    entry.stage = LateStage::paid;
    co_await writeLate(entry);
    if (self && s_.warningToast) s_.warningToast(t::lateBookFailed());
    co_return;
  }
  entry.bookingSaleId = started;
  // Stored before the commit: a till ended after this point can ask the back-end about this very
  // sale and need not start a second one for the same payment.
  co_await writeLate(entry);
  if (!self) co_return;
  co_await resumeBooking(entry);
}

// Carries a booking to its end, whether just started or found by a check. No sale id: back to
// paid. Sale failed or cancelled at the back-end: back to paid, with the id dropped so a new sale
// can be started. Sale completed: no commit, only the closing steps. Any other status: the commit
// is sent first.
QCoro::Task<void> PartnerPaymentCallbacks::resumeBooking(PartnerLatePayment entry) {
  const QPointer<PartnerPaymentCallbacks> self(this);
  if (entry.bookingSaleId.isEmpty()) {
    // Ended before the booking's sale was started: still to be dealt with.
    entry.stage = LateStage::paid;
    co_await writeLate(entry);
    co_return;
  }
  // A commit that went through before the till was ended is not sent again.
  SaleBackendStatus status = SaleBackendStatus::unresolved;
  if (s_.saleStatus) status = co_await s_.saleStatus(entry.bookingSaleId);
  if (!self) co_return;
  if (status == SaleBackendStatus::failed || status == SaleBackendStatus::cancelled) {
    entry.stage = LateStage::paid;
    entry.bookingSaleId.clear();
    co_await writeLate(entry);
    co_return;
  }
  // Only a sale that the back-end does not report as completed needs the commit; a completed one
  // goes straight to the closing steps.
  if (status != SaleBackendStatus::completed) {
    std::exception_ptr failure;
    try {
      co_await s_.commitBookingSale(entry.bookingSaleId);
    } catch (...) {
      failure = std::current_exception();
    }
    if (!self) co_return;
    if (failure) {
      // Kept: the next check sends it again.
      ProjectLogger::error(lcPartnerPayment(), QStringLiteral("❌ Geç gelen ödemenin satışı kaydedilemedi. SaleId: %1: %2")
                                                   .arg(entry.bookingSaleId, exceptionText(failure)));
      if (s_.warningToast) s_.warningToast(t::lateBookFailed());
      // The entry stays in the booking stage with its sale id. Until the next check sends the
      // commit again, latePaymentHolds goes on counting it for the basket.
      scheduleRecheck();
      co_return;
    }
  }
  ProjectLogger::info(lcPartnerPayment(), QStringLiteral("✅ Geç gelen Tesvo ödemesi sepetin ödemesi olarak kaydedildi. SaleId: %1, Yeni satış: %2")
                                              .arg(entry.saleId, entry.bookingSaleId));
  // Removed before anything is shown, so that the payment no longer counts as held when the basket
  // is reloaded below.
  co_await clearLate(entry.saleId);
  if (!self) co_return;
  // Built by hand so that the booking is shown like any paid sale. The id is that of the new sale,
  // which the basket was paid with, not that of the sale the app charged.
  SettlementResult booked;
  booked.kind = Settlement::committed;
  booked.saleId = entry.bookingSaleId;
  booked.basketId = entry.basketId;
  booked.isSuccess = true;
  co_await showSaleOutcome(booked, QString(), false);
  if (self && s_.successToast) s_.successToast(t::lateBooked(amountText(entry.amount)));
}

}  // namespace oklavo

#include "moc_partner_payment_callbacks.cpp"
