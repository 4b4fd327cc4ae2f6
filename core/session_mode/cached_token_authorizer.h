#pragma once
// Authorisation of a request with the tokens this till keeps itself.

#include "core/http/http_types.h"

namespace oklavo {

class TokenCache;

class CachedTokenAuthorizer {
 public:
  CachedTokenAuthorizer() = delete;

  // Leaves an "Authorization" header the request already has. Otherwise takes
  // the stored user token, or the till token when the path contains
  // "/SalesPoint/" or no non-empty user token is stored, and sets
  // "Bearer <token>"; with no usable token it sets nothing. Returns true.
  static bool apply(const TokenCache& tokens, http::RequestOptions& request);
};

}  // namespace oklavo
