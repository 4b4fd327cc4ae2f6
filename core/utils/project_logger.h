#pragma once
// The one logger of the application. Callers hand over finished lines
// ("Component: what happened ..."); the logger adds nothing and routes them:
//
//   level       relay diagnostics file                client-diagnostics queue
//   info        RelayFileLog::accepts(line)           never
//   diagnostic  RelayFileLog::accepts(line)           while diagnostic forwarding is on, no trace
//   error       RelayFileLog::accepts(line)           always, with the trace when given
//
// The queue is the `ClientDiagnosticLogger` registered in the service
// registry; without one, reporting is a no-op. Every line (and trace) first
// passes `scrub`, so a bearer token or a JWT never leaves the process.
// All calls are synchronous and never throw.
//
// Each line names its logging area (core/diagnostics/log_categories.h). An
// area whose info level is switched off drops its info lines, one whose
// debug level is off its diagnostic lines; error lines always go out. The
// line itself is never changed by its area.
//
// For development, OKLAVO_LOG_CONSOLE=1 in the environment also echoes every
// line that passes its area to stderr, with the area's name; it is off
// otherwise.

#include <QCoroTask>
#include <QString>
#include <optional>

#include "core/diagnostics/log_categories.h"

namespace oklavo {

class ProjectLogger {
 public:
  static void info(const QLoggingCategory& area, const QString& line);
  static void error(const QLoggingCategory& area, const QString& line,
                    const std::optional<QString>& stackTrace = std::nullopt);
  static void diagnostic(const QLoggingCategory& area, const QString& line);

  // Lines without an area of their own go to the general one.
  static void info(const QString& line) { info(lcGeneral(), line); }
  static void error(const QString& line, const std::optional<QString>& stackTrace = std::nullopt) {
    error(lcGeneral(), line, stackTrace);
  }
  static void diagnostic(const QString& line) { diagnostic(lcGeneral(), line); }

  // Masks what is secret in a text of any source (a log line, a server's
  // message, a note a person typed), in Turkish and English:
  //  - values after their key words ("pin 4321", "PIN kodu: 5678",
  //    "şifre=...", "parola: ...", "vkn 7340012345", "onay kodu 123456",
  //    X-Api-Key: ..., "refreshToken":"...") with ":", "=" or a blank; after
  //    a blank only a value that looks like the secret, so a sentence that
  //    names the word ("token süresi doldu") stays readable;
  //  - the credentials of an Authorization header of any scheme (the scheme
  //    stays), cookies, the password of user:password@ in an address, a
  //    private key block; "Bearer <token>" becomes "Bearer ***" and a JWT
  //    (three base64url parts, the first a JSON header "eyJ...") "***";
  //  - card numbers (they keep their last four digits) that pass their check
  //    digit, are grouped like a card or start like one, also masked in the
  //    middle; national identity numbers whose check digits are right.
  // Amounts, dates, barcodes and ids written as such stay.
  static QString scrub(const QString& text);
  // The same for a text that may be absent.
  static std::optional<QString> scrub(const std::optional<QString>& text) {
    return text ? std::optional<QString>(scrub(*text)) : std::nullopt;
  }

  // The development echo to stderr; starts as OKLAVO_LOG_CONSOLE says.
  static bool consoleEcho();
  static void setConsoleEcho(bool on);

 private:
  static void mirrorToFile(const QString& line);
  static void reportToClientDiagnostics(const QString& line, const std::optional<QString>& stackTrace);
  static void echo(const char* level, const QLoggingCategory& area, const QString& line,
                   const std::optional<QString>& stackTrace);
};

// Trace calls of the splash flow; they write nothing.
class SplashDebugLogger {
 public:
  static QCoro::Task<void> log(const QString& line);
};

}  // namespace oklavo
