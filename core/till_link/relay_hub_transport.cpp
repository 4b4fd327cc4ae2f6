/*
 * Carries the link frames of one pairing over its endpoint. Incoming frames are passed straight
 * on, while outgoing ones are split into chunks and sent by a detached coroutine. A failed send
 * records its reason in the shared state and closes the endpoint, whose closed handler then
 * finishes the transport.
 */
#include "core/till_link/relay_hub_transport.h"

#include "core/diagnostics/log_categories.h"
#include "core/till_link/relay_frame_chunks.h"
#include "core/utils/log_text.h"
#include "core/utils/project_logger.h"
#include "core/utils/unawaited.h"

namespace oklavo::relay {

std::unique_ptr<RelayHubTransport> RelayHubTransport::open(RelayHubClient& client, const QString& pairingId) {
  return std::make_unique<RelayHubTransport>(client.openTransport(pairingId));
}

RelayHubTransport::RelayHubTransport(std::shared_ptr<RelayPairingEndpoint> endpoint) : endpoint_(std::move(endpoint)) {
  // Set before the frame handler, because setting that one hands over held frames at once, and
  // handling them may already close the endpoint.
  endpoint_->setClosedHandler([this] { finish(); });
  endpoint_->setFrameHandler([this](const QString& frame) { deliver(LinkFrame(frame)); });
}

RelayHubTransport::~RelayHubTransport() {
  // The endpoint may outlive this object (the client holds it): it must not
  // call into it any more.
  endpoint_->setFrameHandler(nullptr);
  // Cleared before close(), which would otherwise call finish() during destruction.
  endpoint_->setClosedHandler(nullptr);
  // The conversation ends with this object: the pairing's next transport is
  // a new one.
  endpoint_->close();
}

void RelayHubTransport::send(const QString& frame) {
  if (hasEnded() || endpoint_->isTerminated()) throw RelaySendException(RelaySendFailure::notConnected);
  QStringList chunks = RelayFrameChunker::split(frame);
  // Only the check above throws to the caller; later failures end the endpoint instead. The
  // coroutine gets shared pointers, not this object, so it may outlive the transport.
  unawaited(deliverChunks(endpoint_, state_, std::move(chunks)));
}

QCoro::Task<void> RelayHubTransport::deliverChunks(std::shared_ptr<RelayPairingEndpoint> endpoint,
                                                   std::shared_ptr<State> state, QStringList chunks) {
  RelaySendFailure failure = RelaySendFailure::error;
  try {
    co_await endpoint->send(std::move(chunks));
    co_return;
  } catch (const RelaySendException& e) {
    failure = e.failure();
  } catch (...) {
  }
  // Stored before close(), so that the reason is already there when the closed handler runs.
  state->lastSendFailure = failure;
  ProjectLogger::info(lcTillLogin(), QStringLiteral("RelayHub: gönderim hatası pairing=") +
                                         networkLogText(endpoint->pairingId(), 80) + QStringLiteral(" sebep=") +
                                         relaySendFailureName(failure));
  endpoint->close();
}

QCoro::Task<void> RelayHubTransport::close(std::optional<int>) {
  endpoint_->close();
  co_return;
}

}  // namespace oklavo::relay
