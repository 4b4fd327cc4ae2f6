#pragma once
// The fake tokens of the tests, and how a test names them. Token values are
// never printed: `bearerOf` names which of the known fake tokens a request
// carried.

#include <QByteArray>
#include <QString>
#include <optional>

#include "testing/backend/backend_server.h"

namespace oklavo::testing {

// An unsigned token of the JWT shape around `payload`; not a credential.
inline QString fakeJwt(const QByteArray& payload) {
  const auto part = [](const QByteArray& bytes) {
    return QString::fromLatin1(bytes.toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals));
  };
  return part(R"({"alg":"none","typ":"JWT"})") + QLatin1Char('.') + part(payload) + QStringLiteral(".c2ln");
}

// Fake tokens; none of them is a real credential. The user tokens have the
// JWT shape the till expects of them (expiring in 2100).
inline const QString kFakeUserToken = fakeJwt(R"({"sub":"fake-user","exp":4102444800})");
inline const QString kFakePosToken = QStringLiteral("fake-pos-token");
inline const QString kFakeRefreshToken = QStringLiteral("fake-refresh-token");
inline const QString kFakeRenewedToken = fakeJwt(R"({"sub":"fake-renewed","exp":4102444800})");
inline const QString kFakeRenewedRefreshToken = QStringLiteral("fake-renewed-refresh-token");

// "user", "till", "renewed", "none" or "other" for the request's bearer token.
inline QString bearerOf(const std::optional<QString>& authorization) {
  if (!authorization) return QStringLiteral("none");
  if (*authorization == QStringLiteral("Bearer ") + kFakeUserToken) return QStringLiteral("user");
  if (*authorization == QStringLiteral("Bearer ") + kFakePosToken) return QStringLiteral("till");
  if (*authorization == QStringLiteral("Bearer ") + kFakeRenewedToken) return QStringLiteral("renewed");
  return QStringLiteral("other");
}
inline QString bearerOf(const sim::SimRequest& request) { return bearerOf(request.header(QStringLiteral("Authorization"))); }

// Which fake token a stored value is.
inline QString tokenName(const std::optional<QString>& token) {
  if (!token) return QStringLiteral("none");
  return bearerOf(QStringLiteral("Bearer ") + *token);
}

}  // namespace oklavo::testing
