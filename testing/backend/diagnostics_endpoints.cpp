/*
 * Checks uploaded diagnostic batches and error reports against tables of field rules and stores
 * what passes in one inbox shared by the routes and the caller. A request meets the token check
 * first, then the shape check, and reaches the inbox last, so a refused request changes nothing
 * there. The batch routes go through batchOf, which runs the field rules on each event, while an
 * error report is checked as a single object. Storage is bounded, with the oldest entries making
 * room for new ones.
 */
#include "testing/backend/diagnostics_endpoints.h"

#include <QStringList>
#include <algorithm>
#include <limits>

#include "testing/backend/backend_server.h"
#include "testing/backend/sim_sessions.h"

namespace oklavo::sim {

namespace {

// What one member of a body must be.
struct BodyField {
  // The kind decides how max is read: 0 means no limit for a text, but for an integer or a map it
  // is a real upper bound.
  enum class Kind { text, integer, textMap };
  const char* key;
  Kind kind;
  // Absent or null is allowed.
  bool optional = false;
  // Texts: the longest allowed (0: no limit); integers: the range; maps:
  // the most entries.
  qint64 max = 0;
  // In the positional tables below max comes before min, so {"stage", K::integer, false, 6, 1}
  // allows 1 to 6. Swapping the two numbers would refuse every value.
  qint64 min = 0;
  // Texts: the only values allowed (none: any).
  QStringList oneOf = {};
  bool nonBlank = false;
};

using K = BodyField::Kind;
constexpr qint64 kAnyInt = std::numeric_limits<qint64>::max();

// The length is measured before trimming, so surrounding blanks count towards the limit. The
// allowed values are compared exactly, case included: "pavo" passes, "Pavo" does not.
bool textFits(const Json& value, const BodyField& field) {
  if (!value.is_string()) return false;
  const QString text = toQString(value);
  if (field.max > 0 && text.size() > field.max) return false;
  if (field.nonBlank && text.trimmed().isEmpty()) return false;
  return field.oneOf.isEmpty() || field.oneOf.contains(text);
}

bool fits(const Json& object, const BodyField& field) {
  const auto it = object.find(field.key);
  // Absent and null are treated alike: fine for an optional field, a refusal for a required one.
  // An optional field that holds a value must still pass its kind's check below.
  if (it == object.end() || it->is_null()) return field.optional;
  switch (field.kind) {
    case K::text:
      return textFits(*it, field);
    case K::integer: {
      // A number written with a fraction is refused even when whole, such as 5.0.
      if (!it->is_number_integer()) return false;
      // An unsigned value above the signed range would turn negative when read as qint64, so it is
      // capped at kAnyInt. It then passes where max is kAnyInt, as for "timestamp", and fails a
      // smaller bound such as 300000.
      const qint64 value = it->is_number_unsigned() && it->get<quint64>() > quint64(kAnyInt) ? kAnyInt : it->get<qint64>();
      return value >= field.min && value <= field.max;
    }
    case K::textMap:
      // Limits the number of entries, not the length of their texts; an empty object passes.
      if (!it->is_object() || qint64(it->size()) > field.max) return false;
      for (const auto& [key, value] : it->items()) {
        if (!value.is_string()) return false;
      }
      return true;
  }
  return false;
}

// Keys that no rule names are ignored, so extra members do not cause a refusal and are stored with
// the rest of the body.
bool fitsAll(const Json& object, const std::vector<BodyField>& fields) {
  if (!object.is_object()) return false;
  for (const BodyField& field : fields) {
    if (!fits(object, field)) return false;
  }
  return true;
}

const std::vector<BodyField>& activityFields() {
  static const std::vector<BodyField> fields = {
      {"correlationId", K::text, false, 100, 0, {}, true},
      {"deviceId", K::text, false, 200, 0, {}, true},
      {"activityType", K::integer, false, 2, 1},
      {"stage", K::integer, false, 6, 1},
      {"elapsedMs", K::integer, false, 300000, 0},
      {"timestamp", K::integer, false, kAnyInt, 0},
      {"reason", K::text, true, 500},
      {"stackTrace", K::text, true, 4000},
      {"count", K::integer, false, kAnyInt, 1},
  };
  return fields;
}

const std::vector<BodyField>& posIntentFields() {
  static const std::vector<BodyField> fields = {
      {"correlationId", K::text, false, 0, 0, {}, true},
      {"provider", K::text, false, 0, 0, {QStringLiteral("pavo"), QStringLiteral("tesvo")}},
      {"stage", K::text, false, 0, 0,
       {QStringLiteral("sent"), QStringLiteral("received"), QStringLiteral("timeout"), QStringLiteral("error")}},
      {"elapsedMs", K::integer, false, kAnyInt, 0},
      {"timestamp", K::integer, false, kAnyInt, 0},
      {"action", K::text, true},
      {"responseCode", K::text, true},
      {"errorMessage", K::text, true},
      {"saleId", K::text, true},
      {"orderNo", K::text, true},
      {"requestPayload", K::text, true},
      {"responsePayload", K::text, true},
  };
  return fields;
}

const std::vector<BodyField>& errorReportFields() {
  static const std::vector<BodyField> fields = {
      {"displayedMessage", K::text, false, 2000, 0, {}, true},
      {"source", K::text, false, 50, 0, {}, true},
      {"errorCode", K::text, true, 100},
      {"serverMessage", K::text, true, 500},
      {"correlationId", K::text, true, 100},
      {"userNote", K::text, true, 1000},
      {"screen", K::text, true, 200},
      {"action", K::text, true, 200},
      {"clientState", K::textMap, true, 50},
      {"appVersion", K::text, true, 50},
      {"deviceInfo", K::text, true, 300},
      {"salesPointId", K::text, true, 100},
  };
  return fields;
}

// The list under `key` when the body is an object holding 1 to 50 events
// of the given shape.
std::optional<Json> batchOf(const SimRequest& request, const char* key, const std::vector<BodyField>& fields) {
  // Nullopt covers every kind of bad batch, so the routes answer them all with the same 400. The
  // whole list is checked before anything is returned, which is what keeps a partly bad batch out
  // of the inbox.
  if (!request.json || !request.json->is_object()) return std::nullopt;
  const auto it = request.json->find(key);
  if (it == request.json->end() || !it->is_array() || it->empty() || it->size() > SimDiagnosticsInbox::kMaxBatch)
    return std::nullopt;
  for (const Json& event : *it) {
    if (!fitsAll(event, fields)) return std::nullopt;
  }
  return *it;
}

// Appends, dropping the oldest past the bound.
template <typename T>
void keep(std::vector<T>& log, T item) {
  log.push_back(std::move(item));
  // Called after each single push, this removes at most one entry: the 10001st event pushes out
  // the first.
  if (log.size() > SimDiagnosticsInbox::kMaxKept) log.erase(log.begin(), log.begin() + std::ptrdiff_t(log.size() - SimDiagnosticsInbox::kMaxKept));
}

bool alreadyTaken(const std::vector<Json>& log, const Json& event) {
  // Indexing a const Json needs the key to exist. Both sides have it because events reach this
  // point, and the log, after activityFields() required a correlationId.
  const Json& id = event["correlationId"];
  return std::any_of(log.begin(), log.end(), [&id](const Json& taken) { return taken["correlationId"] == id; });
}

SimResponse invalidBody() {
  return SimResponse::refusal(QStringLiteral("Error.ValidationError"), 400, QStringLiteral("İstek gövdesi geçersiz."));
}

}  // namespace

std::shared_ptr<SimDiagnosticsInbox> registerDiagnosticsEndpoints(BackendServer& server) {
  auto inbox = std::make_shared<SimDiagnosticsInbox>();
  SimSessions& sessions = SimSessions::of(server);
  // The token check before the handler.
  auto guarded = [&sessions](BackendServer::Handler handler) -> BackendServer::Handler {
    // The returned closure owns the handler but refers to the sessions, which must therefore stay
    // alive as long as the route can be called.
    return [&sessions, handler = std::move(handler)](const SimRequest& request) {
      const std::optional<QString> token = SimSessions::bearer(request);
      if (!token || !(sessions.isTillToken(*token) || sessions.userOfToken(*token))) {
        return SimResponse::refusal(QStringLiteral("Error.Unauthorized"), 401, QStringLiteral("Yetkisiz erişim"));
      }
      return handler(request);
    };
  };

  server.route("POST", "/App/Diagnostics/ClientActivities", guarded([inbox](const SimRequest& request) {
                 const std::optional<Json> batch = batchOf(request, "activities", activityFields());
                 if (!batch) return invalidBody();
                 for (const Json& event : *batch) {
                   // Each event is stored before the next is looked up, so a correlationId
                   // repeated within one batch is also kept once. An id whose event was dropped
                   // past the bound counts as new again.
                   if (!alreadyTaken(inbox->activities, event)) keep(inbox->activities, event);
                 }
                 return SimResponse::envelope(nullptr);
               }));

  server.route("POST", "/App/Diagnostics/PosIntentEvents", guarded([inbox](const SimRequest& request) {
                 const std::optional<Json> batch = batchOf(request, "events", posIntentFields());
                 if (!batch) return invalidBody();
                 // Stores every event without a lookup, so a batch sent twice is kept twice,
                 // unlike client activities.
                 for (const Json& event : *batch) keep(inbox->posIntentEvents, event);
                 return SimResponse::envelope(nullptr);
               }));

  // A till that is not signed in reports for the sales point it names.
  server.route("POST", "/error-reports", [inbox, &sessions, &server](const SimRequest& request) {
    const std::optional<QString> token = SimSessions::bearer(request);
    const bool signedIn = token && (sessions.isTillToken(*token) || sessions.userOfToken(*token));
    if (!signedIn) {
      const SimSalesPoint& salesPoint = server.data().salesPoint;
      QString named;
      if (request.json && request.json->is_object() && request.json->contains("salesPointId") &&
          (*request.json)["salesPointId"].is_string()) {
        named = toQString((*request.json)["salesPointId"]);
      }
      // The empty test comes first so that a missing name cannot match a sales point whose number
      // or id is empty. Either the number or the id will do.
      if (named.isEmpty() || (named != salesPoint.number && named != salesPoint.id)) return SimResponse::refusal(QStringLiteral("Error.Unauthorized"), 401, QStringLiteral("Yetkisiz erişim"));
    }
    // Runs after the access check, so a caller without a token who sends no usable body gets 401
    // rather than 400. For a signed-in till salesPointId is checked for shape but not compared
    // with the sales point.
    if (!request.json || !fitsAll(*request.json, errorReportFields())) return invalidBody();
    // The counter goes up before use and is zero-padded to six digits, so the first report is
    // ER-000001. It is separate from the list's size, so ids do not repeat once old reports are
    // dropped.
    const QString id = QStringLiteral("ER-%1").arg(++inbox->errorReportsTaken, 6, 10, QLatin1Char('0'));
    inbox->errorReports.push_back({id, *request.json});
    if (inbox->errorReports.size() > SimDiagnosticsInbox::kMaxErrorReports) {
      inbox->errorReports.erase(inbox->errorReports.begin());
    }
    return SimResponse::envelope({{"reportId", toJson(id)}});
  });

  server.route("GET", "/error-reports/contact", guarded([inbox](const SimRequest&) {
                 // Reads the numbers from the inbox at each request, so a change made through the
                 // returned pointer shows in the next answer.
                 return SimResponse::envelope(
                     {{"contactPhone", toJson(inbox->contactPhone)}, {"whatsAppPhone", toJson(inbox->whatsAppPhone)}});
               }));
  return inbox;
}

}  // namespace oklavo::sim
