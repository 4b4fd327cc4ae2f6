/*
 * Sends a basket's payment over the master link and turns the answer, or the lack of one, into a
 * payment result. `pay` converts between the payment flow's types and the link's types around
 * `payOnLink`, which claims a request id for the basket, sends the request and settles the claim
 * once the master has answered. `SettingsOpenPaymentStore` keeps the claims as a settings list
 * that it reads and rewrites in turns on its own chain. A claim left by an unresolved send makes
 * the next payment of that basket go out under the same id.
 */
#include "core/till_link/slave/slave_payment_gateway.h"

#include <QUuid>
#include <nlohmann/json.hpp>

#include "core/diagnostics/log_categories.h"
#include "core/service/cache_service.h"
#include "core/till_link/slave/slave_master_link.h"
#include "core/utils/project_logger.h"
#include "l10n/till_link_gateway_texts_tr.h"

namespace oklavo {

namespace gateway_texts = texts::till_link_gateway;

namespace {

void paymentGatewayLog(const QString& line) { ProjectLogger::info(lcTillLink(), line); }

struct OpenPaymentEntry {
  QString basketId;
  QString requestId;
};

// Both keys are required: `at` throws on a missing one and `get` on a value that is not text.
OpenPaymentEntry readOpenPaymentEntry(const Json& item) {
  return {QString::fromStdString(item.at("basket_id").get<std::string>()),
          QString::fromStdString(item.at("request_id").get<std::string>())};
}

PaymentResultPayload failedPayment(std::optional<QString> message) {
  return PaymentResultPayload{PaymentOutcome::failed, std::move(message), false};
}

}  // namespace

// Whether the master may have the payment decides between "the link broke"
// and "it never got there".
PaymentResultPayload SlavePaymentGateway::failureResult(const LinkRequestFailed& failure) {
  // `sent` matters more than the kind of failure: once the request went out, the master may have
  // taken the payment, so the text must not claim that it was not delivered.
  switch (failure.failure) {
    case LinkRequestFailure::timedOut:
      return failedPayment(failure.sent ? gateway_texts::paymentResultMissing() : gateway_texts::paymentNotDelivered());
    case LinkRequestFailure::connectionLost:
      return failedPayment(failure.sent ? gateway_texts::masterLinkLost() : gateway_texts::paymentNotDelivered());
    case LinkRequestFailure::notConnected:
      return failedPayment(failure.sent ? gateway_texts::masterLinkLost() : gateway_texts::masterNotConnected());
  }
  // Only a failure value without a case above gets here; it is reported as a lost link.
  return failedPayment(gateway_texts::masterLinkLost());
}

// ---------------------------------------------------------------- open payments

SettingsOpenPaymentStore::SettingsOpenPaymentStore(std::shared_ptr<CacheService> settings)
    : settings_(std::move(settings)) {}

// Builds a map from the stored list, which leaves one request per basket.
QCoro::Task<std::map<QString, QString>> SettingsOpenPaymentStore::read() {
  std::shared_ptr<CacheService> settings = settings_;
  co_await initIfNeeded(settings);
  std::map<QString, QString> open;
  const auto stored = settings->getObjectList<OpenPaymentEntry>(kKey, &readOpenPaymentEntry);
  if (stored) {
    for (const OpenPaymentEntry& entry : *stored) {
      // Entries with an empty id are skipped. If a basket is listed twice the later entry wins:
      // "r1" followed by "r2" reads as "r2".
      if (!entry.basketId.isEmpty() && !entry.requestId.isEmpty()) open[entry.basketId] = entry.requestId;
    }
  }
  co_return open;
}

QCoro::Task<bool> SettingsOpenPaymentStore::write(std::map<QString, QString> open) {
  std::shared_ptr<CacheService> settings = settings_;
  // With no open payment left the key is removed instead of storing an empty list; `read` gives an
  // empty map either way.
  if (open.empty()) {
    const bool removed = co_await settings->remove(kKey);
    co_return removed;
  }
  std::vector<Json> items;
  for (const auto& [basket, request] : open) {
    items.push_back(Json{{"basket_id", basket.toStdString()}, {"request_id", request.toStdString()}});
  }
  const bool written = co_await settings->cacheObjectList(kKey, std::move(items));
  co_return written;
}

// Looks up and stores within one turn of the chain, held by `turn` until the coroutine ends. When
// "b1" is claimed with "r1" and then with "r2", the first call stores "r1" as fresh and the second
// gets "r1" back as not fresh.
QCoro::Task<SlaveOpenPaymentStore::Claim> SettingsOpenPaymentStore::claim(QString basketId, QString freshId) {
  auto turn = chain_.enter();
  co_await turn.ready();
  std::map<QString, QString> open = co_await read();
  if (const auto found = open.find(basketId); found != open.end()) {
    // This id came out of the store, so it counts as stored; `freshId` is dropped.
    Claim earlier{found->second, false, true};
    co_return earlier;
  }
  open[basketId] = freshId;
  const bool stored = co_await write(std::move(open));
  // A failed write is passed on in `stored`, and the caller must then not send the payment.
  Claim claimed{freshId, true, stored};
  co_return claimed;
}

QCoro::Task<void> SettingsOpenPaymentStore::settle(QString basketId, QString requestId) {
  auto turn = chain_.enter();
  co_await turn.ready();
  std::map<QString, QString> open = co_await read();
  const auto found = open.find(basketId);
  // The id is compared so that a late settle of an old request cannot drop a newer claim: with
  // "r2" stored, settling "r1" changes nothing.
  if (found == open.end() || found->second != requestId) co_return;
  open.erase(found);
  if (!(co_await write(std::move(open)))) {
    paymentGatewayLog(QStringLiteral("SlavePaymentGateway: açık ödeme kaydı silinemedi sepet=") + basketId);
  }
}

// ---------------------------------------------------------------- gateway

SlavePaymentGateway::SlavePaymentGateway(std::shared_ptr<SlaveMasterLink> link,
                                         std::shared_ptr<SlaveOpenPaymentStore> open,
                                         std::function<QString()> newRequestId)
    : link_(std::move(link)), open_(std::move(open)), newRequestId_(std::move(newRequestId)) {
  // An empty function would throw when called, so a default generator takes its place. Its ids are
  // 36 characters long, dashes included.
  if (!newRequestId_) newRequestId_ = [] { return QUuid::createUuid().toString(QUuid::WithoutBraces); };
}

// A gateway without a link reports itself as not connected instead of failing.
bool SlavePaymentGateway::isConnected() const { return link_ && link_->status() == SlaveLinkStatus::connected; }

PaymentRequestPayload SlavePaymentGateway::payloadOf(const MasterPaymentRequest& request) {
  PaymentRequestPayload payload;
  payload.basketId = request.basketId;
  payload.paymentType = request.paymentType;
  payload.totalAmount = request.totalAmount;
  payload.customerId = request.customerId;
  payload.cashAmount = request.cashAmount;
  payload.changeAmount = request.changeAmount;
  payload.lineIds = request.lineIds;
  // The three values are matched by position, so their order must follow the fields of the link's
  // part record.
  for (const MasterPaymentPart& part : request.parts) payload.parts.push_back({part.amount, part.method, part.givenAmount});
  return payload;
}

MasterPaymentResult SlavePaymentGateway::resultOf(const PaymentResultPayload& result) {
  MasterPaymentResult out;
  // There is no default branch, so a compiler that checks enum switches can point out an outcome
  // added later without a mapping.
  switch (result.outcome) {
    case PaymentOutcome::completed: out.outcome = MasterPaymentResult::Outcome::completed; break;
    case PaymentOutcome::failed: out.outcome = MasterPaymentResult::Outcome::failed; break;
    case PaymentOutcome::busy: out.outcome = MasterPaymentResult::Outcome::busy; break;
    case PaymentOutcome::badRequest: out.outcome = MasterPaymentResult::Outcome::badRequest; break;
  }
  out.message = result.message;
  out.isSuccessful = result.isSuccessful;
  return out;
}

QCoro::Task<MasterPaymentResult> SlavePaymentGateway::pay(MasterPaymentRequest request) {
  PaymentRequestPayload payload = payloadOf(request);
  const PaymentResultPayload result = co_await payOnLink(std::move(payload));
  co_return resultOf(result);
}

// The order claim, send, settle must stay: a claim made after sending could be lost with a
// restart, and one settled before the answer would let a second payment start.
QCoro::Task<PaymentResultPayload> SlavePaymentGateway::payOnLink(PaymentRequestPayload request) {
  // Local copies keep the link and the store alive across the suspensions below, even if the
  // gateway is destroyed meanwhile.
  std::shared_ptr<SlaveMasterLink> link = link_;
  std::shared_ptr<SlaveOpenPaymentStore> open = open_;
  if (!link || !open) co_return failedPayment(gateway_texts::masterNotConnected());
  const QString basketId = request.basketId;
  // Made on each call but used only when the basket has no open claim; from here on
  // `claim.requestId` is the id that counts.
  const QString freshId = newRequestId_();
  const SlaveOpenPaymentStore::Claim claim = co_await open->claim(basketId, freshId);
  if (!claim.stored) {
    // Without the record a restart could not find this payment again.
    paymentGatewayLog(QStringLiteral("SlavePaymentGateway: açık ödeme kaydı yazılamadı sepet=") + basketId);
    // Nothing has been sent at this point, so the text that the payment was not delivered is true.
    co_return failedPayment(gateway_texts::paymentNotDelivered());
  }
  const QString requestId = claim.requestId;
  if (!claim.fresh) {
    paymentGatewayLog(QStringLiteral("SlavePaymentGateway: sepetin açık ödemesi Master cihazda soruluyor istek=") +
                      requestId);
  }

  LinkRequestOptions options;
  options.requestId = requestId.toStdString();
  options.responseType = LocalMessageType::paymentResult;
  // Counted from the send, repeats are due after 20 s, 25 s, 30 s and so on, under the id set
  // above.
  options.pollAfter = kResendAfter;
  options.pollInterval = kResendEvery;
  Json body = request.toJson();
  QCoro::Task<LinkRequestResult> sending = link->request(LocalMessageType::paymentRequest, std::move(body), options);
  // Tracked on the link's activity, the same object whose `isBusy` the session bootstrapper asks
  // before it gives up the session.
  const LinkRequestResult outcome = co_await link->activity().track(std::move(sending));

  // `sent` speaks for this call alone. Under a reused id an earlier call may have reached the
  // master, so that claim has to survive even when this call sent nothing.
  if (const auto* failure = std::get_if<LinkRequestFailed>(&outcome)) {
    // Sent: the master may be running it, the record stays for the next
    // try. Never sent by this call: only a record of this call goes.
    if (!failure->sent && claim.fresh) co_await open->settle(basketId, requestId);
    paymentGatewayLog(QStringLiteral("SlavePaymentGateway: ödeme sonuçlanmadı hata=") +
                      linkRequestFailureName(failure->failure) +
                      QStringLiteral(" gönderildi=") + (failure->sent ? QStringLiteral("true") : QStringLiteral("false")));
    co_return failureResult(*failure);
  }
  const LocalMessageEnvelope& reply = std::get<LinkRequestResponse>(outcome).envelope;
  // Parsing comes first but does not decide about settling: an unreadable answer releases the
  // basket as well.
  const std::optional<PaymentResultPayload> read = PaymentResultPayload::tryParse(reply.payload);
  // The master answered for this request id: whatever it said, asking it
  // again gives the same answer.
  co_await open->settle(basketId, requestId);
  // An answer that cannot be read ends as a failed payment without a message.
  if (!read) co_return failedPayment(std::nullopt);
  // Tested before the plain return, so the cashier gets the uncertain-state text in place of the
  // master's own message.
  if (read->stateUnknown()) co_return failedPayment(gateway_texts::paymentStateUnknown());
  co_return *read;
}

}  // namespace oklavo
