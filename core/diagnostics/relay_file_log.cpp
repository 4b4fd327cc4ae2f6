#include "core/diagnostics/relay_file_log.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <array>
#include <deque>

#include "core/config/diagnostic_switches.h"

namespace oklavo {
namespace {

std::optional<QString>& folderOverride() {
  static std::optional<QString> folder;
  return folder;
}

}  // namespace

bool RelayFileLog::accepts(const QString& line) {
  if (!DiagnosticSwitches::relayFileLog()) return false;
  // "Relay" also covers "RelayHub:", "Master" does not cover "LocalMaster".
  static const std::array<QLatin1String, 6> kPrefixes = {
      QLatin1String("Relay"),       QLatin1String("Slave"),   QLatin1String("Master"),
      QLatin1String("LocalMaster"), QLatin1String("Standby"), QLatin1String("Payment")};
  for (const QLatin1String& prefix : kPrefixes) {
    if (line.startsWith(prefix, Qt::CaseSensitive)) return true;
  }
  return false;
}

QString RelayFileLog::filePath() {
  const QString folder =
      folderOverride().value_or(QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation));
  return QDir(folder).filePath(QStringLiteral("relay_diag.txt"));
}

void RelayFileLog::setFolder(const std::optional<QString>& folder) { folderOverride() = folder; }

namespace {

constexpr std::size_t kMaxPendingEntries = 10000;

struct PendingEntry {
  QString path;
  QByteArray bytes;
};

// The one chain of writes: entries wait here in call order and are written
// from the event loop, so a caller never waits for the disk.
struct WriteChain {
  std::deque<PendingEntry> pending;
  bool scheduled = false;
};

WriteChain& chain() {
  static WriteChain* const c = new WriteChain;
  return *c;
}

void writeEntry(const PendingEntry& entry) {
  try {
    QDir().mkpath(QFileInfo(entry.path).absolutePath());
    QFile file(entry.path);
    const bool replace = QFileInfo(entry.path).size() > RelayFileLog::kMaxFileBytes;
    if (!file.open(replace ? (QIODevice::WriteOnly | QIODevice::Truncate) : (QIODevice::WriteOnly | QIODevice::Append)))
      return;
    file.write(entry.bytes);
    file.flush();
  } catch (...) {
    // A diagnostics write never disturbs the chain: the next line is tried.
  }
}

void drain() {
  WriteChain& c = chain();
  c.scheduled = false;
  while (!c.pending.empty()) {
    const PendingEntry entry = std::move(c.pending.front());
    c.pending.pop_front();
    writeEntry(entry);
  }
}

}  // namespace

void RelayFileLog::write(const QString& line) {
  try {
    PendingEntry entry{filePath(), (QDateTime::currentDateTime().toString(Qt::ISODateWithMs) + QLatin1Char(' ') +
                                    line + QLatin1Char('\n'))
                                       .toUtf8()};
    QCoreApplication* const app = QCoreApplication::instance();
    if (!app) {
      writeEntry(entry);
      return;
    }
    WriteChain& c = chain();
    // A disk that cannot keep up loses lines, never the caller's memory.
    if (c.pending.size() >= kMaxPendingEntries) return;
    c.pending.push_back(std::move(entry));
    if (c.scheduled) return;
    c.scheduled = true;
    QMetaObject::invokeMethod(app, [] { drain(); }, Qt::QueuedConnection);
  } catch (...) {
    // A diagnostics write never disturbs the caller.
  }
}

void RelayFileLog::flushPending() { drain(); }

}  // namespace oklavo
