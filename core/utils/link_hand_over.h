#pragma once
// One till per user profile. The profile is held by a lock file
// (`TillInstanceLock`, core/utils/till_instance_lock.h) for as long as a till runs on it; a second start of
// the program that finds the lock taken does not open a second window: it
// hands its command line to the running till over a local socket and ends,
// and when the hand-over fails it ends too, never starting a second till.
// The running till delivers the addresses among those arguments as incoming
// links (`DeepLinkSource`). The same socket is how a helper program (the
// simulated partner payment app) hands a return link over.
//
// The socket lives in a folder only the user can enter: the user's runtime
// folder (XDG_RUNTIME_DIR, when it is the user's own and closed to others),
// else "run" in the profile's data folder, kept at mode 0700. Both sides check
// the peer's credentials: a sender only talks to a listener of its own user,
// the till only takes a hand-over from one.
//
// Wire form: the client writes one JSON array of texts followed by "\n" (at
// most kMaxMessageBytes); the server answers "ok\n" and closes. A connection
// that has not sent its line within kIdleTimeout is closed, and at most
// kMaxConnections are open at once (a new one closes the oldest).

#include <QLocalServer>
#include <QObject>
#include <QString>
#include <QStringList>
#include <chrono>
#include <memory>
#include <unordered_map>

#include "core/utils/clock.h"

class QLocalSocket;

namespace oklavo {

class LinkHandOverServer : public QObject {
  Q_OBJECT

 public:
  static constexpr qint64 kMaxMessageBytes = 64 * 1024;
  static constexpr int kMaxConnections = 32;
  static constexpr std::chrono::milliseconds kIdleTimeout{5000};

  enum class HandOver {
    Delivered,   // the running till took the arguments
    NoListener,  // nothing listens on the socket (yet)
    Refused,     // too long, not written, or a listener of another user
    // Written whole to the running till, which did not answer in time (it is
    // busy or stopped): it reads the arguments when it runs again.
    Unanswered,
  };

  explicit LinkHandOverServer(QObject* parent = nullptr, TimerSource* timers = nullptr);
  ~LinkHandOverServer() override;

  // The folder of the profile's socket, created (mode 0700) when it is the
  // profile's own; empty when no folder closed to others can be had.
  static QString socketFolder();
  // The full path of the profile's socket: the socket folder, "oklavo-" and
  // a digest of the profile's data folder. Empty without a socket folder.
  static QString serverName();
  // Sends `arguments` to the till that listens on `name` (the profile's when
  // empty). Blocks for at most about `timeoutMs`: it runs before the event
  // loop of a second start.
  static HandOver handOver(const QStringList& arguments, int timeoutMs = 3000, QString name = {});
  // True when `handOver` delivered.
  static bool sendToRunningInstance(const QStringList& arguments, int timeoutMs = 3000, QString name = {});

  // True when the other end of the connected local socket `descriptor` runs
  // as this process's user.
  static bool peerIsThisUser(qintptr descriptor);

  // Listens on `name` (the profile's when empty), replacing a socket left by
  // a till that ended without closing it. False when it cannot listen.
  bool start(QString name = {});
  bool isListening() const { return server_.isListening(); }
  // Connections open now (waiting for their line or being answered).
  int openConnections() const { return int(connections_.size()); }

  // The arguments of one hand-over.
  Q_SIGNAL void argumentsReceived(const QStringList& arguments);

 private:
  struct Connection {
    quint64 order = 0;
    TimerHandle idle;
  };

  void onConnection();
  void onReadyRead(QLocalSocket* socket);
  void drop(QLocalSocket* socket);
  void closeOldest();

  QLocalServer server_;
  TimerSource& timers_;
  quint64 nextOrder_ = 0;
  std::unordered_map<QLocalSocket*, Connection> connections_;
};

}  // namespace oklavo
