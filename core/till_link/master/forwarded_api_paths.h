#pragma once
// The back-end calls a linked till may make through its master: the one
// table the master's API forwarder checks every forwarded request against.
// It lists the calls the till's screens and services make while the till is
// linked (basket, catalogue, customers, tables, history, parked receipts,
// dashboard, units, scale lists) and nothing else.
//
// Left out on purpose, so a linked till can never reach them with the
// master's credentials:
//   - every path under "/SalesPoint/" (they carry the master till's own
//     token: till sign-in, device registration, linked-device pairing);
//   - sign-in, token renewal and sign-out of the user ("PinLogin",
//     "PinRefreshLogin", "PhonePinLogin", "LogoutApp"): the linked till
//     adopts the master's signed-in user and must not end it;
//   - starting, committing and cancelling sales and card collections: a
//     linked till's payments and collections run on the master's terminal
//     through the link's own requests, one at a time, never past them.
//
// A placeholder segment ("{}") takes one path segment of letters, digits and
// "-._~" or percent escapes that do not decode to a separator; "." and ".."
// never match. Anything after "?" is the query and is not checked beyond its
// characters.

#include <QString>
#include <vector>

namespace oklavo {

struct ForwardedApiPath {
  const char* method;
  const char* pattern;
};

class ForwardedApiPaths {
 public:
  static const std::vector<ForwardedApiPath>& table();
  // True when `method` (upper case) and `path` ("/" first, the query after
  // "?") name a call of the table.
  static bool allows(const QString& method, const QString& path);
};

}  // namespace oklavo
