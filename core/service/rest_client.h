#pragma once
// REST client of the diagnostics uploads and the error reports, over the
// shared HTTP client:
//   POST /App/Diagnostics/ClientActivities  ClientDiagnosticEventsBatchRequest
//   POST /App/Diagnostics/PosIntentEvents   PosIntentEventsBatchRequest
//   POST /error-reports                     ErrorReportRequest
//   GET  /error-reports/contact             no body, no query
// The diagnostics upload carries "disableAuthRetry": it is sent whenever its
// schedule says (at start too, before the start-up has looked at the
// session), so a 401 comes back to it as a failure to retry later and never
// renews or ends the session by itself. It reads nothing of a reply: every call hands back the raw reply and its
// caller decides what counts as delivered. Nothing is caught here: a status
// the shared client refuses (401, 429, 500 and above) and every transport
// problem come as `http::HttpFailure`, the former with the reply attached.

#include <QCoroTask>
#include <QString>
#include <QVariant>
#include <map>
#include <memory>
#include <optional>

#include "core/diagnostics/diagnostic_upload_requests.h"
#include "core/http/http_types.h"
#include "core/pos_intent/pos_intent_event.h"

namespace oklavo {

namespace http {
class HttpClient;
}

// A reply as it came, with its body decoded and nothing of it interpreted.
struct RawReply {
  // The body: its JSON value when it is JSON, else its text as a JSON
  // string; absent for an empty body or a JSON null.
  std::optional<Json> data;
  // The HTTP response it came from (status code, headers, bytes).
  http::Response response;

  std::optional<int> statusCode() const { return response.statusCode; }
  // Decodes `response`'s body as described at `data`.
  static RawReply of(http::Response response);
};

class RestClient {
 public:
  static inline const QString kClientActivitiesPath = QStringLiteral("/App/Diagnostics/ClientActivities");
  static inline const QString kPosIntentEventsPath = QStringLiteral("/App/Diagnostics/PosIntentEvents");
  static inline const QString kErrorReportsPath = QStringLiteral("/error-reports");
  static inline const QString kErrorReportContactPath = QStringLiteral("/error-reports/contact");

  explicit RestClient(std::shared_ptr<http::HttpClient> client);
  virtual ~RestClient() = default;

  virtual QCoro::Task<RawReply> sendClientDiagnosticActivities(ClientDiagnosticEventsBatchRequest request);
  virtual QCoro::Task<RawReply> sendPosIntentEvents(PosIntentEventsBatchRequest request);
  virtual QCoro::Task<RawReply> sendErrorReport(ErrorReportRequest request);
  virtual QCoro::Task<RawReply> getErrorReportContact();

 private:
  // The call keeps the client alive until it has ended.
  static QCoro::Task<RawReply> post(std::shared_ptr<http::HttpClient> client, QString path, Json body,
                                    std::map<QString, QVariant> extra = {});
  static QCoro::Task<RawReply> get(std::shared_ptr<http::HttpClient> client, QString path);

  std::shared_ptr<http::HttpClient> client_;
};

}  // namespace oklavo
