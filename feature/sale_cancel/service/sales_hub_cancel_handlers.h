#pragma once
// The sales hub's cancel pushes, handed to the sale cancel:
//
// - "CancelledSale" (the sale reference): a POS till runs the cancel on its
//   terminal or in the partner payment app (`startPosCancel`); an external
//   device learns that the sale was cancelled.
// - "CommittedCancelSale" (`saleId`, `isSuccess`, absent meaning false): the
//   outcome of a cancel; a POS till skips the echo of a cancel it committed
//   itself.
//
// Installed on the sales hub events by the composition root. The other
// messages of the sale cancel family (suspended sales) add their handlers
// here, next to these.

#include <QCoroTask>
#include <QString>
#include <functional>
#include <memory>

#include "core/config/client_type.h"
#include "core/enum/pos_integration_type.h"
#include "core/utils/json_fwd.h"

namespace oklavo {

class CancelSaleCubit;
namespace hub {
class SalesPersistentHubEvents;
}

struct SalesHubCancelDeps {
  std::function<ClientType()> clientType;
  // The registry's cancel logic, asked when a push arrives.
  std::function<std::shared_ptr<CancelSaleCubit>()> cubit;
  // The till's stored terminal integration.
  std::function<PosIntegrationType()> integration;
};

enum class PosCancelStart { started, alreadyCommitted, failed };

class SalesHubCancelHandlers : public std::enable_shared_from_this<SalesHubCancelHandlers> {
 public:
  explicit SalesHubCancelHandlers(SalesHubCancelDeps deps);

  // Registers the handlers; the hub events keep this object from then on.
  void install(hub::SalesPersistentHubEvents& events);

  void handleCancelledSale(const Json& payload);
  void handleCommittedCancelSale(const Json& payload);
  // Starts the cancel of a sale on this POS till; the result comes once the
  // cancel flow ended, whatever its outcome.
  QCoro::Task<PosCancelStart> startPosCancel(QString saleRefId);

 private:
  SalesHubCancelDeps deps_;
};

}  // namespace oklavo
