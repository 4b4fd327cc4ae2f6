#pragma once
// The KPay terminal app's answer to a sale or a cancel, read leniently (a
// boolean may come as the text "true", a number as text), what the back-end
// books of it (one added payment with its card data), and the refund facts a
// cancel needs from a sale's detail.

#include <QString>
#include <optional>
#include <set>
#include <vector>

#include "core/enum/payment_type.h"
#include "core/payment_device/commit_sale.h"
#include "core/utils/json_fwd.h"

namespace oklavo {

struct KPayPaymentResponse {
  bool isSuccessfull = false;
  bool isCancelled = false;
  std::optional<QString> message;
  std::optional<QString> stan;
  std::optional<QString> tranNo;
  std::optional<QString> acquirerId;
  std::optional<QString> acquirerName;
  std::optional<QString> errorCode;
  std::optional<QString> rrn;
  std::optional<QString> pan;
  std::optional<QString> cardHolderName;
  std::optional<QString> processingCode;
  std::optional<double> amount;
  std::optional<QString> bankRefNo;
  std::optional<QString> entryMode;
  std::optional<QString> authCode;

  static KPayPaymentResponse fromJson(const Json& json);
  // Not successful, not cancelled, no error code.
  static KPayPaymentResponse error(QString message);
};

// The back-end's payment records of an answer.
std::vector<CommitSaleAddedPayment> kpayCommitAddedPayments(const KPayPaymentResponse& answer);
CommitSaleOnlinePayment kpayCommitOnlinePayment(const KPayPaymentResponse& answer);

struct KPayRefundInfo {
  // Every payment of the sale is of a type paid without the terminal.
  bool deviceless = false;
  std::optional<QString> rrn;
  std::optional<QString> tranNo;

  static KPayRefundInfo fromSaleDetail(const Json& detail, const std::set<PaymentType>& deviceFreeTypes);
  static std::optional<PaymentType> paymentTypeOf(const Json& payment);
};

}  // namespace oklavo
