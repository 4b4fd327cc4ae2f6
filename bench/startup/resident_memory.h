#pragma once
// The resident memory of this process, from /proc/self/status (VmRSS), and
// the processor time it has used, from /proc/self/stat.

#include <QFile>
#include <unistd.h>

namespace oklavo::bench {

inline long long residentKilobytes() {
  QFile status(QStringLiteral("/proc/self/status"));
  if (!status.open(QIODevice::ReadOnly)) return -1;
  for (const QByteArray& line : status.readAll().split('\n')) {
    if (line.startsWith("VmRSS:")) return line.mid(6).trimmed().split(' ').first().toLongLong();
  }
  return -1;
}

// User and system time of all of this process's threads, in milliseconds.
inline double processorMilliseconds() {
  QFile stat(QStringLiteral("/proc/self/stat"));
  if (!stat.open(QIODevice::ReadOnly)) return -1;
  const QByteArray line = stat.readAll();
  // The fields after the command's closing parenthesis: state is the first,
  // utime and stime the 12th and 13th.
  const QList<QByteArray> fields = line.mid(line.lastIndexOf(')') + 2).split(' ');
  if (fields.size() < 13) return -1;
  const double ticks = fields.at(11).toDouble() + fields.at(12).toDouble();
  return ticks * 1000.0 / double(sysconf(_SC_CLK_TCK));
}

}  // namespace oklavo::bench
