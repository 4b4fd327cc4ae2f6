/*
 * Listens for confirmed sales on the local SaleConfirmedNotifier and sends them as relay messages
 * through the Broadcast function given at attach. Records that came from the hub are not passed
 * on. Any other record becomes a SaleConfirmed message, sent without the notifier waiting for it,
 * and a failed send is logged and not repeated. The listener holds a pointer to this object, so it
 * must be removed before the object goes, which the destructor sees to.
 */
#include "core/till_link/master/master_sales_event_publisher.h"

#include <nlohmann/json.hpp>

#include "core/payment_flow/sale_outcome_notifiers.h"
#include "core/till_link/link_payload_records.h"
#include "core/utils/project_logger.h"
#include "core/utils/unawaited.h"

namespace oklavo {

namespace {

template <typename T>
Json orNull(const std::optional<T>& value) {
  if (!value) return nullptr;
  if constexpr (std::is_same_v<T, QString>) {
    return value->toStdString();
  } else {
    return *value;
  }
}

// All eight keys are present in the output; an absent value is written as null, not left out.
Json saleConfirmedPayload(const SaleConfirmedData& data) {
  return Json{{"isCompletedSale", orNull(data.isCompletedSale)}, {"isSuccessPayment", orNull(data.isSuccessPayment)},
              {"saleId", orNull(data.saleId)},                   {"operationId", orNull(data.operationId)},
              {"messageId", orNull(data.messageId)},             {"outcome", orNull(data.outcome)},
              {"isTerminal", orNull(data.isTerminal)},           {"status", orNull(data.status)}};
}

}  // namespace

MasterSalesEventPublisher::~MasterSalesEventPublisher() { detach(); }

void MasterSalesEventPublisher::attach(Broadcast broadcast) {
  // Detaching first keeps a second attach from leaving two listeners, which would send a sale
  // twice.
  detach();
  broadcast_ = std::move(broadcast);
  listener_ = SaleConfirmedNotifier::value().addListener([this](const SaleConfirmedRecord& record) {
    if (!record || record->origin == SaleConfirmedOrigin::hub) return;
    unawaited(this->broadcast(SalesRelayMessage{QStringLiteral("SaleConfirmed"), saleConfirmedPayload(*record)}));
  });
}

void MasterSalesEventPublisher::detach() {
  // 0 stands for no listener, so detach may be called repeatedly.
  if (listener_ != 0) SaleConfirmedNotifier::value().removeListener(listener_);
  listener_ = 0;
  broadcast_ = {};
}

QCoro::Task<void> MasterSalesEventPublisher::broadcast(SalesRelayMessage event) {
  // A copy: a detach while the send runs does not pull it away.
  const Broadcast send = broadcast_;
  if (!send) co_return;
  try {
    co_await send(salesRelayMessageToJson(event));
  } catch (...) {
    ProjectLogger::info(lcTillLink(), QStringLiteral("MasterSalesEventPublisher: gonderilemedi tip=") + event.type.left(64));
  }
}

}  // namespace oklavo
