/*
 * Puts a SimTables built over the basket book behind HTTP routes for the plan, the table sessions
 * and the reservations. Each route is wrapped by guarded, which checks the caller, the business
 * type and, where asked, the body before the handler runs. A handler then reads its fields, calls
 * SimTables, and turns a refusal or a result into a response through the basket book's helpers.
 * The handlers share one SimTables, so a table opened by one call is seen by the next; the caller
 * gets that same object back.
 */
#include "testing/backend/table_endpoints.h"

#include "testing/backend/sim_sessions.h"

namespace oklavo::sim {

namespace {

// A missing key and a value of another type give the same nullopt, so handlers need one test for
// both. An empty string counts as present and is passed on.
std::optional<QString> textField(const Json& body, const char* key) {
  auto it = body.find(key);
  if (it == body.end() || !it->is_string()) return std::nullopt;
  return toQString(*it);
}

// Only a JSON integer counts: 4 is read, while 4.0 and "4" both give nullopt and end as an invalid
// body in the handlers.
std::optional<int> intField(const Json& body, const char* key) {
  auto it = body.find(key);
  if (it == body.end() || !it->is_number_integer()) return std::nullopt;
  return it->get<int>();
}

SimResponse invalidBody() {
  return SimBasketBook::refuse(QStringLiteral("Error.ValidationError"), 400, QStringLiteral("İstek gövdesi okunamadı."));
}

// The changing calls of SimTables return a refusal or nothing, so an empty optional means success
// here and is answered with an empty object.
SimResponse done(const std::optional<SimRefusal>& refusal) {
  return refusal ? SimBasketBook::refuse(*refusal) : SimBasketBook::answer(Json::object());
}

using Handler = std::function<SimResponse(const SimRequest&, const QString& owner, const Json& body)>;

}  // namespace

std::shared_ptr<SimTables> registerTableEndpoints(BackendServer& server, std::shared_ptr<SimBasketBook> book) {
  auto tables = std::make_shared<SimTables>(std::move(book));
  BackendServer* srv = &server;
  // The session check (a live bearer), the restaurant check and the body check.
  auto guarded = [srv](Handler handler, bool needsBody) -> BackendServer::Handler {
    // The handler is moved into the returned closure and needsBody is copied, because both outlive
    // this call of guarded. The server is held as a plain pointer, so it must live as long as its
    // routes.
    return [srv, handler = std::move(handler), needsBody](const SimRequest& request) {
      const auto authorization = request.header(QStringLiteral("Authorization"));
      // The order of the three checks decides which error a caller sees: without a live session it
      // is 401, whatever the business type or body. A signed-in call with no body at a sales point
      // that is not a restaurant gets 404, not 400.
      if (!authorization || authorization->trimmed().isEmpty() || !SimSessions::liveBearer(srv, request)) {
        return SimBasketBook::refuse(QStringLiteral("Error.Unauthorized"), 401, QStringLiteral("Oturum bulunamadı."));
      }
      // Read anew on each request, so a changed business type counts from the next call on. Case
      // is ignored: "restaurant" passes too.
      if (srv->data().salesPoint.businessType.compare(QLatin1String("Restaurant"), Qt::CaseInsensitive) != 0) {
        return SimBasketBook::refuse(QStringLiteral("Error.TableTemplateNotFound"), 404,
                                     QStringLiteral("Masa planı şablonu bulunamadı."));
      }
      if (needsBody && (!request.json || !request.json->is_object())) return invalidBody();
      // The owner handed on is the whole Authorization value, not just the token in it. Routes
      // that need no body get an empty object when none was sent.
      return handler(request, *authorization, request.json.value_or(Json::object()));
    };
  };

  server.route("GET", "/App/TablePlan/GetTablePlan",
               guarded([tables](const SimRequest&, const QString&, const Json&) {
                 return SimBasketBook::answer(tables->planJson());
               }, false));

  server.route("POST", "/App/TableSessions/OpenTableSession",
               guarded([tables, srv](const SimRequest& request, const QString& owner, const Json& body) {
                 const auto tableId = textField(body, "tableId");
                 const auto guests = intField(body, "guests");
                 if (!tableId || !guests) return invalidBody();
                 // The waiter's name comes from the user behind the token, not from the body. If
                 // any of the three lookups finds nothing, the name stays empty and opening goes
                 // ahead without it.
                 std::optional<QString> waiter;
                 if (const auto token = SimSessions::bearer(request)) {
                   if (const auto userId = SimSessions::of(*srv).userOfToken(*token)) {
                     if (const SimUser* user = srv->data().findUser(*userId)) waiter = user->name;
                   }
                 }
                 auto opened = tables->open(owner, *tableId, *guests, waiter);
                 // The variant must be tested for a refusal first, since std::get below throws
                 // when it holds one.
                 if (auto* refusal = std::get_if<SimRefusal>(&opened)) return SimBasketBook::refuse(*refusal);
                 const SimTableSession* session = std::get<SimTableSession*>(opened);
                 return SimBasketBook::answer(
                     Json{{"sessionId", toJson(session->id)}, {"basketId", toJson(session->basketId)}});
               }, true));

  server.route("POST", "/App/TableSessions/MoveTableSession/{sessionId}",
               guarded([tables](const SimRequest& request, const QString&, const Json& body) {
                 const auto target = textField(body, "targetTableId");
                 if (!target) return invalidBody();
                 // The key given to at() must be spelled like the placeholder in the route's path,
                 // because at() throws on an unknown key.
                 return done(tables->move(request.pathParams.at(QStringLiteral("sessionId")), *target));
               }, true));

  server.route("POST", "/App/TableSessions/MergeTableSessions",
               guarded([tables](const SimRequest&, const QString&, const Json& body) {
                 const auto surviving = textField(body, "survivingSessionId");
                 const auto closing = textField(body, "closingSessionId");
                 if (!surviving || !closing) return invalidBody();
                 // Both arguments are strings, so swapping them would still compile but would
                 // cancel the wrong bill: the survivor goes first.
                 return done(tables->merge(*surviving, *closing));
               }, true));

  server.route("POST", "/App/TableSessions/CloseTableSession/{sessionId}",
               guarded([tables](const SimRequest& request, const QString&, const Json& body) {
                 auto force = body.find("force");
                 if (force == body.end() || !force->is_boolean()) return invalidBody();
                 return done(tables->close(request.pathParams.at(QStringLiteral("sessionId"))));
               }, true));

  server.route("POST", "/App/TableSessions/UpdateGuestCount/{sessionId}",
               guarded([tables](const SimRequest& request, const QString&, const Json& body) {
                 const auto guests = intField(body, "guests");
                 if (!guests) return invalidBody();
                 return done(tables->updateGuests(request.pathParams.at(QStringLiteral("sessionId")), *guests));
               }, true));
  server.route("GET", "/App/Reservations/ListReservations",
               guarded([tables](const SimRequest& request, const QString&, const Json&) {
                 const auto date = request.queryValue(QStringLiteral("date"));
                 if (!date) return invalidBody();
                 // Only the date is required. A request with just a date asks for page 1 with 20
                 // reservations to a page.
                 const int page = request.queryValue(QStringLiteral("page")).value_or(QStringLiteral("1")).toInt();
                 const int size = request.queryValue(QStringLiteral("pageSize")).value_or(QStringLiteral("20")).toInt();
                 return SimBasketBook::answer(tables->reservationPage(*date, page, size));
               }, false));

  server.route("POST", "/App/Reservations/CreateReservation",
               guarded([tables](const SimRequest&, const QString&, const Json& body) {
                 // A reservation belongs to the sales point's own table template.
                 auto templateId = body.find("templateId");
                 // Checked before the other fields are read, so a missing, non-text or different
                 // template id gives 404 even when the rest of the body is invalid too.
                 if (templateId == body.end() || !templateId->is_string() || *templateId != "tpl-1") {
                   return SimBasketBook::refuse(QStringLiteral("Error.TableTemplateNotFound"), 404,
                                                QStringLiteral("Masa planı şablonu bulunamadı."));
                 }
                 auto made = tables->createReservation(body);
                 if (auto* refusal = std::get_if<SimRefusal>(&made)) return SimBasketBook::refuse(*refusal);
                 return SimBasketBook::answer(toJson(std::get<SimReservation*>(made)->id));
               }, true));

  server.route("PUT", "/App/Reservations/UpdateReservation/{id}",
               guarded([tables](const SimRequest& request, const QString&, const Json& body) {
                 // The body is passed on whole, as its fields are checked in SimTables and not
                 // here; unlike creation, no template id is asked for.
                 return done(tables->updateReservation(request.pathParams.at(QStringLiteral("id")), body));
               }, true));

  server.route("PATCH", "/App/Reservations/UpdateReservationStatus/{id}",
               guarded([tables](const SimRequest& request, const QString&, const Json& body) {
                 const auto status = textField(body, "status");
                 if (!status) return invalidBody();
                 return done(tables->updateReservationStatus(request.pathParams.at(QStringLiteral("id")), *status));
               }, true));

  server.route("DELETE", "/App/Reservations/DeleteReservation/{id}",
               guarded([tables](const SimRequest& request, const QString&, const Json&) {
                 return done(tables->deleteReservation(request.pathParams.at(QStringLiteral("id"))));
               }, false));
  return tables;
}

}  // namespace oklavo::sim
