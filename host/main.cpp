#include <QDeadlineTimer>
#include <QGuiApplication>
#include <QThread>

#include "app/app_entry.h"
#include "core/utils/link_hand_over.h"
#include "core/utils/project_logger.h"

int main(int argc, char** argv) {
  QGuiApplication application(argc, argv);
  QCoreApplication::setApplicationName(QStringLiteral("Oklavo"));
  QStringList arguments = QCoreApplication::arguments();
  if (!arguments.isEmpty()) arguments.removeFirst();
  // One till per profile: whoever holds the profile's lock is the till. A
  // later start hands its command line (a return link of the partner payment
  // app) to it and ends, whether or not the hand-over went through.
  oklavo::TillInstanceLock lock;
  if (!lock.tryLock()) {
    if (!lock.heldByAnother()) {
      oklavo::ProjectLogger::error(oklavo::lcPlatform(),
                                   QStringLiteral("⚠️ Profil kilitlenemedi, kasa yine de açılıyor"));
    } else {
      using oklavo::LinkHandOverServer;
      // The running till may still be opening its socket.
      const QDeadlineTimer deadline(10000);
      LinkHandOverServer::HandOver result = LinkHandOverServer::handOver(arguments, 3000);
      while (result == LinkHandOverServer::HandOver::NoListener && !deadline.hasExpired()) {
        QThread::msleep(100);
        result = LinkHandOverServer::handOver(arguments, 3000);
      }
      if (result == LinkHandOverServer::HandOver::Delivered) return 0;
      oklavo::ProjectLogger::error(oklavo::lcPlatform(),
                                   QStringLiteral("⚠️ Bu profilde çalışan kasa var; bağlantı devredilemedi, ikinci kasa açılmadı"));
      return 1;
    }
  }
  oklavo::startApplication(arguments);
  return QGuiApplication::exec();
}
