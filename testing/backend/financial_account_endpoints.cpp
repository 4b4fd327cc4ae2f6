/*
 * Answers one list request from a set of accounts copied into the route's handler at registration,
 * so later changes to the caller's vector are not seen. A request passes the bearer check, then
 * the check of its type value, and only then are the accounts filtered and written out in their
 * stored order.
 */
#include "testing/backend/financial_account_endpoints.h"

#include <QPointer>

#include "testing/backend/sim_basket.h"
#include "testing/backend/sim_sessions.h"

namespace oklavo::sim {

std::vector<SimFinancialAccount> demoFinancialAccounts() {
  return {
      {QStringLiteral("fa-cash-1"), QStringLiteral("Merkez Kasa"), QStringLiteral("TRY"), 1, 12500.0, QString()},
      {QStringLiteral("fa-bank-1"), QStringLiteral("Ziraat Bankası"), QStringLiteral("TRY"), 0, 84000.0,
       QStringLiteral("TR330006100519786457841326")},
      {QStringLiteral("fa-bank-2"), QStringLiteral("Garanti Döviz"), QStringLiteral("USD"), 0, 3200.0,
       QStringLiteral("TR320010009999901234567890")},
      {QStringLiteral("fa-party-1"), QStringLiteral("Ortak Cari"), QStringLiteral("TRY"), 2, 0.0, QString()},
  };
}

void registerFinancialAccountEndpoints(BackendServer& server, std::vector<SimFinancialAccount> accounts) {
  // Turns null when the server is destroyed, so the handler answers 401 instead of reaching
  // through a dangling reference. The test of owner must stay ahead of the session lookup below.
  QPointer<BackendServer> owner(&server);
  server.route("GET", "/App/FinancialAccount/List", [owner, accounts](const SimRequest& request) {
    QString token = request.header(QStringLiteral("Authorization")).value_or(QString()).trimmed();
    if (!owner || !token.startsWith(QStringLiteral("Bearer ")) ||
        !SimSessions::of(*owner).userOfToken(token.mid(7).trimmed())) {
      return SimBasketBook::refuse(QStringLiteral("Error.Unauthorized"), 401);
    }
    const std::optional<QString> type = request.queryValue(QStringLiteral("Type"));
    // Only "1" is accepted when a type is sent: "0" is refused with 400, not read as a bank
    // filter.
    if (type && *type != QLatin1String("1")) return SimBasketBook::refuse(QStringLiteral("Error.ValidationError"), 400);
    const QString term = request.queryValue(QStringLiteral("SearchTerm")).value_or(QString()).toLower();
    Json list = Json::array();
    for (const SimFinancialAccount& a : accounts) {
      // With type 1 the demo list loses fa-party-1 and keeps the other three.
      if (type && a.accountType != 0 && a.accountType != 1) continue;
      // The term is already lower-cased, so "usd" finds fa-bank-2 by its currency.
      if (!term.isEmpty() && !a.name.toLower().contains(term) && !a.currency.toLower().contains(term)) continue;
      list.push_back(Json{{"id", toJson(a.id)},
                          {"name", toJson(a.name)},
                          {"currency", toJson(a.currency)},
                          {"accountType", a.accountType},
                          {"balance", a.balance},
                          {"iban", a.iban.isEmpty() ? Json(nullptr) : toJson(a.iban)}});
    }
    return SimBasketBook::answer(Json{{"accounts", list}});
  });
}

}  // namespace oklavo::sim
