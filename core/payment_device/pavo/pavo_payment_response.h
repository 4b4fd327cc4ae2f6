#pragma once
// One answer of the PAVO terminal app and the questions the payment decisions
// rest on: did the sale succeed, is it still pending, was it abandoned or
// failed, is the terminal busy, was the order number used before, was the
// sale already cancelled, does the terminal not know it. Pure functions of
// the answer; amounts are compared in kuruş.

#include <QString>
#include <optional>

#include "core/payment_device/pavo/pavo_sale_data.h"
#include "core/utils/json_fwd.h"

namespace oklavo {

class PavoPaymentResponse {
 public:
  PavoPaymentResponse();
  // Never fails on content: missing or ill-typed entries read as missing
  // ("HasError" missing counts as an error).
  static PavoPaymentResponse fromJson(const Json& map);
  // {"HasError": true, "ErrorCode": code, "Message": message}, made by the
  // till when the terminal's channel gave no answer it could read.
  static PavoPaymentResponse error(const QString& code, const QString& message);

  bool hasError = true;
  // Made by `error`: the channel timed out, failed natively, found no app or
  // brought an unreadable reply. What the terminal did is then not known.
  bool channelFailure = false;
  std::optional<QString> errorCode;
  std::optional<QString> message;
  std::optional<PavoSaleData> data;
  const Json& raw() const;

  std::optional<long long> status() const;
  std::optional<QString> orderNo() const { return data ? data->orderNo : std::nullopt; }
  std::optional<QString> saleNumber() const { return data ? data->saleNumber : std::nullopt; }

  bool completedPaymentsCoverSaleTotal() const;
  bool isSuccessful() const;
  bool isInProgressError() const;
  bool isPending() const;
  bool isAbandoned() const;
  bool isFailed() const;
  bool isAuthoritativeTerminal() const;
  bool isRepeatedOrderNo() const;
  bool isMultiPaymentCancelled() const;
  bool isAlreadyCancelledError() const;
  bool isPaymentCancelled() const;
  bool isSaleNotFound() const;
  QString decisionRule() const;
  QString decisionSummary() const;
  // "[PavoDecision] response:<context> saleId=<id> outcome=<outcome> <summary>", at most 500 characters.
  QString decisionLine(const QString& context, const QString& outcome) const;
  void logDecision(const QString& context, const QString& outcome) const;

  static bool isSuccessStatus(long long s);
  static bool isDocumentInProgressStatus(long long s);
  static bool isPendingStatus(long long s);
  static bool isAbandonedStatus(long long s);
  static bool isFailedStatus(long long s);

 private:
  bool documentInProgressWithCompletedPayment(long long s) const;
  std::optional<QString> saleDataErrors() const;
  std::shared_ptr<const Json> raw_;
};

}  // namespace oklavo
