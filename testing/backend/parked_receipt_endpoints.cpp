/*
 * Puts HTTP routes in front of a store of parked receipts that works on the shared basket book.
 * Registration creates the store, teaches it to find the user behind an Authorization value, and
 * files it under its server so that parkedReceiptsOf can find it later. Each handler first checks
 * for a live session, then passes the request's fields to the store and turns a refusal into an
 * error answer. The routes share ownership of the store, while the server is watched through a
 * QPointer and not owned.
 */
#include "testing/backend/parked_receipt_endpoints.h"

#include <QPointer>
#include <map>

#include "testing/backend/endpoint_replies.h"
#include "testing/backend/sim_sessions.h"

namespace oklavo::sim {

namespace {

SimResponse parkedUnauthorized() { return SimBasketBook::refuse(QStringLiteral("Error.Unauthorized"), 401, QStringLiteral("Oturum bulunamadı.")); }

// The Authorization header of a live session's bearer; none otherwise.
std::optional<QString> authorizationOf(BackendServer* server, const SimRequest& request) {
  auto value = request.header(QStringLiteral("Authorization"));
  if (!value || value->trimmed().isEmpty() || !SimSessions::liveBearer(server, request)) return std::nullopt;
  // The header goes back as it was sent, scheme included, because the store and the book are asked
  // with the full value and not with the bare token.
  return value;
}

// The store of each live server.
std::map<const BackendServer*, std::shared_ptr<SimParkedReceipts>>& parkedStores() {
  // Built on the first call and shared by both public functions, which makes it independent of the
  // order in which other statics are set up.
  static std::map<const BackendServer*, std::shared_ptr<SimParkedReceipts>> all;
  return all;
}

}  // namespace

// Only looks up with find; operator[] would leave an empty entry behind for a server that has no
// store.
std::shared_ptr<SimParkedReceipts> parkedReceiptsOf(BackendServer& server) {
  auto it = parkedStores().find(&server);
  return it == parkedStores().end() ? nullptr : it->second;
}

std::shared_ptr<SimParkedReceipts> registerParkedReceiptEndpoints(BackendServer& server,
                                                                  std::shared_ptr<SimBasketBook> book) {
  auto store = std::make_shared<SimParkedReceipts>(std::move(book));
  QPointer<BackendServer> owner(&server);
  // Returns the user's id and name. Both are empty for a server that is gone or a token without a
  // user; the name alone is empty when the session's user is not in the data.
  store->setUserLookup([owner](const QString& authorization) {
    std::pair<std::optional<QString>, std::optional<QString>> out;
    if (!owner) return out;
    QString token = authorization.trimmed();
    // "Bearer " has 7 characters, so "Bearer abc" becomes "abc". A value without the prefix is
    // taken as the token itself.
    if (token.startsWith(QStringLiteral("Bearer "))) token = token.mid(7).trimmed();
    const auto userId = SimSessions::of(*owner).userOfToken(token);
    if (!userId) return out;
    out.first = userId;
    if (const SimUser* user = owner->data().findUser(*userId)) out.second = user->name;
    return out;
  });
  // A second registration finds the entry and does not connect again. The entry must go with the
  // server, or a later server at the same address would find the old store.
  if (!parkedStores().count(&server)) {
    const BackendServer* key = &server;
    QObject::connect(&server, &QObject::destroyed, [key] { parkedStores().erase(key); });
  }
  // Registering again replaces the store found by parkedReceiptsOf; routes made earlier still hold
  // the one they captured.
  parkedStores()[&server] = store;

  server.route("PUT", "/App/Basket/ParkBasket", [store, owner](const SimRequest& request) {
    const auto authorization = authorizationOf(owner.data(), request);
    if (!authorization) return parkedUnauthorized();
    if (!request.json || !request.json->is_object()) {
      return SimBasketBook::refuse(QStringLiteral("Error.ValidationError"), 400, QStringLiteral("İstek gövdesi okunamadı."));
    }
    const Json& body = *request.json;
    if (auto refusal = store->park(*authorization, textField(body, "basketId"), textField(body, "basketName"),
                                   textField(body, "categoryId"), textField(body, "customerId"))) {
      return SimBasketBook::refuse(*refusal);
    }
    // Answers with the basket that is active for this session after the parking, asked afresh from
    // the book.
    return SimBasketBook::answer(store->book().basketJson(store->book().activeBasketOf(*authorization)));
  });

  server.route("GET", "/App/Basket/ListParkingBaskets", [store, owner](const SimRequest& request) {
    if (!authorizationOf(owner.data(), request)) return parkedUnauthorized();
    const QString term = request.queryValue(QStringLiteral("searchTerm")).value_or(QString());
    // Absent values default to page 1 and 20 entries. Text that is not a number becomes 0 and
    // reaches the store as such.
    const int page = request.queryValue(QStringLiteral("page")).value_or(QStringLiteral("1")).toInt();
    const int pageSize = request.queryValue(QStringLiteral("pageSize")).value_or(QStringLiteral("20")).toInt();
    return SimBasketBook::answer(store->page(term, page, pageSize));
  });

  server.route("DELETE", "/App/Basket/DeleteParkingBasket", [store, owner](const SimRequest& request) {
    if (!authorizationOf(owner.data(), request)) return parkedUnauthorized();
    // A missing BasketId becomes an empty string, and the store decides whether that is refused.
    if (auto refusal = store->remove(request.queryValue(QStringLiteral("BasketId")).value_or(QString()))) {
      return SimBasketBook::refuse(*refusal);
    }
    return SimBasketBook::answer(true);
  });

  server.route("GET", "/App/BasketCategory/ListBasketCategory", [store, owner](const SimRequest& request) {
    if (!authorizationOf(owner.data(), request)) return SimResponse::refusal(QStringLiteral("Error.Unauthorized"), 401, {});
    Json categories = Json::array();
    for (const auto& category : store->categories()) {
      categories.push_back({{"id", toJson(category.id)}, {"name", toJson(category.name)}});
    }
    return SimResponse::envelope(Json{{"categories", std::move(categories)}});
  });

  server.route("POST", "/App/BasketCategory/CreateBasketCategory", [store, owner](const SimRequest& request) {
    if (!authorizationOf(owner.data(), request)) return SimResponse::refusal(QStringLiteral("Error.Unauthorized"), 401, {});
    // A missing or non-object body counts as an empty object, so the store is asked with an empty
    // name and its refusal is the answer.
    const Json body = request.json && request.json->is_object() ? *request.json : Json::object();
    if (auto refusal = store->addCategory(textField(body, "name").value_or(QString()))) {
      return SimResponse::refusal(refusal->errorCode, refusal->statusCode, refusal->message);
    }
    return SimResponse::envelope(nullptr, 201);
  });
  return store;
}

}  // namespace oklavo::sim
