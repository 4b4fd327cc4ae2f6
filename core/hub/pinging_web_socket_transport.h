#pragma once
// The web-socket transport of the persistent hubs. Two decisions set it
// apart from a plain one: the access token travels as the "Authorization"
// header of the upgrade request (never in the address), and the socket sends
// a ping every interval; a socket whose last ping is still unanswered when
// the next one is due is closed, so a dead peer is noticed without any
// traffic of the application.
//
// Plain ws:// is opened only to a loopback address, as the HTTP client sends
// plain http only there: the upgrade request carries the user's token.
//
// What a hostile peer can make it hold is bounded: an upgrade that is not
// answered within kUpgradeTimeout fails (and `stop` aborts one still
// opening), and an open socket that receives more than kBudgetBytes or
// kBudgetMessages within one kBudgetWindow is closed with an error.

#include <QCoroTask>
#include <QObject>
#include <QString>
#include <chrono>
#include <functional>
#include <memory>

#include "core/hub/hub_transport.h"
#include "core/utils/clock.h"

class QWebSocket;

namespace oklavo::hub {

class PingingWebSocketTransport final : public HubTransport {
 public:
  using TokenFactory = std::function<QCoro::Task<QString>()>;

  // The largest message the socket takes in, counted while its frames
  // arrive: one that grows past it closes the socket before it is complete.
  // Hub messages are a few kilobytes (a large basket some hundreds); the
  // bound keeps what a hostile hub can make the till hold (a text takes two
  // bytes a character) to a few megabytes.
  static constexpr qint64 kMaxIncomingMessageBytes = 4 * 1024 * 1024;
  static constexpr std::chrono::milliseconds kUpgradeTimeout{15000};
  static constexpr std::chrono::milliseconds kBudgetWindow{10000};
  static constexpr qint64 kBudgetBytes = 64 * 1024 * 1024;
  static constexpr int kBudgetMessages = 2000;

  PingingWebSocketTransport(std::chrono::milliseconds pingInterval, TokenFactory accessTokenFactory,
                            TimerSource* timers = nullptr, Clock* clock = nullptr);
  ~PingingWebSocketTransport() override;

  QCoro::Task<void> connect(QString url) override;
  QCoro::Task<void> send(QString data) override;
  QCoro::Task<void> stop() override;

  // The address as opened: the first "http" replaced by "ws".
  static QString webSocketUrl(const QString& url);
  // Why the address may not be opened, or empty.
  static QString refusalOf(const QString& wsUrl);

  std::chrono::milliseconds pingInterval() const { return pingInterval_; }
  bool isOpen() const { return socket_ != nullptr; }
  // A ping went out and its pong has not come back yet.
  bool awaitingPong() const { return awaitingPong_; }

  // Web sockets of all transports of the process that are not yet
  // destroyed (opening, open or closing).
  static int liveSockets();

 private:
  void watch(QWebSocket* socket);
  void onPingTick();
  void closeAfterFailure();
  void reportClose();
  // Counts one incoming message against the budget; false once it is spent.
  bool withinBudget(qint64 bytes);

  std::chrono::milliseconds pingInterval_;
  TokenFactory tokenFactory_;
  TimerSource& timers_;
  Clock& clock_;
  std::unique_ptr<QWebSocket> socket_;
  // The socket of a `connect` still waiting for its upgrade, and how to end
  // that wait.
  QWebSocket* opening_ = nullptr;
  std::function<void(QString)> abortOpening_;
  qint64 windowStartMs_ = 0;
  qint64 windowBytes_ = 0;
  int windowMessages_ = 0;
  std::unique_ptr<QObject> context_;  // owns the signal connections of the socket
  TimerHandle pingTimer_;
  bool awaitingPong_ = false;
  std::shared_ptr<int> alive_ = std::make_shared<int>(0);
};

}  // namespace oklavo::hub
