/*
 * Serves the customer list, party create and update, and the city and district look-ups of the
 * simulated back-end from one customer store per server. Registration makes the store, files it in
 * a process-wide map under the server's address and shares it with the route handlers, so whoever
 * fetches it through the map sees what the handlers wrote. The handlers here resolve the bearer
 * token to a user before they read input or touch the store. The payment hubs have to be children
 * of the server before registration, since they are looked up at that moment.
 */
#include "testing/backend/customer_endpoints.h"

#include <QDateTime>
#include <QPointer>
#include <map>

#include "testing/backend/account_endpoints.h"
#include "testing/backend/endpoint_replies.h"
#include "testing/backend/sim_payment_hubs.h"
#include "testing/backend/sim_sessions.h"

namespace oklavo::sim {

namespace {

// Built on first use, so no order of static initialisation matters. The key is a bare address: an
// entry has to go with its server, or a later server at the same address would find the old store.
std::map<const BackendServer*, std::shared_ptr<SimCustomers>>& customerStores() {
  static std::map<const BackendServer*, std::shared_ptr<SimCustomers>> all;
  return all;
}

const SimUser* customerUserOf(BackendServer& server, const SimRequest& request) { return signedInUser(server, request); }

SimResponse customerUnauthorized() {
  return SimResponse::refusal(QStringLiteral("Error.Unauthorized"), 401, QStringLiteral("Oturum bulunamadı."));
}

// {meta} of the party writes: messages as texts (create) or {type, message} (update).
SimResponse partyReply(int status, const QString& message, bool messageObjects) {
  Json messages = Json::array();
  if (!message.isEmpty()) {
    if (messageObjects)
      messages.push_back(Json{{"type", "Error"}, {"message", toJson(message)}});
    else
      messages.push_back(toJson(message));
  }
  Json meta{{"responseDateTime", toJson(QDateTime::currentDateTimeUtc().toString(Qt::ISODateWithMs))},
            {"elapsedTime", "00:00:00.004"},
            {"statusCode", status},
            {"messages", messages},
            {"errorCode", nullptr}};
  return SimResponse::json(status, Json{{"meta", meta}});
}

SimResponse badQuery() {
  return SimResponse::refusal(QStringLiteral("Error.ValidationError"), 400, QStringLiteral("Geçersiz sayfa bilgisi."));
}

}  // namespace

const SimUser* signedInUser(BackendServer& server, const SimRequest& request) {
  // Trimming comes first, so a header of just "Bearer " loses its last space and fails the prefix
  // test below. The prefix is compared with its case; mid(7) then skips its seven characters.
  QString token = request.header(QStringLiteral("Authorization")).value_or(QString()).trimmed();
  if (!token.startsWith(QStringLiteral("Bearer "))) return nullptr;
  token = token.mid(7).trimmed();
  const auto userId = SimSessions::of(server).userOfToken(token);
  return userId ? server.data().findUser(*userId) : nullptr;
}

std::shared_ptr<SimCustomers> customersOf(BackendServer& server) {
  auto it = customerStores().find(&server);
  return it == customerStores().end() ? nullptr : it->second;
}

std::shared_ptr<SimCustomers> registerCustomerEndpoints(BackendServer& server) {
  auto store = std::make_shared<SimCustomers>();
  // The count test keeps a repeated registration from connecting a second time, while the store
  // itself is replaced. The captured pointer serves as a map key and is not dereferenced, because
  // the server is already being torn down when destroyed is emitted.
  if (!customerStores().count(&server)) {
    const BackendServer* key = &server;
    QObject::connect(&server, &QObject::destroyed, [key] { customerStores().erase(key); });
  }
  customerStores()[&server] = store;
  // Turns null when the server dies, so a handler that outlives it answers 401 and does not reach
  // through a dangling pointer.
  QPointer<BackendServer> owner(&server);

  server.route("GET", "/App/Party/ListCustomers", [store, owner](const SimRequest& request) {
    if (!owner || !customerUserOf(*owner, request)) return customerUnauthorized();
    bool bad = false;
    const int page = positiveQueryValue(request, QStringLiteral("Page"), &bad).value_or(1);
    const int pageSize = positiveQueryValue(request, QStringLiteral("PageSize"), &bad).value_or(20);
    if (bad || pageSize > 100) return badQuery();
    const QString term = request.queryValue(QStringLiteral("SearchTerm")).value_or(QString()).left(100);
    const std::vector<const SimCustomer*> hits = store->search(term);
    const int total = int(hits.size());
    // Rounds up: 41 hits at 20 a page give (41 + 19) / 20 = 3 pages, and page 3 holds index 40
    // alone. No hits give 0 pages; a page past the end gets an empty list.
    const int pages = (total + pageSize - 1) / pageSize;
    Json items = Json::array();
    for (int i = (page - 1) * pageSize; i < std::min(total, page * pageSize); ++i)
      items.push_back(store->listItem(*hits[size_t(i)]));
    Json result{{"items", items},
                {"totalCount", total},
                {"totalPageCount", pages},
                {"currentPage", page},
                {"filters", Json::array()}};
    return SimResponse::envelope(std::move(result));
  });

  // The party's detail with its account: account_endpoints.cpp.
  registerAccountEndpoints(server, store, server.findChild<SimPaymentHubs*>());

  // Shared by create and update; the flag picks the store call and also the shape of the messages.
  // Checks run from session (401) through permission (403) to body (400), and the store's own
  // refusal comes last with its own status.
  auto write = [store, owner](const SimRequest& request, bool update) {
    if (!owner) return customerUnauthorized();
    const SimUser* user = customerUserOf(*owner, request);
    if (!user) return customerUnauthorized();
    if (!user->permissions.contains(QString::fromLatin1(kWriteCustomerPermission)))
      return partyReply(403, QString(), update);
    if (!request.json) return partyReply(400, QStringLiteral("İstek gövdesi okunamadı."), update);
    QString id;
    const std::optional<SimCustomerRefusal> refusal = update ? store->update(*request.json) : store->create(*request.json, &id);
    if (refusal) return partyReply(refusal->status, refusal->message, update);
    return partyReply(200, QString(), update);
  };
  server.route("POST", "/App/Party/Create", [write](const SimRequest& r) { return write(r, false); });
  server.route("PUT", "/App/Party/Update", [write](const SimRequest& r) { return write(r, true); });

  server.route("GET", "/GeoLocation/ListCity", [store, owner](const SimRequest& request) {
    if (!owner || !customerUserOf(*owner, request)) return customerUnauthorized();
    const QString key = SimCustomers::foldCase(request.queryValue(QStringLiteral("SearchKey")).value_or(QString()).trimmed());
    Json cities = Json::array();
    for (const SimPlace& c : store->cities())
      if (key.isEmpty() || SimCustomers::foldCase(c.name).contains(key))
        cities.push_back(Json{{"id", c.id}, {"name", toJson(c.name)}});
    return SimResponse::json(200, Json{{"result", Json{{"cities", cities}}}});
  });

  server.route("GET", "/GeoLocation/ListDistrict", [store, owner](const SimRequest& request) {
    if (!owner || !customerUserOf(*owner, request)) return customerUnauthorized();
    bool ok = false;
    const int cityId = request.queryValue(QStringLiteral("CityId")).value_or(QString()).toInt(&ok);
    // A missing CityId becomes an empty text, which toInt rejects, so it is refused just like an
    // unknown city.
    if (!ok || !store->city(cityId)) {
      return SimResponse::refusal(QStringLiteral("Error.ValidationError"), 400, QStringLiteral("İl bulunamadı."));
    }
    const QString key = SimCustomers::foldCase(request.queryValue(QStringLiteral("SearchKey")).value_or(QString()).trimmed());
    Json districts = Json::array();
    for (const SimPlace& d : store->districtsOf(cityId))
      if (key.isEmpty() || SimCustomers::foldCase(d.name).contains(key))
        districts.push_back(Json{{"id", d.id}, {"name", toJson(d.name)}});
    return SimResponse::json(200, Json{{"result", Json{{"districts", districts}}}});
  });
  return store;
}

}  // namespace oklavo::sim
