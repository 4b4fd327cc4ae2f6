#include <QGuiApplication>

#include "app/app_entry.h"

int main(int argc, char** argv) {
  QGuiApplication application(argc, argv);
  QCoreApplication::setApplicationName(QStringLiteral("Oklavo"));
  QStringList arguments = QCoreApplication::arguments();
  if (!arguments.isEmpty()) arguments.removeFirst();
  oklavo::startApplication(arguments);
  return QGuiApplication::exec();
}
