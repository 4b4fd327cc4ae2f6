#pragma once
// Reading files a test wrote or had written.

#include <QByteArray>
#include <QFile>
#include <QString>

namespace oklavo::testing {

// The bytes of the file at `path`; empty when it cannot be opened.
inline QByteArray readFileBytes(const QString& path) {
  QFile file(path);
  return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

}  // namespace oklavo::testing
