/*
 * Turns each request into JSON, sends it and wraps the answer as a `RawReply`. The public methods
 * only start the static coroutines, which receive the client pointer by value, so a call under way
 * does not depend on the `RestClient` object.
 */
#include "core/service/rest_client.h"

#include <nlohmann/json.hpp>

#include "core/http/http_client.h"
#include "core/interceptor/auth_interceptor.h"

namespace oklavo {

RawReply RawReply::of(http::Response response) {
  RawReply reply;
  if (!response.body.isEmpty()) {
    if (std::optional<Json> json = response.json()) {
      // A body of null decodes successfully and would otherwise be a value that is present; here
      // it counts as absent, like an empty body.
      if (!json->is_null()) reply.data = std::move(*json);
    } else {
      reply.data = Json(QString::fromUtf8(response.body).toStdString());
    }
  }
  // Moved last, because the decoding above still reads the response's body.
  reply.response = std::move(response);
  return reply;
}

RestClient::RestClient(std::shared_ptr<http::HttpClient> client) : client_(std::move(client)) {}

QCoro::Task<RawReply> RestClient::post(std::shared_ptr<http::HttpClient> client, QString path, Json body,
                                       std::map<QString, QVariant> extra) {
  co_return RawReply::of(co_await client->post(path, std::move(body), std::move(extra)));
}

QCoro::Task<RawReply> RestClient::get(std::shared_ptr<http::HttpClient> client, QString path) {
  co_return RawReply::of(co_await client->get(path));
}

QCoro::Task<RawReply> RestClient::sendClientDiagnosticActivities(ClientDiagnosticEventsBatchRequest request) {
  return post(client_, kClientActivitiesPath, request.toJson(), {{AuthInterceptor::kDisableAuthRetryKey, true}});
}

QCoro::Task<RawReply> RestClient::sendPosIntentEvents(PosIntentEventsBatchRequest request) {
  return post(client_, kPosIntentEventsPath, request.toJson());
}

QCoro::Task<RawReply> RestClient::sendErrorReport(ErrorReportRequest request) {
  return post(client_, kErrorReportsPath, request.toJson());
}

QCoro::Task<RawReply> RestClient::getErrorReportContact() { return get(client_, kErrorReportContactPath); }

}  // namespace oklavo
