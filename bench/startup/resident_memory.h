#pragma once
// The resident memory of this process, from /proc/self/status (VmRSS).

#include <QFile>

namespace oklavo::bench {

inline long long residentKilobytes() {
  QFile status(QStringLiteral("/proc/self/status"));
  if (!status.open(QIODevice::ReadOnly)) return -1;
  for (const QByteArray& line : status.readAll().split('\n')) {
    if (line.startsWith("VmRSS:")) return line.mid(6).trimmed().split(' ').first().toLongLong();
  }
  return -1;
}

}  // namespace oklavo::bench
