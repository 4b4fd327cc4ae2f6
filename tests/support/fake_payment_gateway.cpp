/*
 * Stands in for a payment terminal by turning each device call into a prepared result. The sale,
 * cancel, collection and result look-up calls end in `answer`, which logs the call and then draws
 * on the queues the test filled. Calls are const, so the queues, the last answer and the log are
 * mutable state shared by all of them. A capability check comes ahead of `answer`, so a refused
 * call is neither logged nor uses up a scripted answer.
 */
#include "tests/support/fake_payment_gateway.h"

namespace oklavo::testing {

FakePaymentGateway::FakePaymentGateway(QString id, QString displayName, PaymentDeviceCapabilities capabilities)
    : id_(std::move(id)), displayName_(std::move(displayName)), capabilities_(std::move(capabilities)) {}

PaymentDeviceCapabilities FakePaymentGateway::pavoLikeCapabilities() {
  PaymentDeviceCapabilities c;
  c.supportsRefund = true;
  c.supportsCollection = true;
  c.supportsGetSaleResult = true;
  c.supportsPartialPaymentModes = true;
  return c;
}

PaymentDeviceCapabilities FakePaymentGateway::kpayLikeCapabilities() {
  PaymentDeviceCapabilities c;
  c.supportedPaymentTypes = std::set<PaymentType>{PaymentType::creditCard, PaymentType::cash,
                                                  PaymentType::currentAccount};
  c.deviceFreePaymentTypes = std::set<PaymentType>{PaymentType::cash, PaymentType::currentAccount};
  return c;
}

void FakePaymentGateway::script(std::initializer_list<Answer> answers) const {
  for (Answer a : answers) answers_.push_back(a);
}

PaymentDeviceResult FakePaymentGateway::answer(PaymentDeviceOperation operation, const QString& saleId,
                                               const std::optional<QString>& orderNo) const {
  // Logged before the outcome is chosen, so a call that ends in `SimulatedCrash` still shows in
  // `calls()`.
  calls_.push_back({operation, saleId});
  // Full results go ahead of queued answers and leave them and `last_` untouched. The result is
  // returned as scripted, without fitting its operation or ids to this call.
  if (!results_.empty()) {
    PaymentDeviceResult r = results_.front();
    results_.pop_front();
    return r;
  }
  // After `script({failed, success})` three calls give failed, success, success: an empty queue
  // leaves `last_` as it was.
  if (!answers_.empty()) {
    last_ = answers_.front();
    answers_.pop_front();
  }
  // Without an order number the sale id serves: sale "S1" gets order "S1" and transaction "T-S1".
  const QString order = orderNo.value_or(saleId);
  switch (last_) {
    case Answer::success:
      return PaymentDeviceResult::success(operation, order, saleId, QStringLiteral("Onaylandı"),
                                          {.transactionId = QStringLiteral("T-") + order,
                                           .commitData = commitData_,
                                           .commitStatusCode = CommitSaleStatus::completed});
    case Answer::failed:
      return PaymentDeviceResult::failed(QStringLiteral("Kart reddedildi"), operation,
                                         {.rawCode = QStringLiteral("51")});
    case Answer::cancelled:
      return PaymentDeviceResult::cancelled(QStringLiteral("İşlem iptal edildi"), operation);
    case Answer::noAnswer: {
      PaymentDeviceResult r;
      r.status = PaymentDeviceStatus::pending;
      r.operation = operation;
      r.saleId = saleId;
      r.orderNo = order;
      r.message = QStringLiteral("Cihazdan yanıt alınamadı");
      return r;
    }
    // The throw happens inside the calling coroutine, so QCoro hands it to whoever awaits the
    // task.
    case Answer::crashBeforeAnswer:
      throw SimulatedCrash();
  }
  return {};
}

QCoro::Task<PaymentDeviceResult> FakePaymentGateway::startSale(PaymentDeviceSaleRequest request) const {
  co_return answer(PaymentDeviceOperation::sale, request.saleId, request.orderNo);
}

QCoro::Task<PaymentDeviceResult> FakePaymentGateway::cancelSale(PaymentDeviceCancelRequest request) const {
  co_return answer(PaymentDeviceOperation::cancelSale, request.saleId, request.orderNo);
}

QCoro::Task<PaymentDeviceResult> FakePaymentGateway::collect(PaymentDeviceCollectionRequest request) const {
  if (!capabilities_.supportsCollection) co_return unsupportedResult(PaymentDeviceOperation::collection);
  co_return answer(PaymentDeviceOperation::collection, request.collectionId, request.orderNo);
}

QCoro::Task<PaymentDeviceResult> FakePaymentGateway::getSaleResult(PaymentDeviceSaleLookupRequest request) const {
  if (!capabilities_.supportsGetSaleResult) co_return unsupportedResult(PaymentDeviceOperation::getSaleResult);
  // A look-up has no sale id of its own here, so the order number fills both places.
  co_return answer(PaymentDeviceOperation::getSaleResult, request.orderNo, request.orderNo);
}

QCoro::Task<PaymentDeviceRecoveryLookup> FakePaymentGateway::lookupRecoveryResult(
    PaymentDeviceSaleLookupRequest request, bool preferGetSaleFirst, bool skipPendingCheck) const {
  // A set look-up is not used up: later look-ups get it again, and the scripted queues stay as
  // they are.
  if (lookup_) {
    calls_.push_back({PaymentDeviceOperation::getSaleResult, request.orderNo});
    co_return *lookup_;
  }
  // The qualified name runs the base class's logic; an unqualified call would come back here.
  co_return co_await PaymentDeviceGateway::lookupRecoveryResult(std::move(request), preferGetSaleFirst,
                                                                skipPendingCheck);
}

}  // namespace oklavo::testing
