/*
 * Runs two kinds of exchange with the master over the link: card collections and sales requests.
 * `collect` waits for the one reply and turns an answer or a link failure into an outcome, so the
 * caller learns whether the card may have been charged. `SlaveLinkSalesRelay::send` waits just
 * until the request is out; the answers come later as sales events through the listener set up by
 * `start`, which hands them to the event sink. Both give each request a new id and keep their own
 * pointer to the link while they wait.
 */
#include "core/till_link/slave/slave_link_gateways.h"

#include <QUuid>
#include <nlohmann/json.hpp>

#include "core/diagnostics/log_categories.h"
#include "core/till_link/link_payload_records.h"
#include "core/till_link/slave/slave_master_link.h"
#include "core/utils/completer.h"
#include "core/utils/project_logger.h"
#include "core/utils/unawaited.h"
#include "l10n/till_link_gateway_texts_tr.h"

namespace oklavo {

namespace gateway_texts = texts::till_link_gateway;

namespace {

std::function<QString()> uuidSourceOr(std::function<QString()> given) {
  if (given) return given;
  return [] { return QUuid::createUuid().toString(QUuid::WithoutBraces); };
}

CardCollectionOutcome collectionOutcome(CardCollectionStatus status, std::optional<QString> message) {
  CardCollectionOutcome outcome;
  outcome.status = status;
  outcome.message = std::move(message);
  return outcome;
}

}  // namespace

// After the send the master may have charged the card, so the outcome is
// open; before it the collection never reached the master.
CardCollectionOutcome SlaveLinkCollectionGateway::failureOutcome(const LinkRequestFailed& failure) {
  // A sent request that timed out reports a missing result; a sent one that failed another way
  // reports a lost link. Both stay indeterminate, so neither may be taken for a collection that
  // did not happen.
  if (failure.sent) {
    return collectionOutcome(CardCollectionStatus::indeterminate, failure.failure == LinkRequestFailure::timedOut
                                                                      ? gateway_texts::collectionResultMissing()
                                                                      : gateway_texts::masterLinkLost());
  }
  return collectionOutcome(CardCollectionStatus::unavailable, failure.failure == LinkRequestFailure::notConnected
                                                                  ? gateway_texts::masterNotConnected()
                                                                  : gateway_texts::collectionNotDelivered());
}

// ---------------------------------------------------------------- collection

SlaveLinkCollectionGateway::SlaveLinkCollectionGateway(std::shared_ptr<SlaveMasterLink> link,
                                                       std::function<QString()> newRequestId)
    : link_(std::move(link)), newRequestId_(uuidSourceOr(std::move(newRequestId))) {}

bool SlaveLinkCollectionGateway::isConnected() const {
  return link_ && link_->status() == SlaveLinkStatus::connected;
}

QCoro::Task<CardCollectionOutcome> SlaveLinkCollectionGateway::collect(CardCollectionDeviceRequest request) {
  std::shared_ptr<SlaveMasterLink> link = link_;
  if (!link) co_return collectionOutcome(CardCollectionStatus::unavailable, gateway_texts::masterNotConnected());
  // The link status is not checked here, unlike in `SlaveLinkSalesRelay::send`; the request is
  // given `kConnectWait` for a link that is not up yet.
  LinkRequestOptions options;
  options.requestId = newRequestId_().toStdString();
  options.responseType = LocalMessageType::collectionResult;
  options.connectTimeout = kConnectWait;
  options.timeout = kTimeLimit;
  Json body = request.toJson();
  QCoro::Task<LinkRequestResult> sending = link->request(LocalMessageType::collectionRequest, std::move(body), options);
  const LinkRequestResult outcome = co_await link->activity().track(std::move(sending));
  if (const auto* failure = std::get_if<LinkRequestFailed>(&outcome)) {
    ProjectLogger::info(lcTillLink(), QStringLiteral("SlaveCollectionGateway: tahsilat sonuçlanmadı hata=") +
                                          linkRequestFailureName(failure->failure));
    co_return failureOutcome(*failure);
  }
  const LocalMessageEnvelope& reply = std::get<LinkRequestResponse>(outcome).envelope;
  const std::optional<CardCollectionOutcome> read = CardCollectionOutcome::fromJson(reply.payload);
  // The master answered, so the request did arrive; a reply that cannot be read leaves the card's
  // state open and must not pass as unavailable.
  if (!read) co_return collectionOutcome(CardCollectionStatus::indeterminate, std::nullopt);
  // This marker counts more than the status beside it: whatever status was read, the outcome
  // becomes indeterminate.
  if (read->message == QStringLiteral("request_state_unknown")) {
    co_return collectionOutcome(CardCollectionStatus::indeterminate, gateway_texts::collectionStateUnknown());
  }
  CardCollectionOutcome answer = *read;
  co_return answer;
}

// ---------------------------------------------------------------- sales relay

SlaveLinkSalesRelay::SlaveLinkSalesRelay(std::shared_ptr<SlaveMasterLink> link, EventSink events,
                                         std::function<QString()> newRequestId)
    : link_(std::move(link)), events_(std::move(events)), newRequestId_(uuidSourceOr(std::move(newRequestId))) {}

bool SlaveLinkSalesRelay::isConnected() const { return link_ && link_->status() == SlaveLinkStatus::connected; }

void SlaveLinkSalesRelay::start() {
  // A second call keeps the running listener, so `send` can call this each time without events
  // being handed on twice.
  if (subscription_ || !link_) return;
  // The callback holds a copy of the sink and not `this`, so it does not depend on the relay
  // object's lifetime.
  EventSink events = events_;
  subscription_ = link_->incoming().listen([events](const LocalMessageEnvelope& envelope) {
    if (envelope.type != LocalMessageType::salesEvent) return;
    const std::optional<SalesRelayMessage> message = tryParseSalesRelayMessage(envelope.payload);
    if (!message || !events) return;
    events(message->type, message->payload);
  });
}

void SlaveLinkSalesRelay::stop() { subscription_.reset(); }

QCoro::Task<void> SlaveLinkSalesRelay::send(SalesRelayMessage message) {
  std::shared_ptr<SlaveMasterLink> link = link_;
  if (!link || link->status() != SlaveLinkStatus::connected) {
    throw SlaveSalesRelayError(gateway_texts::masterNotConnected());
  }
  // Listening starts before the request goes out, so an early sales event is not missed when the
  // owner has not called `start`.
  start();
  link->activity().holdFor();

  // Completed with true when the link reports the request sent, with false
  // when the request ended before that.
  Completer<bool> sent;
  LinkRequestOptions options;
  options.requestId = newRequestId_().toStdString();
  options.responseType = LocalMessageType::salesEvent;
  options.connectTimeout = kConnectWait;
  options.timeout = kTimeLimit;
  options.maxAttempts = kAttempts;
  options.onSent = [sent]() mutable { sent.complete(true); };
  Json body = salesRelayMessageToJson(message);
  QCoro::Task<LinkRequestResult> request = link->request(LocalMessageType::salesRequest, std::move(body), options);
  // The request goes on after `send` returned: its answers are the sales
  // events the listener hands on.
  unawaited([](std::shared_ptr<SlaveMasterLink> keep, QCoro::Task<LinkRequestResult> running,
               Completer<bool> done) -> QCoro::Task<void> {
    // The link, the request and the completer come in as parameters and not as captures: the
    // closure is a temporary that is gone once the statement ends, while parameters live in the
    // coroutine's frame.
    const LinkRequestResult ended = co_await std::move(running);
    if (const auto* failure = std::get_if<LinkRequestFailed>(&ended)) {
      ProjectLogger::info(lcTillLink(), QStringLiteral("SlaveSalesRelay: istek bitti hata=") +
                                            linkRequestFailureName(failure->failure));
    }
    // Reached after an answer and after a failure alike, so a request that ends before it was sent
    // still wakes the waiting `send`.
    done.complete(false);
    (void)keep;
  }(link, std::move(request), sent));
  const bool delivered = co_await sent.task();
  if (!delivered) throw SlaveSalesRelayError(gateway_texts::salesRequestNotDelivered());
}

}  // namespace oklavo
