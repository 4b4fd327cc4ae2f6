#include <QGuiApplication>

#include "app/app_entry.h"
#include "core/utils/link_hand_over.h"

int main(int argc, char** argv) {
  QGuiApplication application(argc, argv);
  QCoreApplication::setApplicationName(QStringLiteral("Oklavo"));
  QStringList arguments = QCoreApplication::arguments();
  if (!arguments.isEmpty()) arguments.removeFirst();
  // One till per profile: a second start hands its command line (a return
  // link of the partner payment app) to the running one and ends.
  if (oklavo::LinkHandOverServer::sendToRunningInstance(arguments, 1000)) return 0;
  oklavo::startApplication(arguments);
  return QGuiApplication::exec();
}
