#pragma once
// The programs a benchmark starts are built beside it. Their paths are given
// relative to the benchmark's own folder (so no absolute build path goes
// into the compiled benchmark and a fresh clone hits the compiler cache);
// OKLAVO_BENCH_PROGRAM_DIR, when set, stands for that folder.

#include <QCoreApplication>
#include <QDir>
#include <QString>

namespace oklavo::bench {

inline QString siblingProgram(const char* relativePath) {
  const QString base = qEnvironmentVariableIsSet("OKLAVO_BENCH_PROGRAM_DIR")
                           ? qEnvironmentVariable("OKLAVO_BENCH_PROGRAM_DIR")
                           : QCoreApplication::applicationDirPath();
  return QDir::cleanPath(QDir(base).filePath(QString::fromUtf8(relativePath)));
}

}  // namespace oklavo::bench
