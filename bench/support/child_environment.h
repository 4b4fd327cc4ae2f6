#pragma once
// The environment of a program a benchmark starts: a home folder of its own
// (so no stored settings or tokens carry over) and the offscreen platform.

#include <QProcessEnvironment>
#include <QTemporaryDir>

namespace oklavo::bench {

inline QProcessEnvironment childEnvironment(const QTemporaryDir& home) {
  QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
  environment.insert(QStringLiteral("HOME"), home.path());
  environment.insert(QStringLiteral("XDG_CONFIG_HOME"), home.filePath(QStringLiteral(".config")));
  environment.insert(QStringLiteral("XDG_DATA_HOME"), home.filePath(QStringLiteral(".local/share")));
  environment.insert(QStringLiteral("XDG_CACHE_HOME"), home.filePath(QStringLiteral(".cache")));
  environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
  return environment;
}

}  // namespace oklavo::bench
