/*
 * Keeps completed sales in a map by id and serves their detail and their cancelling from it.
 * Registration fills the ledger with the demo sales and shares it with both handlers, so a cancel
 * shows up as a changed status in the next detail answer. The returned pointer is the same ledger,
 * through which a caller can add sales or inspect them after a request.
 */
#include "testing/backend/sale_cancel_endpoints.h"

#include <nlohmann/json.hpp>

namespace oklavo::sim {

// An id already present is overwritten and counts as not cancelled again. The returned reference
// stays valid when more sales are added, since std::map does not move its elements.
SimSaleLedger::Sale& SimSaleLedger::add(const QString& id, Json payments, double totalPrice) {
  Sale& sale = sales_[id];
  sale.id = id;
  sale.payments = std::move(payments);
  sale.totalPrice = totalPrice;
  sale.cancelled = false;
  return sale;
}

// The pointer leads into the map, so changes made through it are kept. It is null for an unknown
// id.
SimSaleLedger::Sale* SimSaleLedger::find(const QString& id) {
  const auto it = sales_.find(id);
  return it == sales_.end() ? nullptr : &it->second;
}

Json SimSaleLedger::detailOf(const Sale& sale) const {
  Json detail = Json::object();
  detail["id"] = toJson(sale.id);
  detail["totalPrice"] = sale.totalPrice;
  // 2 completed, 3 cancelled.
  detail["status"] = sale.cancelled ? 3 : 2;
  detail["payments"] = sale.payments;
  return detail;
}

// In each sale the payments add up to the total, as in "1002" with 60.0 + 40.0 = 100.0.
void SimSaleLedger::seedDemo() {
  add(QStringLiteral("1001"), Json::parse(R"([{"paymentTypeId": 0, "paymentType": "Nakit", "paymentAmount": 125.5}])"), 125.5);
  add(QStringLiteral("1002"),
      Json::parse(R"([{"paymentTypeId": 3, "paymentType": "Açık Hesap", "paymentAmount": 60.0},
                      {"paymentTypeId": 0, "paymentType": "Nakit", "paymentAmount": 40.0}])"),
      100.0);
  add(QStringLiteral("1003"),
      Json::parse(R"([{"paymentTypeId": 1, "paymentType": "Kredi Kartı", "paymentAmount": 89.9,
                       "providerRefId": "RRN-1003", "transactionReference": "5521"}])"),
      89.9);
}

namespace {

SimResponse unauthorized() {
  return SimResponse::refusal(QStringLiteral("Error.Unauthorized"), 401, QStringLiteral("Oturum bulunamadı."));
}

SimResponse saleNotFound() {
  return SimResponse::refusal(QStringLiteral("Error.SaleNotFound"), 404, QStringLiteral("Satış bulunamadı."));
}

// Any non-blank value passes; no session is looked up here.
bool authorized(const SimRequest& request) {
  const auto authorization = request.header(QStringLiteral("Authorization"));
  return authorization && !authorization->trimmed().isEmpty();
}

}  // namespace

std::shared_ptr<SimSaleLedger> registerSaleCancelEndpoints(BackendServer& server) {
  auto ledger = std::make_shared<SimSaleLedger>();
  ledger->seedDemo();
  server.route("GET", "/App/Sale/GetSaleDetail", [ledger](const SimRequest& request) {
    if (!authorized(request)) return unauthorized();
    const auto id = request.queryValue(QStringLiteral("id"));
    // A request without an id takes the same 404 path as an unknown one.
    const SimSaleLedger::Sale* sale = id ? ledger->find(*id) : nullptr;
    if (!sale) return saleNotFound();
    return SimResponse::envelope(ledger->detailOf(*sale));
  });
  server.route("POST", "/App/Sale/CommitCancelSale", [ledger](const SimRequest& request) {
    if (!authorized(request)) return unauthorized();
    if (!request.json || !request.json->is_object() || !request.json->contains("saleId") ||
        !(*request.json)["saleId"].is_string())
      return SimResponse::refusal(QStringLiteral("Error.InvalidRequest"), 400, QStringLiteral("saleId zorunludur."));
    SimSaleLedger::Sale* sale = ledger->find(toQString((*request.json)["saleId"]));
    // An unknown sale is answered with a bare false, the counterpart of the bare true below, and
    // not with an error envelope.
    if (!sale) return SimResponse::json(404, Json(false));
    sale->cancelled = true;
    // Cancelling again succeeds and leaves the flag as it is, but the counter grows, so two
    // requests for one sale show as 2.
    ++sale->cancelCommits;
    return SimResponse::json(200, Json(true));
  });
  return ledger;
}

}  // namespace oklavo::sim
