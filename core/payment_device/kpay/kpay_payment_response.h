#pragma once
// The KPay terminal app's answer to a sale or a cancel, read leniently (a
// boolean may come as the text "true", a number as text), and what the
// back-end books of it (one added payment with its card data). The refund
// facts a cancel reads from a sale's detail are the sale-cancel feature's
// (`KPayRefundInfo`).

#include <QString>
#include <optional>
#include <vector>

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
  // Not part of the answer: the till gave up waiting for it (the call's
  // time-out), so the outcome on the terminal is not known.
  bool timedOut = false;

  static KPayPaymentResponse fromJson(const Json& json);
  // Not successful, not cancelled, no error code.
  static KPayPaymentResponse error(QString message);
};

// The back-end's payment records of an answer.
std::vector<CommitSaleAddedPayment> kpayCommitAddedPayments(const KPayPaymentResponse& answer);
CommitSaleOnlinePayment kpayCommitOnlinePayment(const KPayPaymentResponse& answer);


}  // namespace oklavo
