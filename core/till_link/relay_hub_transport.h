#pragma once
// The link transport over one pairing on the cloud relay: frames leave cut
// into chunks (relay_frame_chunks.h) through the client's send chain and
// arrive whole (the client puts chunks back together). The conversation
// rules are those of `LinkTransport`.
//
// `send` throws `RelaySendException` (notConnected) at once when the
// transport has ended, and the chunker's `RelayFrameTooLargeException` for
// a frame above its limit; otherwise it returns without waiting for
// delivery. A send that fails later leaves its failure in
// `lastSendFailure` and ends the transport. The relay carries no close
// code or reason: `closeCode` and `closeReason` are always none, and a code
// given to `close` is ignored. Destroying the transport closes it.

#include <QCoroTask>
#include <QString>
#include <memory>
#include <optional>

#include "core/till_link/link_transport.h"
#include "core/till_link/relay_hub_client.h"

namespace oklavo::relay {

class RelayHubTransport final : public LinkTransport {
 public:
  // The transport of the pairing on `client` (`RelayHubClient::openTransport`).
  static std::unique_ptr<RelayHubTransport> open(RelayHubClient& client, const QString& pairingId);
  // Over an endpoint the client gave (a master's incoming session).
  explicit RelayHubTransport(std::shared_ptr<RelayPairingEndpoint> endpoint);
  ~RelayHubTransport() override;

  void send(const QString& frame) override;
  QCoro::Task<void> close(std::optional<int> code = std::nullopt) override;
  std::optional<int> closeCode() const override { return std::nullopt; }
  std::optional<QString> closeReason() const override { return std::nullopt; }

  const QString& pairingId() const { return endpoint_->pairingId(); }
  // Whether the owning client has a hub connection now.
  bool isRelayLinkUp() const { return endpoint_->isLinkUp(); }
  // The failure of the last send that failed; none before.
  std::optional<RelaySendFailure> lastSendFailure() const { return state_->lastSendFailure; }

 private:
  struct State {
    std::optional<RelaySendFailure> lastSendFailure;
  };
  static QCoro::Task<void> deliverChunks(std::shared_ptr<RelayPairingEndpoint> endpoint, std::shared_ptr<State> state,
                                         QStringList chunks);

  std::shared_ptr<RelayPairingEndpoint> endpoint_;
  std::shared_ptr<State> state_ = std::make_shared<State>();
};

}  // namespace oklavo::relay
