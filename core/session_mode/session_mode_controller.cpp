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

QCoro::Task<bool> SessionModeController::authorize(http::RequestOptions& request, RequestRoute route) {
  static const QString kAuthorization = QStringLiteral("Authorization");
  switch (route) {
    case RequestRoute::direct:
      co_return CachedTokenAuthorizer::apply(*tokens_, request);
    case RequestRoute::relay: {
      const std::optional<QString> header = link_.slaveSessionHeader ? link_.slaveSessionHeader() : std::nullopt;
      if (!header || header->isEmpty()) {
        request.headers.remove(kAuthorization);
        co_return false;
      }
      request.headers.set(kAuthorization, *header);
      co_return true;
    }
    case RequestRoute::local:
      request.headers.remove(kAuthorization);
      co_return true;
  }
  co_return true;
}

QCoro::Task<bool> SessionModeController::renew(RequestRoute route, OwnRenewal renewOwnSession) {
  if (!isSlave()) {
    if (route != RequestRoute::direct || !renewOwnSession) co_return false;
    co_return co_await renewOwnSession();
  }
  if (route != RequestRoute::relay || !link_.renewSlaveSession) co_return false;
  co_return co_await link_.renewSlaveSession();
}

QCoro::Task<SessionMode> SessionModeController::resolve() {
  SessionMode mode = SessionMode::PosMode;
  if (link_.resolve) {
    const std::weak_ptr<int> alive = alive_;
    auto decide = link_.resolve;
    mode = co_await decide();
    if (alive.expired()) co_return mode;
  }
  if (mode != current_) {
    current_ = mode;
    ProjectLogger::info(lcSession(), QStringLiteral("SessionMode: ") + sessionModeName(mode));
    if (!disposed_) Q_EMIT modeChanged();
  }
  co_return current_;
}

void SessionModeController::start() {
  if (started_ || disposed_) return;
  started_ = true;
  if (!link_.watchStatus) return;
  const std::weak_ptr<int> alive = alive_;
  stopWatching_ = link_.watchStatus([this, alive] {
    if (alive.expired() || disposed_) return;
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
  auto stop = std::move(stopWatching_);
  stopWatching_ = nullptr;
  stop();
}

bool SessionModeController::hubsBypassed() const {
  const bool pos = AppEnvironment::isSet() && AppEnvironment::current().clientType() == ClientType::POS;
  return !isSlave() && pos && tokens_->isExplicitStandalone();
}

QCoro::Task<SessionModeInfo> SessionModeController::resolveSessionInfo() {
  const SessionMode mode = co_await resolve();
  const bool slave = isSlaveMode(mode);
  const bool pos = AppEnvironment::isSet() && AppEnvironment::current().clientType() == ClientType::POS;
  co_return SessionModeInfo{.slave = slave, .hubsBypassed = !slave && pos && tokens_->isExplicitStandalone()};
}

}  // namespace oklavo

#include "moc_session_mode_controller.cpp"
