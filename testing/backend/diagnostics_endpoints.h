#pragma once
// Diagnostics uploads and error reports of the simulated back-end:
//   POST /App/Diagnostics/ClientActivities  {"activities": [event]}, 1 to 50 events
//   POST /App/Diagnostics/PosIntentEvents   {"events": [event]}, 1 to 50 events
//   POST /error-reports                     an error report; result {"reportId"}
//   GET  /error-reports/contact             result {"contactPhone", "whatsAppPhone"}
// Each needs a till or user token this back-end issued (401 otherwise; an
// error report may instead name this back-end's sales point) and a
// body of the right shape (400 "Error.ValidationError" otherwise: a field
// missing, of another kind, out of its range or longer than its limit).
// Client diagnostic event: correlationId, deviceId (texts), activityType (1
// or 2), stage (1 to 6), elapsedMs (0 to 300000), timestamp (epoch ms),
// count (1 or more), reason (up to 500) and stackTrace (up to 4000), texts
// or null. POS-intent event: correlationId, provider ("pavo", "tesvo"),
// stage ("sent", "received", "timeout", "error"), elapsedMs (0 or more),
// timestamp, and action, responseCode, errorMessage, saleId, orderNo,
// requestPayload, responsePayload, texts or null. Error report:
// displayedMessage (non-blank, up to 2000) and source (texts), and, text or
// null when sent, errorCode (100), serverMessage (500), correlationId (100),
// userNote (1000), screen (200), action (200), appVersion (50), deviceInfo
// (300), salesPointId (100), and clientState, an object of up to 50 texts.
// Lengths count UTF-16 units. What was taken is kept in `SimDiagnosticsInbox`,
// the newest kMaxKept events of each kind. A batch with one bad event is refused
// whole and nothing of it is kept. A client diagnostic event whose
// correlationId was already taken is accepted again but kept once (a till
// that lost the answer sends the batch again).

#include <QString>
#include <memory>
#include <vector>

#include "testing/backend/sim_http.h"

namespace oklavo::sim {

class BackendServer;

struct SimDiagnosticsInbox {
  static constexpr int kMaxBatch = 50;
  static constexpr std::size_t kMaxKept = 10000;

  struct ErrorReport {
    QString id;
    Json body;
  };
  // The events taken, in order of arrival (the oldest go past kMaxKept).
  std::vector<Json> activities;
  std::vector<Json> posIntentEvents;
  // The latest error reports, the oldest dropped past the bound; and how
  // many were ever taken (the reports' ids count on from it).
  static constexpr size_t kMaxErrorReports = 200;
  std::vector<ErrorReport> errorReports;
  int errorReportsTaken = 0;
  // What the contact request answers: the shop's support line and its
  // WhatsApp number, the same the till ships as its own.
  QString contactPhone = QStringLiteral("0850 333 65 52");
  QString whatsAppPhone = QStringLiteral("0530 333 65 52");
};

// Adds the routes; the inbox they fill is returned (shared with them).
std::shared_ptr<SimDiagnosticsInbox> registerDiagnosticsEndpoints(BackendServer& server);

}  // namespace oklavo::sim
