/*
 * Reports a fixed non-slave mode and reads the standalone flag from the token cache only for a POS
 * client, so other client types never bypass the hubs.
 */
#include "core/session/session_mode_resolver.h"

#include "core/cache/token_cache.h"

namespace oklavo {

OwnTillSessionModeResolver::OwnTillSessionModeResolver(std::shared_ptr<TokenCache> tokenCache, ClientType clientType)
    : tokenCache_(std::move(tokenCache)), clientType_(clientType) {}

QCoro::Task<SessionModeInfo> OwnTillSessionModeResolver::resolve() {
  co_return SessionModeInfo{
      .slave = false,
      .hubsBypassed = clientType_ == ClientType::POS && tokenCache_->isExplicitStandalone(),
  };
}

}  // namespace oklavo
