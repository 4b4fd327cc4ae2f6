#pragma once
// The session mode: whether this till works with its own sign-in (the own
// mode) or as a till linked to a master till (the two slave modes), and what
// follows from that for every REST request: the route it takes, how it is
// authorised and how its session is renewed.
//
// The linked-till side plugs in through `SessionModeLink`; while its members
// are unset, the till always works in its own mode.

#include <QCoroTask>
#include <QObject>
#include <QString>
#include <functional>
#include <memory>
#include <optional>

#include "core/http/http_types.h"
#include "core/session_mode/request_route.h"

#include "core/session/session_mode_resolver.h"

namespace oklavo {

class TokenCache;

enum class SessionMode { PosMode, SlaveLocalMode, SlaveRelayMode };

// "PosMode" / "SlaveLocalMode" / "SlaveRelayMode".
QString sessionModeName(SessionMode mode);
bool isSlaveMode(SessionMode mode);
// direct in the own mode, local in the local slave mode, relay in the relay slave mode.
RequestRoute initialRouteOf(SessionMode mode);

struct SessionModeLink {
  // Decides whether this till runs as a linked till and in which slave mode.
  std::function<QCoro::Task<SessionMode>()> resolve;
  // Follows the link's status: calls `onChange` on every change and returns
  // the function that stops following it.
  std::function<std::function<void()>(std::function<void()> onChange)> watchStatus;
  // The "Authorization" value of the current slave API session, or none.
  std::function<std::optional<QString>()> slaveSessionHeader;
  // Renews the slave API session; true when it was renewed.
  std::function<QCoro::Task<bool>()> renewSlaveSession;
};

class SessionModeController : public QObject, public SessionModeResolver {
  Q_OBJECT

 public:
  using OwnRenewal = std::function<QCoro::Task<bool>()>;

  explicit SessionModeController(std::shared_ptr<TokenCache> tokens, SessionModeLink link = {},
                                 QObject* parent = nullptr);
  ~SessionModeController() override;

  // The mode in force; the own mode until `resolve` decides otherwise.
  SessionMode current() const { return current_; }
  // True while a slave mode is in force.
  bool isSlave() const { return isSlaveMode(current_); }
  RequestRoute initialRoute() const { return initialRouteOf(current_); }
  // The persistent hubs' traffic runs over the linked till's channel: a
  // slave mode whose master link is the relay.
  bool bridgeActive() const { return current_ == SessionMode::SlaveRelayMode; }
  // The own mode of a POS client of an explicitly standalone sales point,
  // which uses no persistent hub.
  bool hubsBypassed() const;

  // Sets the request's "Authorization" header for `route`: direct uses the
  // stored tokens (`CachedTokenAuthorizer`); relay the slave API session's
  // header, giving false and no header without a session; local removes the
  // header. True otherwise.
  QCoro::Task<bool> authorize(http::RequestOptions& request, RequestRoute route);

  // Renews the session for `route` in the current mode: the own mode renews
  // only on the direct route (through `renewOwnSession`), the slave modes
  // only on the relay route (the slave API session). Any other route gives
  // false.
  QCoro::Task<bool> renew(RequestRoute route, OwnRenewal renewOwnSession);

  // Decides the mode (the own mode without a link), applies it and returns it.
  QCoro::Task<SessionMode> resolve();
  // The mode as the sign-in sees it: a slave mode, or the own mode with the
  // hubs bypassed for a POS client of an explicitly standalone sales point.
  QCoro::Task<SessionModeInfo> resolveSessionInfo() override;
  // Follows the link status once and re-resolves on every change; a second
  // call does nothing.
  void start();
  // Stops following the link status and ends the mode-change notifications.
  QCoro::Task<void> dispose();

  // Emitted when `resolve` changes the mode, until `dispose`.
  Q_SIGNAL void modeChanged();

 private:
  void stopWatching();

  std::shared_ptr<TokenCache> tokens_;
  SessionModeLink link_;
  SessionMode current_ = SessionMode::PosMode;
  bool started_ = false;
  bool disposed_ = false;
  std::function<void()> stopWatching_;
  // Expires with this object; resolutions in flight check it after waiting.
  std::shared_ptr<int> alive_ = std::make_shared<int>(0);
};

}  // namespace oklavo
