#include "app/till_host_entry.h"

#include <QDeadlineTimer>
#include <QThread>
#include <memory>

#include "app/app_entry.h"
#include "app/root/host_restart.h"
#include "app/root/host_window.h"
#include "core/utils/link_hand_over.h"
#include "core/utils/project_logger.h"

namespace oklavo {
namespace {

// A later start on a profile a running till holds: its command line (a
// return link of the partner payment app) goes to that till, whether or not
// the hand-over goes through, this process ends.
int handOverToRunningTill(const QStringList& arguments) {
  // The running till may still be opening its socket.
  const QDeadlineTimer deadline(10000);
  LinkHandOverServer::HandOver result = LinkHandOverServer::handOver(arguments, 3000);
  while (result == LinkHandOverServer::HandOver::NoListener && !deadline.hasExpired()) {
    QThread::msleep(100);
    result = LinkHandOverServer::handOver(arguments, 3000);
  }
  if (result == LinkHandOverServer::HandOver::Delivered) return 0;
  if (result == LinkHandOverServer::HandOver::Unanswered) {
    // The link is in the running till's socket: it takes it once it runs
    // again, so nothing is lost and nothing is sent a second time.
    ProjectLogger::error(lcPlatform(), QStringLiteral("⚠️ Bu profilde çalışan kasa yanıt vermedi; bağlantı ona gönderildi, "
                                                      "kasa yanıt verince alacak; ikinci kasa açılmadı"));
    return 1;
  }
  ProjectLogger::error(lcPlatform(),
                       QStringLiteral("⚠️ Bu profilde çalışan kasa var; bağlantı devredilemedi, ikinci kasa açılmadı"));
  return 1;
}

}  // namespace
}  // namespace oklavo

extern "C" Q_DECL_EXPORT int oklavo_till_host_main(oklavo::TillHostStart* start) {
  using oklavo::TillHostStart;
  using oklavo::ProjectLogger;
  using oklavo::lcPlatform;
  if (!start || start->version != oklavo::kTillHostVersion) return 1;
  auto window = std::make_shared<oklavo::HostWindow>(start->window, start->engine, start->splash);
  switch (start->lock) {
    case TillHostStart::Lock::held:
      break;
    case TillHostStart::Lock::unwritable:
      ProjectLogger::error(lcPlatform(), QStringLiteral("⚠️ Profil kilidi alınamadı: ") + start->lockPath);
      ProjectLogger::error(lcPlatform(), QStringLiteral("⚠️ Profil kilitlenemedi, kasa yine de açılıyor"));
      break;
    case TillHostStart::Lock::heldByAnother:
      window.reset();
      return oklavo::handOverToRunningTill(start->arguments);
  }
  oklavo::host_restart::install(start->restart, start->restartContext);
  if (start->window) oklavo::SceneGraphBackend::adoptDecision(start->sceneGraph);
  oklavo::startApplication(start->arguments, std::move(window));
  return -1;
}
