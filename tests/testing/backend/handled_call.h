#pragma once
// One request answered by the simulated back-end's routes without HTTP, with
// a bearer token when one is given and the body parsed as the server parses it.

#include <QByteArray>
#include <QString>
#include <nlohmann/json.hpp>

#include "testing/backend/backend_server.h"

namespace oklavo::sim {

inline SimResponse handledCall(const BackendServer& server, const QString& method, const QString& path,
                               const QString& token, const QByteArray& body) {
  SimRequest r;
  r.method = method;
  r.path = r.encodedPath = path;
  if (!token.isEmpty()) r.headers.emplace_back(QStringLiteral("Authorization"), QStringLiteral("Bearer ") + token);
  r.body = body;
  r.json = Json::parse(body.toStdString(), nullptr, false);
  if (r.json->is_discarded()) r.json.reset();
  return server.handle(r);
}

}  // namespace oklavo::sim
