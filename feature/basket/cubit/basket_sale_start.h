#pragma once
// Starting a sale of the basket (or of some of its lines) with its planned
// payments: refused while a basket discount waits for confirmation, limited
// in time (a late answer is ignored), and an earlier sale the back-end names
// as still pending is settled before the new one goes on.

#include <QCoroTask>
#include <QString>
#include <QStringList>
#include <optional>
#include <vector>

#include "feature/basket/model/start_sale_request.h"
#include "feature/basket/model/start_sale_response.h"

namespace oklavo {

class BasketContext;

class BasketSaleStart {
 public:
  explicit BasketSaleStart(BasketContext& context) : context_(context) {}

  QCoro::Task<StartSaleResponse> startSaleWithCash(double amount, std::optional<double> cashReceived,
                                                   QString customerId, std::optional<QStringList> lineIds);
  QCoro::Task<StartSaleResponse> startSaleWithCreditCard(double amount, QString customerId,
                                                         std::optional<QStringList> lineIds);
  QCoro::Task<StartSaleResponse> startSaleWithFoodCard(double amount, QString customerId,
                                                       std::optional<QStringList> lineIds);
  QCoro::Task<StartSaleResponse> startSaleCustomerAccount(double amount, QString customerId,
                                                          std::optional<QStringList> lineIds);
  // Counted as one sub-action of the error report.
  QCoro::Task<StartSaleResponse> startSale(QString customerId, std::optional<QStringList> lineIds,
                                           std::vector<PlannedPayment> plannedPayments);
  void guardAgainstPendingDiscount();

 private:
  QCoro::Task<StartSaleResponse> startSaleCore(QString customerId, std::optional<QStringList> lineIds,
                                               std::vector<PlannedPayment> plannedPayments);
  static void diagnosticStartSalePendingId(const QString& event, const QString& detail);

  BasketContext& context_;
};

}  // namespace oklavo
