/*
 * Asks Qt for the platform's writable folders and creates only the application's own data folder,
 * so the other paths may not exist yet.
 */
#include "core/utils/app_directories.h"

#include <QDir>
#include <QStandardPaths>

namespace oklavo {

QString AppDirectories::applicationSupport() {
  const QString path = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
  QDir().mkpath(path);
  return path;
}

QString AppDirectories::documents() {
  return QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
}

QString AppDirectories::temporary() {
  return QStandardPaths::writableLocation(QStandardPaths::TempLocation);
}

QString AppDirectories::persistedStateFolder() {
  // Going through applicationSupport() creates the parent folder on the way.
  return QDir(applicationSupport()).filePath(QStringLiteral("oklavo_hydrated_storage"));
}

}  // namespace oklavo
