/*
 * Derives the mode, the route, the authorisation and the renewal from one flag, `slave_`, which
 * `resolve` sets from the link's decision. Until a first `resolve` turns it on, requests use the
 * stored tokens. Whether the link runs over the relay is not stored but asked at each `current`,
 * so local and relay can swap without a new resolution. After `start`, each status change runs
 * `resolve` again.
 */
#include "core/config/app_environment.h"
#include "core/session_mode/session_mode_controller.h"

#include "core/cache/token_cache.h"
#include "core/session_mode/cached_token_authorizer.h"
#include "core/utils/project_logger.h"
#include "core/utils/unawaited.h"

namespace oklavo {

QString sessionModeName(SessionMode mode) {
  switch (mode) {
    case SessionMode::PosMode:
      return QStringLiteral("PosMode");
    case SessionMode::SlaveLocalMode:
      return QStringLiteral("SlaveLocalMode");
    case SessionMode::SlaveRelayMode:
      return QStringLiteral("SlaveRelayMode");
  }
  return {};
}

bool isSlaveMode(SessionMode mode) { return mode != SessionMode::PosMode; }

RequestRoute initialRouteOf(SessionMode mode) {
  switch (mode) {
    case SessionMode::PosMode:
      return RequestRoute::direct;
    case SessionMode::SlaveLocalMode:
      return RequestRoute::local;
    case SessionMode::SlaveRelayMode:
      return RequestRoute::relay;
  }
  return RequestRoute::direct;
}

SessionModeController::SessionModeController(std::shared_ptr<TokenCache> tokens, SessionModeLink link,
                                             QObject* parent)
    : QObject(parent), tokens_(std::move(tokens)), link_(std::move(link)) {}

SessionModeController::~SessionModeController() { stopWatching(); }

SessionMode SessionModeController::current() const {
  if (!slave_) return SessionMode::PosMode;
  return (link_.onRelay && link_.onRelay()) ? SessionMode::SlaveRelayMode : SessionMode::SlaveLocalMode;
}

std::optional<RequestRoute> SessionModeController::fallbackAfter(RequestRoute route) const {
  if (slave_ && route == RequestRoute::local) return RequestRoute::relay;
  return std::nullopt;
}

bool SessionModeController::bridgeActive() const { return slave_ && link_.liveOnRelay && link_.liveOnRelay(); }

QCoro::Task<bool> SessionModeController::authorize(http::RequestOptions& request, RequestRoute route) {
  static const QString kAuthorization = QStringLiteral("Authorization");
  if (!slave_) co_return CachedTokenAuthorizer::apply(*tokens_, request);
  switch (route) {
    case RequestRoute::direct:
      co_return CachedTokenAuthorizer::apply(*tokens_, request);
    case RequestRoute::relay: {
      std::optional<QString> header;
      if (link_.slaveSessionHeader) {
        // The copy lives in the coroutine's frame, so the callable outlasts the wait even if this
        // controller goes away. `request` is only a reference, so the caller must keep it alive
        // until the task ends.
        auto read = link_.slaveSessionHeader;
        header = co_await read();
      }
      if (!header || header->isEmpty()) co_return false;
      request.headers.set(kAuthorization, *header);
      co_return true;
    }
    case RequestRoute::local:
      // A request that travelled another route before may still carry that route's header, so it
      // is taken off, not just left unset.
      request.headers.remove(kAuthorization);
      co_return true;
  }
  co_return true;
}

QCoro::Task<bool> SessionModeController::renew(RequestRoute route, OwnRenewal renewOwnSession) {
  if (!slave_) {
    if (route != RequestRoute::direct || !renewOwnSession) co_return false;
    co_return co_await renewOwnSession();
  }
  if (route != RequestRoute::relay || !link_.renewSlaveSession) co_return false;
  auto renewal = link_.renewSlaveSession;
  co_return co_await renewal();
}

QCoro::Task<SessionMode> SessionModeController::resolve() {
  bool slave = false;
  if (link_.slaveWanted) {
    const std::weak_ptr<int> alive = alive_;
    auto decide = link_.slaveWanted;
    slave = co_await decide();
    // The controller may have been destroyed during the wait. Its members are then out of reach,
    // so the answer comes from the local decision alone, without the relay test.
    if (alive.expired()) co_return slave ? SessionMode::SlaveLocalMode : SessionMode::PosMode;
  }
  // Compared after the wait, so when two resolutions overlap and both find the link gone, only the
  // first to finish logs and emits.
  if (slave != slave_) {
    const bool ended = slave_ && !slave;
    // Set before the signal, so a receiver that asks for the current mode already gets PosMode.
    slave_ = slave;
    ProjectLogger::info(lcSession(), QStringLiteral("SessionMode: ") + sessionModeName(current()));
    if (ended && !disposed_) Q_EMIT modeChanged();
  }
  co_return current();
}

void SessionModeController::start() {
  if (started_ || disposed_) return;
  started_ = true;
  if (!link_.watchStatus) return;
  const std::weak_ptr<int> alive = alive_;
  stopWatching_ = link_.watchStatus([this, alive] {
    if (alive.expired() || disposed_) return;
    // The controller is passed as a parameter because parameters are copied into the coroutine's
    // frame, while captures would die with the temporary lambda at the first suspension.
    unawaited([](SessionModeController* self) -> QCoro::Task<void> { co_await self->resolve(); }(this));
  });
}

QCoro::Task<void> SessionModeController::dispose() {
  disposed_ = true;
  stopWatching();
  co_return;
}

void SessionModeController::stopWatching() {
  if (!stopWatching_) return;
  // Emptied before the call, so the stop function runs once even if it leads back here, or when
  // the destructor follows `dispose`.
  auto stop = std::move(stopWatching_);
  stopWatching_ = nullptr;
  stop();
}

bool SessionModeController::hubsBypassed() const {
  if (slave_) return true;
  const bool pos = AppEnvironment::isSet() && AppEnvironment::current().clientType() == ClientType::POS;
  return pos && tokens_->isExplicitStandalone();
}

QCoro::Task<SessionModeInfo> SessionModeController::resolveSessionInfo() {
  const SessionMode mode = co_await resolve();
  const bool slave = isSlaveMode(mode);
  const bool pos = AppEnvironment::isSet() && AppEnvironment::current().clientType() == ClientType::POS;
  // In a slave mode this field is false, whereas `hubsBypassed()` gives true there, so readers
  // need `slave` as well.
  co_return SessionModeInfo{.slave = slave, .hubsBypassed = !slave && pos && tokens_->isExplicitStandalone()};
}

}  // namespace oklavo

#include "moc_session_mode_controller.cpp"
