#pragma once
// Bodies of the diagnostics uploads that the REST client carries: the
// batch of client diagnostic events and the error report.

#include <QString>
#include <map>
#include <nlohmann/json.hpp>
#include <optional>
#include <vector>

#include "core/utils/json_fwd.h"

namespace oklavo {

struct ClientDiagnosticEventsBatchRequest {
  // The event objects as the client-diagnostics queue writes them.
  std::vector<Json> activities;
  // {"activities": [...]}.
  Json toJson() const;
  bool operator==(const ClientDiagnosticEventsBatchRequest&) const = default;
};

struct ErrorReportRequest {
  static inline const QString kSource = QStringLiteral("mobile");

  QString displayedMessage;
  std::optional<QString> errorCode;
  std::optional<QString> serverMessage;
  std::optional<QString> correlationId;
  std::optional<QString> userNote;
  std::optional<QString> screen;
  std::optional<QString> action;
  std::optional<std::map<QString, QString>> clientState;
  std::optional<QString> appVersion;
  std::optional<QString> deviceInfo;
  std::optional<QString> salesPointId;

  // "displayedMessage" and "source" ("mobile") always, then each other field
  // only when present, in field order.
  Json toJson() const;
  bool operator==(const ErrorReportRequest&) const = default;
};

}  // namespace oklavo
