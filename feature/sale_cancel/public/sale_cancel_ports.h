#pragma once
// What the sale cancel uses of the payment flow: the sales hub's cancel
// messages, the back-end's sale calls and the partner payment app's
// cancellation link. Each failure is thrown as an exception whose text says
// what went wrong (the hub's error text, the HTTP failure with its status).

#include <QCoroTask>
#include <QString>
#include <functional>
#include <optional>

#include "core/utils/json_fwd.h"

namespace oklavo {

// The sales hub's cancel messages ("CancelSale", "CommitCancelSale") and its
// reconnect queue.
class SaleCancelHub {
 public:
  using ReconnectTask = std::function<QCoro::Task<void>()>;
  virtual ~SaleCancelHub() = default;

  virtual bool isConnected() const = 0;
  // "CancelSale" for the sale reference; raises when the hub is down.
  virtual QCoro::Task<void> cancelSale(QString saleRef, std::optional<double> amount,
                                       std::optional<QString> correlationId) = 0;
  // "CommitCancelSale" over the master relay or the sales hub.
  virtual QCoro::Task<void> commitCancelSale(QString saleId, std::optional<QString> correlationId, bool isSuccess,
                                             std::optional<QString> originalId) = 0;
  // True when the commit went to a paired till through the master relay.
  virtual QCoro::Task<bool> commitCancelSaleViaRelay(QString saleId, std::optional<QString> correlationId,
                                                     bool isSuccess, std::optional<QString> originalId) = 0;
  // Registers the hub's handlers again (after a lost sales point).
  virtual QCoro::Task<void> initialize() = 0;
  // Runs `task` the next time the hub is connected.
  virtual void scheduleOnReconnect(ReconnectTask task) = 0;
};

// The back-end's sale calls of a cancel.
class SaleCancelBackend {
 public:
  virtual ~SaleCancelBackend() = default;
  // POST "/App/Sale/CommitCancelSale"; raises after its last try fails.
  virtual QCoro::Task<void> commitCancelSale(QString saleId) = 0;
  // The sale's detail object, none when it cannot be read; never raises.
  virtual QCoro::Task<std::optional<Json>> fetchSaleDetail(QString saleId) = 0;
};

// Opens the partner payment app's cancellation link.
class PartnerCancellationLauncher {
 public:
  virtual ~PartnerCancellationLauncher() = default;
  // Completes when the link is open; raises "İade bağlantısı açılamadı: ..."
  // when it could not be opened.
  virtual QCoro::Task<void> launchCancellation(QString saleId, std::optional<QString> originalId) = 0;
  // The host name of the cancellation link, to recognise its failures.
  virtual QString linkHost() const = 0;
};

}  // namespace oklavo
