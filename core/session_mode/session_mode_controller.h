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
  // Whether this till runs as a linked till: its device role is slave, a
  // saved pairing exists and the user has not disconnected the link.
  std::function<QCoro::Task<bool>()> slaveWanted;
  // The link's relay test, read at each call: the live session runs over
  // the relay or, without a session, the active pairing has no saved host
  // or its last session ran over the relay.
  std::function<bool()> onRelay;
  // The live session runs over the relay.
  std::function<bool()> liveOnRelay;
  // Follows the link's status: calls `onChange` on every change and returns
  // the function that stops following it.
  std::function<std::function<void()>(std::function<void()> onChange)> watchStatus;
  // The "Authorization" value of the slave API session, or none.
  std::function<QCoro::Task<std::optional<QString>>()> slaveSessionHeader;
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

  // The mode in force, chosen afresh at each call: the own mode while slave
  // mode is off; otherwise the relay slave mode when the link passes its
  // relay test, else the local slave mode.
  SessionMode current() const;
  // True while slave mode is on (the mode involves a master).
  bool isSlave() const { return slave_; }
  bool masterEngaged() const { return slave_; }
  RequestRoute initialRoute() const { return initialRouteOf(current()); }
  // The route to try after `route` failed: the slave modes go from local to
  // relay; nothing else has a next route.
  std::optional<RequestRoute> fallbackAfter(RequestRoute route) const;
  // The persistent hubs' traffic runs over the master link: slave mode with
  // the link's live session on the relay.
  bool bridgeActive() const;
  // The persistent hubs are not connected directly: always in the slave
  // modes (on the LAN the stored user token is the master's placeholder),
  // and in the own mode for a POS client of an explicitly standalone sales
  // point.
  bool hubsBypassed() const;

  // Sets the request's "Authorization" header for `route`. The own mode
  // uses the stored tokens (`CachedTokenAuthorizer`) on every route. The
  // slave modes: direct uses the stored tokens; relay the slave API
  // session's header, giving false and leaving the headers as they are
  // without a session; local removes the header. True otherwise.
  QCoro::Task<bool> authorize(http::RequestOptions& request, RequestRoute route);

  // Renews the session for `route` in the current mode: the own mode renews
  // only on the direct route (through `renewOwnSession`), the slave modes
  // only on the relay route (the slave API session). Any other route gives
  // false.
  QCoro::Task<bool> renew(RequestRoute route, OwnRenewal renewOwnSession);

  // Decides whether slave mode is on (off without a link), applies that and
  // returns `current`.
  QCoro::Task<SessionMode> resolve();
  // The mode as the sign-in sees it: a slave mode, or the own mode with the
  // hubs bypassed for a POS client of an explicitly standalone sales point.
  QCoro::Task<SessionModeInfo> resolveSessionInfo() override;
  // Follows the link status once and re-resolves on every change; a second
  // call does nothing.
  void start();
  // Stops following the link status and ends the mode-change notifications.
  QCoro::Task<void> dispose();

  // Emitted each time slave mode ends (on to off), until `dispose`; not
  // when it starts, nor when the link moves between the LAN and the relay.
  Q_SIGNAL void modeChanged();

 private:
  void stopWatching();

  std::shared_ptr<TokenCache> tokens_;
  SessionModeLink link_;
  bool slave_ = false;
  bool started_ = false;
  bool disposed_ = false;
  std::function<void()> stopWatching_;
  // Expires with this object; resolutions in flight check it after waiting.
  std::shared_ptr<int> alive_ = std::make_shared<int>(0);
};

}  // namespace oklavo
