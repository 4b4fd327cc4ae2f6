// The sale messages the sales hub sends: StartSale, ConfirmSale and the
// payment-in-progress notice, with the pending confirm attempt and the
// sale-result timer.

#include <nlohmann/json.hpp>

#include "core/diagnostics/log_categories.h"
#include "core/hub/hub_timeout.h"
#include "core/hub/sales_persistent_hub_events.h"
#include "core/utils/exception_text.h"
#include "core/utils/project_logger.h"

namespace oklavo::hub {

QCoro::Task<void> SalesPersistentHubEvents::startSale(Json startSaleRecord) {
  std::weak_ptr<int> alive = alive_;
  // Read before the record is moved into the message. It serves only the label of the log and
  // error texts, so a missing or non-text id simply stays empty.
  const QString basketId =
      startSaleRecord.is_object() && startSaleRecord.contains("basketId") && startSaleRecord["basketId"].is_string()
          ? QString::fromStdString(startSaleRecord["basketId"].get<std::string>())
          : QString();
  co_await send(SalesPersistentMessage::startSale(std::move(startSaleRecord)),
                QStringLiteral("StartSale basketId:") + basketId);
  if (alive.expired()) co_return;
  ownStartSale_ = true;
  // Only a sale bridged over the relay gets a result timer. It starts after the send succeeded, as
  // a failed one has already left through its exception.
  if (!bridgedOverRelay || !bridgedOverRelay()) co_return;
  saleResultTimer_ = timers_.singleShot(kSaleResultTimeoutMs, [this, alive] {
    if (alive.expired()) return;
    // The handle is given up first, because this is the timer's own callback and
    // onSaleResultTimeout could lead to a new sale that assigns saleResultTimer_.
    saleResultTimer_.detach();
    ProjectLogger::info(lcHubs(), QStringLiteral("SalesPersistentHub: SaleConfirmed zaman aşımı, sonuç alınamadı"));
    if (onSaleResultTimeout) onSaleResultTimeout();
  });
}

void SalesPersistentHubEvents::cancelSaleResultTimeout() { saleResultTimer_.cancel(); }

QCoro::Task<void> SalesPersistentHubEvents::confirmSale(CommitSaleRequest request, bool forceInvoke,
                                                        std::chrono::milliseconds invokeTimeout) {
  std::weak_ptr<int> alive = alive_;
  const Json payload = request.toJson();
  ProjectLogger::info(lcHubs(), QStringLiteral("SalesPersistentHub: ConfirmSale payload\n") +
                                    QString::fromStdString(payload.dump(2)));
  SalesPersistentMessage message = SalesPersistentMessage::confirmSale(payload);
  // Identifies this attempt by its address. If attempt A is still waiting when B overwrites
  // pendingConfirm_, and A then fails, the tokens differ and the cleanup below leaves B's entry
  // alone. The sale id could not tell them apart when both confirm the same sale.
  auto token = std::make_shared<const int>(0);
  const QString saleId = normalizeSaleId(request.saleId);
  // Stored before the first wait, since an answer can arrive while the send is still awaited. A
  // successful send leaves it in place for takeMatchingAttempt.
  pendingConfirm_ = PendingConfirmAttempt{saleId, request.isSuccessPayment, message.messageId, token};
  std::shared_ptr<SalesPersistentHubService> service = service_;
  std::exception_ptr failure;
  try {
    // A sale a linked till started goes back over its relay pairing first.
    const bool relayed = co_await sendConfirmSaleToRelay(request.saleId, message.toJson());
    if (relayed) {
      ProjectLogger::info(lcHubs(), QStringLiteral("SalesPersistentHub: ConfirmSale saleId:") + request.saleId +
                                        QStringLiteral(" relay ile gönderildi"));
    } else {
      // With forceInvoke the send is tried even without a connection and its wait is bounded by
      // invokeTimeout; without it a missing connection fails at once.
      if (!forceInvoke && !isConnected()) {
        throw HubError(QStringLiteral("SalesPersistentHub not connected, cannot send ConfirmSale saleId:") + request.saleId);
      }
      if (forceInvoke) {
        co_await withTimeout<void>(service->sendDeviceMessage(message.toJson(), true), invokeTimeout, timers_,
                                   QStringLiteral("ConfirmSale"));
      } else {
        co_await service->sendDeviceMessage(message.toJson(), false);
      }
      ProjectLogger::info(lcHubs(), QStringLiteral("SalesPersistentHub: ConfirmSale saleId:") + request.saleId +
                                        QStringLiteral(" gönderildi"));
    }
  } catch (...) {
    failure = std::current_exception();
  }
  if (!failure) co_return;
  if (!alive.expired() && pendingConfirm_ && pendingConfirm_->token == token) pendingConfirm_.reset();
  ProjectLogger::error(lcHubs(), QStringLiteral("SalesPersistentHub: ConfirmSale saleId:") + request.saleId +
                                     QStringLiteral(" gönderilemedi: ") + exceptionText(failure));
  std::rethrow_exception(failure);
}

// Hands out the pending attempt if the answer belongs to it. The strongest id given decides alone:
// operationId, then messageId, then saleId. With "m1" pending for sale "42", operationId "x" fails
// even if the sale matches, while saleId "s-42" alone succeeds. An answer without any id matches
// whatever is pending.
std::optional<SalesPersistentHubEvents::PendingConfirmAttempt> SalesPersistentHubEvents::takeMatchingAttempt(
    const std::optional<QString>& messageId, const std::optional<QString>& operationId,
    const std::optional<QString>& saleId) {
  if (!pendingConfirm_) return std::nullopt;
  const std::optional<QString> key = operationId ? operationId : messageId;
  bool match = false;
  if (key) {
    match = *key == pendingConfirm_->messageId;
  } else if (!saleId) {
    match = true;
  } else {
    match = normalizeSaleId(*saleId) == pendingConfirm_->saleId;
  }
  if (!match) return std::nullopt;
  // Moving out of a std::optional leaves it engaged, so the reset is what lets an attempt be taken
  // only once.
  std::optional<PendingConfirmAttempt> taken = std::move(pendingConfirm_);
  pendingConfirm_.reset();
  return taken;
}

QCoro::Task<void> SalesPersistentHubEvents::sendPaymentInProgress(QString saleId, QString reasonCode, QString message) {
  SalesPersistentMessage envelope = SalesPersistentMessage::paymentInProgress(
      saleId, reasonCode, message.isEmpty() ? std::nullopt : std::optional<QString>(message));
  if (servesLinkedTills && servesLinkedTills()) {
    // A master serving its linked tills tells them, not the back-end.
    if (broadcastToLinkedTills) broadcastToLinkedTills(envelope.type, envelope.payload.value_or(Json::object()));
    co_return;
  }
  // A failed notice is logged and not passed on, so it does not stop the caller.
  try {
    co_await send(std::move(envelope), QStringLiteral("PaymentInProgress saleId:") + saleId);
  } catch (const std::exception& e) {
    ProjectLogger::info(lcHubs(), QStringLiteral("SalesPersistentHub: PaymentInProgress gönderilemedi: ") +
                                      QString::fromUtf8(e.what()));
  }
}

}  // namespace oklavo::hub
