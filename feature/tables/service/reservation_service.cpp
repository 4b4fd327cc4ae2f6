/*
 * Turns each reservation operation into one HTTP request and its reply into a typed ApiResult. The
 * methods share a path: reservationRequest assembles method, path, authorization and body, the
 * method picks a reader for its result type, and reservationExchange sends the request and decodes
 * the answer. Nothing is caught on the way, so a failure in sending or reading reaches whoever
 * awaits the task. The service keeps no state between calls apart from the shared client, so its
 * methods need no particular order.
 */
#include "feature/tables/service/reservation_service.h"

#include <nlohmann/json.hpp>

#include "core/http/http_client.h"
#include "core/http/path_segment.h"
#include "core/model/reply_body.h"

namespace oklavo {

namespace {
// The calls this source makes.
const RestCalls kReservationCalls{
    {QStringLiteral("GET"), QStringLiteral("/App/Reservations/ListReservations")},
    {QStringLiteral("POST"), QStringLiteral("/App/Reservations/CreateReservation")},
    {QStringLiteral("PUT"), QStringLiteral("/App/Reservations/UpdateReservation/{reservationId}")},
    {QStringLiteral("PATCH"), QStringLiteral("/App/Reservations/UpdateReservationStatus/{reservationId}")},
    {QStringLiteral("DELETE"), QStringLiteral("/App/Reservations/DeleteReservation/{reservationId}")},
};
}  // namespace

namespace {

// The default body of nullopt suits the GET and DELETE calls. An absent authorization adds no
// header, whereas a present but empty text still sets one. The method name is read as Latin-1,
// which suffices for the ASCII verbs passed here.
http::RequestOptions reservationRequest(const char* method, QString path, const std::optional<QString>& authorization,
                             std::optional<Json> body = std::nullopt) {
  http::RequestOptions options;
  options.method = QString::fromLatin1(method);
  options.path = std::move(path);
  if (authorization) options.headers.set(QStringLiteral("Authorization"), *authorization);
  options.body = std::move(body);
  return options;
}

// The parameters are taken by value so that the coroutine frame owns them: client, options and
// reader stay alive while the fetch is suspended, whatever the caller does meanwhile. References
// would tie them to the caller's lifetime.
template <typename T>
QCoro::Task<ApiResult<T>> reservationExchange(std::shared_ptr<http::HttpClient> client, http::RequestOptions options,
                                   std::function<T(const Json&)> read) {
  const http::Response response = co_await client->fetch(options);
  co_return ApiResult<T>::fromJson(replyBody(response), read);
}

// The reader ignores its argument and yields a record without fields, so callers learn the outcome
// from the surrounding ApiResult and not from this value.
ReservationActionResult readAction(const Json& json) { return ReservationActionResult::fromJson(json); }

QString readText(const Json& json) {
  // A result of another kind, such as the number 42, is refused and not converted, so a new id is
  // never made up from an unexpected shape.
  if (!json.is_string()) throw JsonReadError("CreateReservation: result is not a text");
  return QString::fromStdString(json.get<std::string>());
}

}  // namespace

QCoro::Task<ApiResult<ReservationPagedResult>> ReservationService::listReservations(
    Authorization authorization, std::optional<QString> date, std::optional<int> page, std::optional<int> pageSize,
    std::optional<QString> templateId) {
  http::RequestOptions options = reservationRequest("GET", QStringLiteral("/App/Reservations/ListReservations"), authorization);
  // Each filter is added when it has a value and is otherwise left out of the query. For page 2
  // and size 50 with no other filter the pairs are page=2 and pageSize=50. The page number is
  // passed on as given, with no shift between counting from 0 and from 1.
  if (page) options.query.emplace_back(QStringLiteral("page"), QString::number(*page));
  if (pageSize) options.query.emplace_back(QStringLiteral("pageSize"), QString::number(*pageSize));
  if (templateId) options.query.emplace_back(QStringLiteral("templateId"), *templateId);
  // The date is already text and goes out unchanged; formatApiDate produces the expected form from
  // a QDate.
  if (date) options.query.emplace_back(QStringLiteral("date"), *date);
  const std::function<ReservationPagedResult(const Json&)> read = [](const Json& json) {
    return ReservationPagedResult::fromJson(json);
  };
  co_return co_await reservationExchange<ReservationPagedResult>(client_, options, read);
}

QCoro::Task<ApiResult<QString>> ReservationService::createReservation(Authorization authorization,
                                                                      CreateReservationRequest body) {
  // The body is one flat object: toJson puts templateId next to the guest's fields and does not
  // nest them.
  const http::RequestOptions options =
      reservationRequest("POST", QStringLiteral("/App/Reservations/CreateReservation"), authorization, body.toJson());
  const std::function<QString(const Json&)> read = readText;
  co_return co_await reservationExchange<QString>(client_, options, read);
}

QCoro::Task<ApiResult<ReservationActionResult>> ReservationService::updateReservation(Authorization authorization,
                                                                                      QString id,
                                                                                      UpdateReservationRequest body) {
  // The encoding is applied to the id alone. Encoding the joined path would also escape the
  // slashes that separate its fixed parts. The id travels here because UpdateReservationRequest
  // has no member for it.
  const QString path = QStringLiteral("/App/Reservations/UpdateReservation/") + http::pathSegment(id);
  const http::RequestOptions options = reservationRequest("PUT", path, authorization, body.toJson());
  const std::function<ReservationActionResult(const Json&)> read = readAction;
  co_return co_await reservationExchange<ReservationActionResult>(client_, options, read);
}

QCoro::Task<ApiResult<ReservationActionResult>> ReservationService::updateReservationStatus(
    Authorization authorization, QString id, UpdateReservationStatusRequest body) {
  const QString path = QStringLiteral("/App/Reservations/UpdateReservationStatus/") + http::pathSegment(id);
  // The body carries just the status text, so a status change needs none of the other reservation
  // fields. UpdateReservationStatusRequest::toRequest builds it from the enum with the same wire
  // text the models use.
  const http::RequestOptions options = reservationRequest("PATCH", path, authorization, body.toJson());
  const std::function<ReservationActionResult(const Json&)> read = readAction;
  co_return co_await reservationExchange<ReservationActionResult>(client_, options, read);
}

QCoro::Task<ApiResult<ReservationActionResult>> ReservationService::deleteReservation(Authorization authorization,
                                                                                      QString id) {
  const QString path = QStringLiteral("/App/Reservations/DeleteReservation/") + http::pathSegment(id);
  // No body is passed, so options.body stays empty and the id in the path alone names the
  // reservation.
  const http::RequestOptions options = reservationRequest("DELETE", path, authorization);
  const std::function<ReservationActionResult(const Json&)> read = readAction;
  co_return co_await reservationExchange<ReservationActionResult>(client_, options, read);
}

}  // namespace oklavo
