#pragma once
// The sale cancel's view of the sales hub: its cancel messages and its
// reconnect queue, over the process's sales hub events.

#include <memory>

#include "feature/sale_cancel/public/sale_cancel_ports.h"

namespace oklavo {
namespace hub {
class SalesPersistentHubEvents;
}

class SalesHubCancelChannel final : public SaleCancelHub {
 public:
  explicit SalesHubCancelChannel(std::shared_ptr<hub::SalesPersistentHubEvents> events);

  bool isConnected() const override;
  QCoro::Task<void> cancelSale(QString saleRef, std::optional<double> amount,
                               std::optional<QString> correlationId) override;
  QCoro::Task<void> commitCancelSale(QString saleId, std::optional<QString> correlationId, bool isSuccess,
                                     std::optional<QString> originalId) override;
  QCoro::Task<bool> commitCancelSaleViaRelay(QString saleId, std::optional<QString> correlationId, bool isSuccess,
                                             std::optional<QString> originalId) override;
  QCoro::Task<void> initialize() override;
  void scheduleOnReconnect(ReconnectTask task) override;

 private:
  std::shared_ptr<hub::SalesPersistentHubEvents> events_;
};

}  // namespace oklavo
