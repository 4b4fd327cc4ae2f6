#pragma once
// Collects the error lines that reach the client-diagnostics queue while a
// test runs, by standing in for the queue in the service registry.

#include <QString>
#include <QStringList>
#include <memory>

#include "core/config/locator.h"
#include "core/diagnostics/client_diagnostic_logger.h"

namespace oklavo::testing {

class ErrorLineCapture {
 public:
  ErrorLineCapture() : sink_(std::make_shared<Sink>()) {
    auto& locator = Locator::instance();
    if (locator.isRegistered<ClientDiagnosticLogger>()) locator.unregister<ClientDiagnosticLogger>();
    locator.registerLazySingleton<ClientDiagnosticLogger>([s = sink_] { return s; });
  }
  ~ErrorLineCapture() { Locator::instance().unregister<ClientDiagnosticLogger>(); }
  ErrorLineCapture(const ErrorLineCapture&) = delete;
  ErrorLineCapture& operator=(const ErrorLineCapture&) = delete;

  QStringList captured() const { return sink_->lines; }
  // The sign-in session events, as "<stage>: <reason>".
  QStringList events() const { return sink_->events; }

 private:
  struct Sink : ClientDiagnosticLogger {
    QStringList lines;
    QStringList events;
    void log(const QString& reason, ClientDiagnosticStage stage, qint64) override {
      events.append(clientDiagnosticStageName(stage) + QStringLiteral(": ") + reason);
    }
    void logError(const QString& message, const std::optional<QString>&) override { lines.append(message); }
  };
  std::shared_ptr<Sink> sink_;
};

}  // namespace oklavo::testing
