#include "core/diagnostics/relay_file_log.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <array>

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

void RelayFileLog::write(const QString& line) {
  try {
    const QString path = filePath();
    QDir().mkpath(QFileInfo(path).absolutePath());
    const QByteArray entry =
        (QDateTime::currentDateTime().toString(Qt::ISODateWithMs) + QLatin1Char(' ') + line + QLatin1Char('\n'))
            .toUtf8();
    QFile file(path);
    const bool replace = QFileInfo(path).size() > kMaxFileBytes;
    if (!file.open(replace ? (QIODevice::WriteOnly | QIODevice::Truncate) : (QIODevice::WriteOnly | QIODevice::Append)))
      return;
    file.write(entry);
  } catch (...) {
    // A diagnostics write never disturbs the caller.
  }
}

}  // namespace oklavo
