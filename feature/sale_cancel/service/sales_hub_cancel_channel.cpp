/*
 * Passes each sale cancel call straight on to the shared sales hub events object, with no state,
 * retry or error handling of its own, so results and exceptions reach the caller as they come. The
 * methods that await first copy the shared pointer, while the two plain ones use the member
 * directly.
 */
#include "feature/sale_cancel/service/sales_hub_cancel_channel.h"

#include "core/hub/sales_persistent_hub_events.h"

namespace oklavo {

SalesHubCancelChannel::SalesHubCancelChannel(std::shared_ptr<hub::SalesPersistentHubEvents> events)
    : events_(std::move(events)) {}

bool SalesHubCancelChannel::isConnected() const { return events_->isConnected(); }

QCoro::Task<void> SalesHubCancelChannel::cancelSale(QString saleRef, std::optional<double> amount,
                                                    std::optional<QString> correlationId) {
  // The copy lives in the coroutine frame, so the events object outlasts the suspension even when
  // this channel is destroyed meanwhile; going through `events_` would not give that.
  auto events = events_;
  co_await events->cancelSale(saleRef, amount, correlationId);
}

QCoro::Task<void> SalesHubCancelChannel::commitCancelSale(QString saleId, std::optional<QString> correlationId,
                                                          bool isSuccess, std::optional<QString> originalId) {
  auto events = events_;
  co_await events->commitCancelSale(saleId, correlationId, isSuccess, originalId);
}

QCoro::Task<bool> SalesHubCancelChannel::commitCancelSaleViaRelay(QString saleId,
                                                                  std::optional<QString> correlationId,
                                                                  bool isSuccess, std::optional<QString> originalId) {
  auto events = events_;
  co_return co_await events->commitCancelSaleViaRelay(saleId, correlationId, isSuccess, originalId);
}

QCoro::Task<void> SalesHubCancelChannel::initialize() {
  auto events = events_;
  co_await events->initialize();
}

void SalesHubCancelChannel::scheduleOnReconnect(ReconnectTask task) { events_->scheduleOnReconnect(std::move(task)); }

}  // namespace oklavo
