/*
 * Sends one API call over the master link and turns each way it can fail into an exception.
 * `forward` wraps `run` in the link's activity tracker; `run` waits for a connection, checks the
 * route and the record's size, sends a single link request and unpacks the reply. Failures carry a
 * flag telling the caller whether a call that is not safe to repeat may already have taken effect.
 */
#include "core/till_link/slave/slave_api_gateway.h"

#include <QUuid>
#include <algorithm>

#include "core/till_link/slave/slave_master_link.h"
#include "core/till_link/slave/slave_session_mode_link.h"
#include "core/utils/completer.h"

namespace oklavo {

namespace {

// In these states `waitForLink` gives up at once; any other unconnected state is given the full
// wait.
bool linkUnavailableFor(SlaveLinkStatus status) {
  return status == SlaveLinkStatus::disconnectedByUser || status == SlaveLinkStatus::removed ||
         status == SlaveLinkStatus::unpaired;
}

}  // namespace

SlaveApiGateway::SlaveApiGateway(std::shared_ptr<SlaveMasterLink> link, TimerSource* timers)
    : link_(std::move(link)), timers_(&timersOr(timers)) {}

bool SlaveApiGateway::isSafeMethod(const QString& method) {
  const QString upper = method.toUpper();
  return upper == QLatin1String("GET") || upper == QLatin1String("HEAD") || upper == QLatin1String("OPTIONS");
}

QCoro::Task<ApiResponsePayload> SlaveApiGateway::forward(ApiRequestPayload request,
                                                         std::optional<std::chrono::milliseconds> limit) {
  auto run = this->run(std::move(request), limit);
  co_return co_await link_->activity().track(std::move(run));
}

// The record's compact text is never longer than this: each character of its
// texts written as a six-character escape, the body as base64, and room for
// the names, quotes and separators around them.
qsizetype SlaveApiGateway::longestRecordText(const ApiRequestPayload& request) {
  // A GET of "/items" with a 10-byte body and no headers: 9 characters make 54, the body rounds up
  // to 4 groups of 4, or 16, and with 64 around them the bound is 134.
  qsizetype texts = request.method.size() + request.path.size();
  qsizetype around = 64;
  for (const auto& [name, values] : request.headers) {
    texts += name.size();
    around += 8;
    for (const QString& value : values) {
      texts += value.size();
      around += 4;
    }
  }
  return 6 * texts + (request.body.size() + 2) / 3 * 4 + around;
}

QCoro::Task<bool> SlaveApiGateway::waitForLink() {
  const SlaveLinkStatus now = link_->status();
  if (now == SlaveLinkStatus::connected) co_return true;
  if (linkUnavailableFor(now)) co_return false;
  Completer<bool> connected;
  // The listener and the timer hold copies of one completer, and whichever acts first ends the
  // wait.
  std::unique_ptr<EventSubscription> listening = link_->statuses().listen([connected](const SlaveLinkStatus& status) mutable {
    if (status == SlaveLinkStatus::connected) connected.complete(true);
  });
  TimerHandle timeout = timers_->singleShot(kLinkWait, [connected]() mutable { connected.complete(false); });
  co_await connected.task();
  timeout.cancel();
  listening.reset();
  // Read afresh, because the link may have dropped again between the event and this coroutine
  // resuming.
  co_return link_->status() == SlaveLinkStatus::connected;
}

QCoro::Task<ApiResponsePayload> SlaveApiGateway::run(ApiRequestPayload request,
                                                     std::optional<std::chrono::milliseconds> limit) {
  auto link = link_;
  if (slaveLinkOnRelay(*link)) throw ApiGatewayTransportException(ApiGatewayErrorCode::GatewayUnavailable);
  const bool available = co_await waitForLink();
  // Asked before availability, so that a call whose link moved to the relay is reported as
  // rerouted even if the wait ended without a connection.
  if (slaveLinkOnRelay(*link)) throw ApiGatewayRoutedViaRelayException();
  if (!available) throw ApiGatewayTransportException(ApiGatewayErrorCode::GatewayUnavailable);

  Json payload = request.toJson();
  // Written out only when it might be too long: every call's record would
  // otherwise be written once more than the frame that carries it.
  if (longestRecordText(request) > kMaxRequestChars &&
      QString::fromStdString(payload.dump()).size() > kMaxRequestChars) {
    throw ApiGatewayTransportException(ApiGatewayErrorCode::RequestTooLarge);
  }

  const bool safe = isSafeMethod(request.method);
  LinkRequestOptions options;
  options.requestId = QUuid::createUuid().toString(QUuid::WithoutBraces).toStdString();
  options.responseType = LocalMessageType::apiResponse;
  options.connectTimeout = kSessionWait;
  // A limit of 10 s is used as it is and 60 s is cut to 35 s; zero or a negative limit counts as
  // none given.
  options.timeout = limit && *limit > std::chrono::milliseconds::zero() ? std::min(*limit, kOverallLimit) : kOverallLimit;
  options.maxAttempts = safe ? 3 : 1;
  const LinkRequestResult result = co_await link->request(LocalMessageType::apiRequest, std::move(payload), options);

  if (const auto* failed = std::get_if<LinkRequestFailed>(&result)) {
    const ApiGatewayErrorCode code = failed->failure == LinkRequestFailure::timedOut
                                         ? ApiGatewayErrorCode::UpstreamTimeout
                                         : ApiGatewayErrorCode::GatewayUnavailable;
    // A call that never left this till is certain not to have run, so only a sent one can be
    // uncertain.
    throw ApiGatewayTransportException(code, !safe && failed->sent);
  }
  const LocalMessageEnvelope& reply = std::get<LinkRequestResponse>(result).envelope;
  // A reply that cannot be parsed becomes an `Internal` error and leaves through the throw below,
  // like an error the master reported itself.
  ApiResponsePayload answer =
      ApiResponsePayload::tryParse(reply.payload).value_or(ApiResponsePayload::errorOnly(ApiGatewayErrorCode::Internal));
  if (answer.error) {
    const ApiGatewayErrorCode code = *answer.error;
    throw ApiGatewayTransportException(code, !safe && code == ApiGatewayErrorCode::UpstreamTimeout);
  }
  co_return answer;
}

}  // namespace oklavo
