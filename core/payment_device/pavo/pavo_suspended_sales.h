#pragma once
// Suspended sales of the PAVO terminal ("askıda": started on the terminal,
// not paid or closed yet): the record, its reading from PAVO answers and hub
// payloads, and the one list the till's dialog and button show
// (`PavoSuspendedSalesController`, for the process).

#include <QDateTime>
#include <QString>
#include <optional>
#include <vector>

#include "core/payment_device/pavo/pavo_payment_response.h"
#include "core/utils/base_cubit.h"
#include "core/utils/clock.h"
#include "core/utils/json_fwd.h"

namespace oklavo {

struct PavoSuspendedSale {
  // The order number, else the terminal's id, else the sale number; may be empty.
  QString saleId;
  std::optional<QString> saleNumber;
  std::optional<QString> orderNo;
  std::optional<long long> statusId;
  std::optional<double> totalPrice;
  std::optional<double> remainingPaymentAmount;
  std::optional<QDateTime> saleDate;

  // PascalCase keys first, then camelCase.
  static PavoSuspendedSale fromJson(const Json& map);
  static PavoSuspendedSale fromPavoData(const PavoSaleData& data);
  // The back-end id of a sale of this system ("s-<id>"), else none.
  std::optional<QString> backendSaleId() const;
  // {"saleId": <back-end id>, "orderNo"}; none without a back-end id.
  std::optional<Json> toSetSuspendedSaleItem() const;
  Json toJson() const;
  // The amount to take: the remaining amount, else the total.
  std::optional<double> amountDue() const { return remainingPaymentAmount ? remainingPaymentAmount : totalPrice; }
  bool operator==(const PavoSuspendedSale&) const = default;
};

// The suspended sales of a terminal answer (normally of the pending-sale list).
std::vector<PavoSuspendedSale> parsePavoSuspendedSales(const PavoPaymentResponse& answer);

struct PavoSuspendedSalesState {
  std::vector<PavoSuspendedSale> sales;
  bool isLoading = false;
  std::optional<QString> errorMessage;
  bool operator==(const PavoSuspendedSalesState&) const = default;
};

class PavoSuspendedSalesController : public BaseCubit<PavoSuspendedSalesState> {
 public:
  static constexpr qint64 kLoadingTimeoutMs = 8000;

  explicit PavoSuspendedSalesController(TimerSource* timers = nullptr);
  static PavoSuspendedSalesController& instance();

  // A list request started; ends with an empty list after 8 s without answer.
  void markLoading();
  void setSales(std::vector<PavoSuspendedSale> sales);
  void setError(const QString& message);
  // Removes every sale with this sale id.
  void removeSale(const QString& saleId);
  // True on the first call of the process only.
  bool consumeAutoRequestOnce();

 private:
  TimerSource* timers_;
  TimerHandle loading_;
  bool autoRequestTaken_ = false;
};

}  // namespace oklavo
