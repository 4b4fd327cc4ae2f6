/*
 * Picks between the user and the till token for one request and writes its bearer header.
 */
#include "core/session_mode/cached_token_authorizer.h"

#include "core/cache/token_cache.h"

namespace oklavo {

bool CachedTokenAuthorizer::apply(const TokenCache& tokens, http::RequestOptions& request) {
  static const QString kAuthorization = QStringLiteral("Authorization");
  if (request.headers.contains(kAuthorization)) return true;
  const std::optional<QString> userToken = tokens.userToken();
  const bool tillRequest = request.urlPath().contains(QStringLiteral("/SalesPoint/"));
  const bool hasUserToken = userToken && !userToken->isEmpty();
  // The till token has no fallback: a "/SalesPoint/" path without one goes out unauthorised even
  // when a user token is stored.
  const std::optional<QString> token = (tillRequest || !hasUserToken) ? tokens.posToken() : userToken;
  if (token && !token->isEmpty()) request.headers.set(kAuthorization, QStringLiteral("Bearer ") + *token);
  return true;
}

}  // namespace oklavo
