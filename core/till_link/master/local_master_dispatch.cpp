// The dispatch of a verified message of a live session, and the four
// request services of the master (API, payment, card collection, sales).

#include <QElapsedTimer>
#include <nlohmann/json.hpp>

#include "core/diagnostics/log_categories.h"
#include "core/till_link/card_collection_records.h"
#include "core/till_link/master/local_master_server.h"
#include "core/till_link/master/master_api_request_handler.h"
#include "core/till_link/master/master_collection_request_handler.h"
#include "core/till_link/master/master_payment_request_handler.h"
#include "core/till_link/master/master_request_deduplicator.h"
#include "core/till_link/master/paired_device_registry.h"
#include "core/till_link/relay_hub_transport.h"
#include "core/utils/log_text.h"
#include "core/utils/project_logger.h"
#include "core/utils/unawaited.h"

namespace oklavo {

namespace {

// A missing id stays missing instead of becoming empty text, so an answer carries back just what
// the till sent.
std::optional<QString> requestIdOf(const LocalMessageEnvelope& envelope) {
  if (!envelope.requestId) return std::nullopt;
  return QString::fromStdString(*envelope.requestId);
}

// Rethrowing is the way to read the text of a stored exception; one that is not a std::exception
// has no text to read and gets a fixed one.
QString errorText(const std::exception_ptr& error) {
  try {
    std::rethrow_exception(error);
  } catch (const std::exception& e) {
    return QString::fromUtf8(e.what());
  } catch (...) {
    return QStringLiteral("unknown error");
  }
}

// The executor's run of a request; an error it throws (or a missing
// executor) becomes the answer `onError` makes of its text.
template <typename Result, typename Handler, typename Request>
std::function<QCoro::Task<Result>()> guardedRun(std::shared_ptr<Handler> handler, Request request,
                                                std::function<Result(QString error)> onError) {
  // The captures live in the closure and not in the coroutine's frame, so the returned function
  // must outlive any task it has started. The services below keep it in a local variable while
  // they await the de-duplicator.
  return [handler, request, onError]() -> QCoro::Task<Result> {
    std::exception_ptr failure;
    try {
      if (!handler) throw std::runtime_error("no executor");
      co_return co_await handler->handle(request);
    } catch (...) {
      failure = std::current_exception();
    }
    co_return onError(errorText(failure));
  };
}

// A till's message for the master's own services to read.
MasterServerEvent deviceMessageEvent(const QString& deviceId, const LocalMessageEnvelope& envelope) {
  MasterServerEvent event;
  event.kind = MasterServerEvent::Kind::deviceMessageReceived;
  event.deviceId = deviceId;
  event.envelope = envelope;
  return event;
}

const QString kApiKind = QStringLiteral("api");
const QString kPaymentKind = QStringLiteral("payment");
const QString kCollectionKind = QStringLiteral("collection");

}  // namespace

// Called by handleFrame after the frame's counter was accepted, inside the one drain loop of the
// transport. Whatever is awaited here holds back the till's next frame, so the four request
// services are started without waiting, and only short work is awaited in place.
QCoro::Task<void> LocalMasterServer::dispatch(std::shared_ptr<MasterConnection> session, LocalMessageEnvelope envelope) {
  auto self = shared_from_this();
  switch (envelope.type) {
    case LocalMessageType::auth:
    // These two types are valid as a connection's first frame, where handleFirstFrame deals with
    // them. Inside a running session they break the protocol, and the session is closed.
    case LocalMessageType::pair:
      co_await session->close(4400);
      co_return;
    case LocalMessageType::ping: {
      // The pong goes out before the registry is touched, so the till does not wait for that
      // write. It carries the ping's request id back.
      co_await session->send(LocalMessageType::pong, Json::object(), requestIdOf(envelope));
      co_await options_.registry->touchLastSeen(session->deviceId());
      co_return;
    }
    case LocalMessageType::apiRequest:
      unawaited(serveApiRequest(session, std::move(envelope)));
      co_return;
    case LocalMessageType::paymentRequest:
      // Started without waiting: a payment may last as long as the customer takes, and a
      // paymentCancel for it must still get through the drain loop meanwhile.
      unawaited(servePaymentRequest(session, envelope));
      co_return;
    case LocalMessageType::collectionRequest:
      unawaited(serveCollectionRequest(session, envelope));
      co_return;
    case LocalMessageType::salesRequest:
      unawaited(serveSalesRequest(session, envelope));
      co_return;
    case LocalMessageType::paymentCancel:
      // The claim comes before the event, so a cancel for which claim() answers false is dropped
      // and the listeners hear nothing of it.
      if (!options_.deduplicator->claim(session->deviceId(), requestIdOf(envelope))) co_return;
      emitEvent(deviceMessageEvent(session->deviceId(), envelope));
      co_return;
    case LocalMessageType::apiResponse:
    case LocalMessageType::paymentResult:
      emitEvent(deviceMessageEvent(session->deviceId(), envelope));
      co_return;
    case LocalMessageType::disconnect:
      co_await session->close(1000);
      co_return;
    case LocalMessageType::deviceStatus: {
      const std::optional<DeviceStatus> status = tryParseDeviceStatus(envelope.payload);
      // A till that can still send is not offline, so that report is ignored like an unreadable
      // one. Absence is told by retire(), which removes the stored status when the session ends.
      if (!status || *status == DeviceStatus::offline) co_return;
      // Stored before the event is emitted, so a listener that calls statusOf() while handling it
      // reads the new value.
      statuses_.insert(session->deviceId(), *status);
      MasterServerEvent event;
      event.kind = MasterServerEvent::Kind::deviceStatusReported;
      event.deviceId = session->deviceId();
      event.status = status;
      emitEvent(std::move(event));
      co_return;
    }
    // Ignored without closing the session. There is no default label, so a compiler with switch
    // warnings on can point out a newly added type that was not given a case.
    case LocalMessageType::authOk:
    case LocalMessageType::pong:
    case LocalMessageType::deviceRemoved:
    case LocalMessageType::pairOk:
    case LocalMessageType::wake:
    case LocalMessageType::standbyWake:
    case LocalMessageType::salesEvent:
    case LocalMessageType::collectionResult:
      co_return;
  }
}

// Runs beside the drain loop, so several calls of one till may be under way together and their
// answers may leave in another order than the requests came. The request id ties an answer to its
// call.
QCoro::Task<void> LocalMasterServer::serveApiRequest(std::shared_ptr<MasterConnection> session,
                                                     LocalMessageEnvelope envelope) {
  auto self = shared_from_this();
  QElapsedTimer stopwatch;
  stopwatch.start();
  const std::optional<ApiRequestPayload> request = ApiRequestPayload::tryParse(envelope.payload);
  // This stands as the answer when the payload cannot be parsed; the branches below replace it in
  // the other cases.
  ApiResponsePayload response = ApiResponsePayload::errorOnly(ApiGatewayErrorCode::BadRequest);
  // Tested before the payload, so a relay till gets the same answer whether or not its request
  // could be read, and the forwarder is not run for it.
  if (dynamic_cast<const relay::RelayHubTransport*>(&session->transport())) {
    // A till on the relay reaches the back end with its own session.
    response = ApiResponsePayload::errorOnly(ApiGatewayErrorCode::GatewayUnavailable);
  } else if (request) {
    // The text of a thrown error is dropped here: the till receives just the Internal code, unlike
    // the payment and collection services, which pass the text on.
    std::function<QCoro::Task<ApiResponsePayload>()> action = guardedRun<ApiResponsePayload>(
        options_.api, *request, [](QString) { return ApiResponsePayload::errorOnly(ApiGatewayErrorCode::Internal); });
    // Looks at the error field alone and not at the back end's status. A response without an error
    // code may be kept for a repeat of the request id, whatever its status.
    std::function<bool(const ApiResponsePayload&)> remember = [](const ApiResponsePayload& r) {
      return !r.error.has_value();
    };
    response = co_await options_.deduplicator->run<ApiResponsePayload>(remember, action, session->deviceId(), kApiKind,
                                                                       requestIdOf(envelope));
  }
  // Read before sending, so the figure covers the forwarding and any wait in the de-duplicator,
  // but not the wait for the counter flush inside send().
  const qint64 elapsed = stopwatch.elapsed();
  // Method and path are the till's own text, so they are cut to 16 and 200 before they reach the
  // log. The line is written ahead of the live check, so a call whose till has gone still leaves a
  // trace.
  const QString method = request ? networkLogText(request->method, 16) : QStringLiteral("null");
  const QString path = request ? networkLogText(request->path, 200) : QStringLiteral("null");
  const QString status = response.status ? QString::number(*response.status) : QStringLiteral("null");
  const QString error = response.error ? apiGatewayWireCode(*response.error) : QStringLiteral("null");
  ProjectLogger::info(lcTillLink(), QStringLiteral("LocalMaster: API %1 %2 -> %3 %4 %5ms")
                                         .arg(method, path, status, error)
                                         .arg(elapsed));
  // The session may have closed or been replaced during the call. No answer is sent then, and no
  // exchange event is emitted.
  if (!isLive(session)) co_return;
  Json wire = response.toJson();
  // send() first waits for the flush that acceptInboundFlushingLater started, so the till gets no
  // answer to a request whose counter did not reach the disk.
  co_await session->send(LocalMessageType::apiResponse, std::move(wire), requestIdOf(envelope));
  MasterServerEvent event;
  event.kind = MasterServerEvent::Kind::apiExchangeCompleted;
  event.deviceId = session->deviceId();
  event.elapsedMs = elapsed;
  emitEvent(std::move(event));
}

// Runs one payment through the de-duplicator under the till's id, the kind and the request id,
// then sends the outcome if the session is still live. The three kind names keep equal request ids
// of different services apart, so they must stay distinct.
QCoro::Task<void> LocalMasterServer::servePaymentRequest(std::shared_ptr<MasterConnection> session,
                                                         LocalMessageEnvelope envelope) {
  auto self = shared_from_this();
  const std::optional<PaymentRequestPayload> request = PaymentRequestPayload::tryParse(envelope.payload);
  // An unreadable request keeps this answer and does not reach the executor or the de-duplicator.
  PaymentResultPayload result{PaymentOutcome::badRequest, std::nullopt, false};
  if (request) {
    std::function<QCoro::Task<PaymentResultPayload>()> action =
        guardedRun<PaymentResultPayload>(options_.payment, *request, [](QString error) {
          return PaymentResultPayload{PaymentOutcome::failed, error, false};
        });
    std::function<bool(const PaymentResultPayload&)> remember = [](const PaymentResultPayload& r) {
      // Both final outcomes are marked for keeping, a failure too, so that a repeat of the same
      // request id can be given the earlier result instead of starting a second payment. The
      // remaining outcomes leave the id open for another run.
      return r.outcome == PaymentOutcome::completed || r.outcome == PaymentOutcome::failed;
    };
    // Gives the de-duplicator what it needs to store a result: a writer, a reader that may find
    // the stored text unreadable, and a ready answer saying that the request's state is not known.
    MasterRequestDeduplicator::Persistence<PaymentResultPayload> persistence{
        [](const PaymentResultPayload& r) { return r.toJson(); },
        [](const Json& j) { return PaymentResultPayload::tryParse(j); },
        PaymentResultPayload{PaymentOutcome::failed, QStringLiteral("request_state_unknown"), false}};
    result = co_await options_.deduplicator->run<PaymentResultPayload>(remember, action, session->deviceId(),
                                                                       kPaymentKind, requestIdOf(envelope),
                                                                       std::move(persistence));
  }
  // The payment has run to its end by now; a lost session holds back the answer alone.
  if (!isLive(session)) co_return;
  Json wire = result.toJson();
  co_await session->send(LocalMessageType::paymentResult, std::move(wire), requestIdOf(envelope));
}

// Follows the same path as a payment, but keeps a separate state for "nobody knows whether the
// card was charged", which must not be reported as a plain failure.
QCoro::Task<void> LocalMasterServer::serveCollectionRequest(std::shared_ptr<MasterConnection> session,
                                                            LocalMessageEnvelope envelope) {
  auto self = shared_from_this();
  const std::optional<CardCollectionDeviceRequest> request = CardCollectionDeviceRequest::tryParse(envelope.payload);
  CardCollectionOutcome outcome;
  // The answer to an unreadable request: nothing was started, so unavailable fits where
  // indeterminate would not.
  outcome.status = CardCollectionStatus::unavailable;
  if (request) {
    std::function<QCoro::Task<CardCollectionOutcome>()> action =
        guardedRun<CardCollectionOutcome>(options_.collection, *request, [](QString error) {
          CardCollectionOutcome unknown;
          // An exception does not tell whether the terminal had already taken the money, so it
          // becomes indeterminate and not failed.
          unknown.status = CardCollectionStatus::indeterminate;
          unknown.message = error;
          return unknown;
        });
    std::function<bool(const CardCollectionOutcome&)> remember = [](const CardCollectionOutcome& o) {
      // Indeterminate is kept as well: running the same request again could charge the card twice.
      // Unavailable is left out, so a till may try that request again.
      return o.status == CardCollectionStatus::success || o.status == CardCollectionStatus::cancelled ||
             o.status == CardCollectionStatus::failed || o.status == CardCollectionStatus::indeterminate;
    };
    // Despite the variable's name its status is indeterminate, for the same reason as in the error
    // handler above.
    CardCollectionOutcome unavailable;
    unavailable.status = CardCollectionStatus::indeterminate;
    unavailable.message = QStringLiteral("request_state_unknown");
    MasterRequestDeduplicator::Persistence<CardCollectionOutcome> persistence{
        [](const CardCollectionOutcome& o) { return o.toJson(); },
        [](const Json& j) { return CardCollectionOutcome::fromJson(j); }, unavailable};
    outcome = co_await options_.deduplicator->run<CardCollectionOutcome>(remember, action, session->deviceId(),
                                                                         kCollectionKind, requestIdOf(envelope),
                                                                         std::move(persistence));
  }
  if (!isLive(session)) co_return;
  Json wire = outcome.toJson();
  co_await session->send(LocalMessageType::collectionResult, std::move(wire), requestIdOf(envelope));
}

// Unlike the other three services, this one answers with a stream: the executor pushes any number
// of events into a sink, and each goes to the till as a salesEvent with the request's id. An
// unreadable request gets no answer.
QCoro::Task<void> LocalMasterServer::serveSalesRequest(std::shared_ptr<MasterConnection> session,
                                                       LocalMessageEnvelope envelope) {
  auto self = shared_from_this();
  // The guard spans the whole body because the coroutine is started unawaited, with no caller to
  // receive an error.
  try {
    const std::optional<SalesRelayMessage> request = tryParseSalesRelayMessage(envelope.payload);
    if (!request) co_return;
    const SalesRelayMessage sale = *request;
    const bool sideEffecting = SalesRequestPolicy::isSideEffecting(sale.type);
    auto handler = options_.sales;
    MasterRequestDeduplicator::StreamAction action =
        [handler, sale](MasterSalesRequestExecutor::ResultSink sink) -> QCoro::Task<void> {
      if (!handler) throw std::runtime_error("no sales executor");
      co_await handler->handle(sale, std::move(sink));
    };
    const std::optional<QString> requestId = requestIdOf(envelope);
    // The sink may be kept beyond this call, so it holds the server weakly and does not prolong
    // its life.
    std::weak_ptr<LocalMasterServer> weak = self;
    MasterRequestDeduplicator::EventSink sink = [weak, session, requestId](SalesRelayMessage event) -> QCoro::Task<bool> {
      auto server = weak.lock();
      // The session was replaced: the de-duplicator keeps the events for
      // the till's retry on its new session.
      if (!server || !server->isLive(session)) co_return false;
      Json payload = Json::object();
      payload["type"] = event.type.toStdString();
      payload["payload"] = event.payload;
      co_await session->send(LocalMessageType::salesEvent, std::move(payload), requestId);
      co_return true;
    };
    std::optional<MasterRequestDeduplicator::StreamPersistence> persistence;
    // A request that changes something gets its events stored, with a failure event to answer from
    // when its run breaks off. One that merely reads can be run again and needs no storing.
    if (sideEffecting) {
      persistence = MasterRequestDeduplicator::StreamPersistence{
          [](const SalesRelayMessage& m) { return salesRelayMessageToJson(m); },
          [](const Json& j) { return tryParseSalesRelayMessage(j); },
          [sale](const std::exception_ptr&) { return SalesRequestPolicy::failureEvent(sale); }};
    }
    // Every list of events is accepted for keeping, whatever it contains.
    std::function<bool(const std::vector<SalesRelayMessage>&)> always = [](const auto&) { return true; };
    co_await options_.deduplicator->runStream(always, session->deviceId(), requestId, std::move(action),
                                              std::move(sink), std::move(persistence));
  } catch (...) {
  }
}

}  // namespace oklavo
