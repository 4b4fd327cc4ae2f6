#pragma once
// The completed sales of the simulated back-end and the calls of a sale
// cancel: GET "/App/Sale/GetSaleDetail?id=" (the sale's detail with its
// payments) and POST "/App/Sale/CommitCancelSale" {"saleId"} (marks the sale
// cancelled, answers true). Sales are known by their bare id ("42"); a
// request without an Authorization value is refused with 401, an unknown sale
// with 404 "Error.SaleNotFound".

#include <QString>
#include <map>
#include <memory>

#include "testing/backend/backend_server.h"

namespace oklavo::sim {

class SimSaleLedger {
 public:
  struct Sale {
    QString id;
    // The detail's "payments" list as the back-end writes it.
    Json payments = Json::array();
    double totalPrice = 0.0;
    bool cancelled = false;
    int cancelCommits = 0;
  };

  // A completed sale with the given payments.
  Sale& add(const QString& id, Json payments, double totalPrice);
  Sale* find(const QString& id);
  Json detailOf(const Sale& sale) const;

  // A few paid sales to refund: "1001" in cash, "1002" on open account and
  // in cash, "1003" by credit card.
  void seedDemo();

 private:
  std::map<QString, Sale> sales_;
};

std::shared_ptr<SimSaleLedger> registerSaleCancelEndpoints(BackendServer& server);

}  // namespace oklavo::sim
