#include "core/utils/project_logger.h"

#include <QRegularExpression>
#include <cstdio>

#include "core/config/diagnostic_switches.h"
#include "core/config/locator.h"
#include "core/diagnostics/client_diagnostic_logger.h"
#include "core/diagnostics/relay_file_log.h"

namespace oklavo {
namespace {

bool& consoleEchoFlag() {
  static bool on = qEnvironmentVariable("OKLAVO_LOG_CONSOLE") == QLatin1String("1");
  return on;
}

// Set while a line is being handed to the client-diagnostics queue, so that
// an error the queue logs about itself cannot loop back into it.
bool gReporting = false;

}  // namespace

void ProjectLogger::info(const QLoggingCategory& area, const QString& line) {
  if (!area.isInfoEnabled()) return;
  const QString clean = scrub(line);
  echo("info", area, clean, std::nullopt);
  mirrorToFile(clean);
}

void ProjectLogger::error(const QLoggingCategory& area, const QString& line,
                          const std::optional<QString>& stackTrace) {
  const QString clean = scrub(line);
  const std::optional<QString> trace = stackTrace ? std::optional<QString>(scrub(*stackTrace)) : std::nullopt;
  echo("error", area, clean, trace);
  mirrorToFile(clean);
  reportToClientDiagnostics(clean, trace);
}

void ProjectLogger::diagnostic(const QLoggingCategory& area, const QString& line) {
  if (!area.isDebugEnabled()) return;
  const QString clean = scrub(line);
  echo("diagnostic", area, clean, std::nullopt);
  mirrorToFile(clean);
  if (DiagnosticSwitches::diagnosticForwarding()) reportToClientDiagnostics(clean, std::nullopt);
}

QString ProjectLogger::scrub(const QString& text) {
  const bool mayHoldBearer = text.contains(QLatin1String("bearer"), Qt::CaseInsensitive);
  const bool mayHoldJwt = text.contains(QLatin1String("eyJ"));
  if (!mayHoldBearer && !mayHoldJwt) return text;
  static const QRegularExpression bearer(QStringLiteral(R"(\b(bearer)\s+[A-Za-z0-9\-._~+/]+=*)"),
                                         QRegularExpression::CaseInsensitiveOption);
  static const QRegularExpression jwt(QStringLiteral(R"(\beyJ[A-Za-z0-9_-]*\.[A-Za-z0-9_-]+\.[A-Za-z0-9_-]*)"));
  QString out = text;
  if (mayHoldBearer) out.replace(bearer, QStringLiteral("\\1 ***"));
  if (mayHoldJwt) out.replace(jwt, QStringLiteral("***"));
  return out;
}

bool ProjectLogger::consoleEcho() { return consoleEchoFlag(); }

void ProjectLogger::setConsoleEcho(bool on) { consoleEchoFlag() = on; }

void ProjectLogger::mirrorToFile(const QString& line) {
  if (RelayFileLog::accepts(line)) RelayFileLog::write(line);
}

void ProjectLogger::reportToClientDiagnostics(const QString& line, const std::optional<QString>& stackTrace) {
  if (gReporting) return;
  gReporting = true;
  try {
    Locator& locator = Locator::instance();
    if (locator.isRegistered<ClientDiagnosticLogger>()) {
      if (auto sink = locator.get<ClientDiagnosticLogger>()) sink->logError(line, stackTrace);
    }
  } catch (...) {
    // Logging never interrupts the caller.
  }
  gReporting = false;
}

void ProjectLogger::echo(const char* level, const QLoggingCategory& area, const QString& line,
                         const std::optional<QString>& stackTrace) {
  if (!consoleEchoFlag()) return;
  QByteArray text = QByteArray("[") + level + "] " + area.categoryName() + ": " + line.toUtf8() + '\n';
  if (stackTrace) text += stackTrace->toUtf8() + '\n';
  std::fwrite(text.constData(), 1, size_t(text.size()), stderr);
  std::fflush(stderr);
}

QCoro::Task<void> SplashDebugLogger::log(const QString& /*line*/) { co_return; }

}  // namespace oklavo
