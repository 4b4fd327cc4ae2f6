/*
 * Serves a release manifest and the installer files it points to, both from one shared SimUpdates.
 * A test fills that object through offer or directly, and the two routes read it on each request,
 * so a change shows in the next answer. Both routes also count their requests there, refused ones
 * included.
 */
#include "testing/backend/update_endpoints.h"

#include "testing/backend/backend_server.h"

namespace oklavo::sim {

Json SimUpdates::manifestFor(const QString& baseUrl, const QString& version, const QString& file, bool mandatory,
                             const QString& releaseNotes) const {
  Json json = Json::object();
  json["version"] = toJson(version);
  json["url"] = toJson(baseUrl + QStringLiteral("/windows/prod/installers/") + file);
  // Empty notes are written as JSON null, so the key is present either way.
  json["releaseNotes"] = releaseNotes.isEmpty() ? Json() : toJson(releaseNotes);
  json["mandatory"] = mandatory;
  json["publishedAt"] = "2026-12-19T10:00:00Z";
  // The size is known only for an installer already held; for any other file the key is left out.
  if (const auto it = installers.find(file); it != installers.end()) json["size"] = qint64(it->second.size());
  return json;
}

void SimUpdates::offer(const QString& baseUrl, const QString& version, QByteArray installer, bool mandatory,
                       const QString& releaseNotes) {
  const QString file = QStringLiteral("OklavoSetup-") + version + QStringLiteral(".exe");
  // The installer must be stored before the manifest is built, or manifestFor would find no size
  // for it. Installers of earlier versions stay available, while the manifest is replaced.
  installers[file] = std::move(installer);
  manifest = manifestFor(baseUrl, version, file, mandatory, releaseNotes);
}

std::shared_ptr<SimUpdates> registerUpdateEndpoints(BackendServer& server) {
  auto updates = std::make_shared<SimUpdates>();
  server.route(QStringLiteral("GET"), QStringLiteral("/windows/prod/latest.json"), [updates](const SimRequest& request) {
    ++updates->manifestRequests;
    bool ok = false;
    const std::optional<QString> ts = request.queryValue(QStringLiteral("ts"));
    // The comma runs the conversion first and then tests ok, not the number, so ts=0 passes while
    // an empty ts or "12a" gives 400.
    if (!ts || (ts->toLongLong(&ok), !ok)) return SimResponse::json(400, Json{{"error", "ts missing"}});
    if (!updates->manifest) return SimResponse::json(404, Json{{"error", "no release"}});
    return SimResponse::json(200, *updates->manifest);
  });
  server.route(QStringLiteral("GET"), QStringLiteral("/windows/prod/installers/{file}"),
               [updates](const SimRequest& request) {
                 ++updates->installerRequests;
                 const auto it = updates->installers.find(request.pathParams.at(QStringLiteral("file")));
                 if (it == updates->installers.end()) return SimResponse::json(404, Json{{"error", "no installer"}});
                 return SimResponse::raw(200, it->second, QByteArrayLiteral("application/octet-stream"));
               });
  return updates;
}

}  // namespace oklavo::sim
