#pragma once
// The update server of the simulated back-end:
//   GET /windows/prod/latest.json?ts=<ms>  the manifest, as a bare JSON object
//   GET /windows/prod/installers/{file}     the installer of that name
// The manifest request must carry its "ts" (a number; 400 otherwise). Without
// a manifest set the server answers 404, as before a first release (the
// program offers one with --update-version and --update-installer); an
// installer it does not hold is 404. What the tests set is what is served:
// a real update server's installers are signed, the tests decide whether
// theirs are.
#include <QByteArray>
#include <QString>
#include <map>
#include <memory>
#include <optional>

#include "testing/backend/sim_http.h"

namespace oklavo::sim {

class BackendServer;

struct SimUpdates {
  std::optional<Json> manifest;
  std::map<QString, QByteArray> installers;
  int manifestRequests = 0;
  int installerRequests = 0;
  // The manifest of `version` naming the installer `file` of this server.
  Json manifestFor(const QString& baseUrl, const QString& version, const QString& file, bool mandatory = false,
                   const QString& releaseNotes = {}) const;
  // Offers `installer` (as it is: a real update's is signed) as the release
  // `version`: served as "OklavoSetup-<version>.exe" of this server at
  // `baseUrl`, named by the manifest with its size.
  void offer(const QString& baseUrl, const QString& version, QByteArray installer, bool mandatory = false,
             const QString& releaseNotes = {});
};

std::shared_ptr<SimUpdates> registerUpdateEndpoints(BackendServer& server);

}  // namespace oklavo::sim
