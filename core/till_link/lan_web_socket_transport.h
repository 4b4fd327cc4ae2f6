#pragma once
// The link transport over the shop's LAN: one plain web socket between a
// linked till and its master, whole frames (no chunking), no TLS and no
// headers; every frame is a signed envelope, which is what protects it.
//
// The linked till opens it with `connect` (ws://<host>:<port>/ws); the
// master wraps each socket its listener accepted with `adopt`. The
// conversation rules are those of `LinkTransport`.
//
// What a peer can make it hold is bounded: a message larger than
// `kMaxIncomingMessageBytes` closes the socket before it is complete, and a
// connect whose upgrade is not answered within `kConnectTimeout` fails.

#include <QCoroTask>
#include <QObject>
#include <QString>
#include <chrono>
#include <memory>
#include <optional>
#include <stdexcept>

#include "core/till_link/link_transport.h"
#include "core/utils/clock.h"

class QWebSocket;

namespace oklavo {

// Where a master listens on the LAN.
struct MasterAddress {
  QString host;
  int port = 0;
  bool operator==(const MasterAddress&) const = default;
};

// `LanWebSocketTransport::connect` failed: the master is not reachable on
// the LAN (time-out, refused, upgrade failed).
class LanConnectError : public std::runtime_error {
 public:
  explicit LanConnectError(const QString& why) : std::runtime_error(why.toStdString()) {}
};

class LanWebSocketTransport final : public LinkTransport {
 public:
  static constexpr std::chrono::milliseconds kConnectTimeout{5000};
  // Three bytes for each of the 8,388,608 UTF-16 code units of the largest
  // frame the link knows.
  static constexpr qint64 kMaxIncomingMessageBytes = 3 * 8'388'608;
  // The master takes LAN frames of at most 262,144 UTF-16 code units (three
  // bytes each at most): a larger message is refused before it is buffered.
  static constexpr qint64 kMaxMasterIncomingMessageBytes = 3 * 262'144;

  // Opens ws://<host>:<port>/ws; throws `LanConnectError` when the socket
  // is not open within `kConnectTimeout` (read on `timers`) or fails.
  static QCoro::Task<std::unique_ptr<LanWebSocketTransport>> connect(MasterAddress address,
                                                                      TimerSource* timers = nullptr);
  // An open socket accepted by a listener; the transport owns it from now.
  // It takes no message above `maxIncomingBytes` (the largest frame that
  // side accepts).
  static std::unique_ptr<LanWebSocketTransport> adopt(std::unique_ptr<QWebSocket> socket,
                                                      qint64 maxIncomingBytes = kMaxIncomingMessageBytes);

  ~LanWebSocketTransport() override;

  void send(const QString& frame) override;
  QCoro::Task<void> close(std::optional<int> code = std::nullopt) override;
  std::optional<int> closeCode() const override { return closeCode_; }
  std::optional<QString> closeReason() const override { return closeReason_; }

  // The address the socket is connected to ("ws://host:port/ws" for an
  // outgoing one, the peer's for an accepted one); for log lines.
  QString peerText() const { return peer_; }

 private:
  explicit LanWebSocketTransport(std::unique_ptr<QWebSocket> socket);
  void watch();
  void onDisconnected();

  std::unique_ptr<QWebSocket> socket_;
  std::unique_ptr<QObject> context_;
  QString peer_;
  std::optional<int> closeCode_;
  std::optional<QString> closeReason_;
  bool closedHere_ = false;
  bool closeFrameReceived_ = false;
};

}  // namespace oklavo
