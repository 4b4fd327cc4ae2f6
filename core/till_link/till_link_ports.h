#pragma once
// What the sales hub needs of the till link between a master till and its
// linked ("slave") tills. The till link registers its parts in the service
// registry; where none is registered the sales hub works as a plain hub:
//
//   MasterRelayCoordinator      (master) the relay hub link to paired tills
//   MasterSalesRequestExecutor  (master) runs a linked till's sales request
//   SlaveSalesRelay             (linked till) hands a sales request to the
//                               master over the local link
//
// `SalesRequestPolicy` is the one rule book of those requests: which change
// something, and the event a linked till sees when one failed.

#include <QCoroTask>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <nlohmann/json.hpp>
#include <stdexcept>

#include "core/utils/event_channel.h"
#include "core/utils/json_fwd.h"

namespace oklavo {

// The body of the till link's sales requests and sales events.
struct SalesRelayMessage {
  QString type;
  Json payload;
};

// A message could not go over the relay: the link is down, or the pairing
// is not joined.
class RelaySendException : public std::runtime_error {
 public:
  enum class Reason { notConnected, notJoined };
  explicit RelaySendException(Reason reason)
      : std::runtime_error(reason == Reason::notConnected ? "RelaySendException: notConnected"
                                                          : "RelaySendException: notJoined"),
        reason_(reason) {}
  Reason reason() const { return reason_; }

 private:
  Reason reason_;
};

class MasterRelayCoordinator {
 public:
  virtual ~MasterRelayCoordinator() = default;
  // Every device message (envelope map) of a paired till, until the
  // subscription ends.
  virtual std::unique_ptr<EventSubscription> deviceMessages(std::function<void(const Json& envelope)> onMessage) = 0;
  // The id of every relay pairing that closed, until the subscription ends.
  virtual std::unique_ptr<EventSubscription> pairingClosed(std::function<void(const QString& pairingId)> onClosed) = 0;
  // Acknowledges a device message to the relay hub when connected.
  virtual QCoro::Task<void> confirmReceipt(QString messageId) = 0;
  // The relay link is up and a linked till's session runs over it.
  virtual bool bridgeActive() const = 0;
  virtual QStringList joinedPairingIds() const = 0;
  // Fails with `RelaySendException` when the link is down or the pairing is
  // not joined.
  virtual QCoro::Task<void> sendMasterDeviceMessageToPairing(QString pairingId, Json envelope) = 0;
};

class MasterSalesRequestExecutor {
 public:
  // Takes one result event; the next is given only after it completed. The
  // executor calls it outside its own `RelayRequestScope`, so the answer may
  // go over the relay.
  using ResultSink = std::function<QCoro::Task<void>(SalesRelayMessage result)>;
  virtual ~MasterSalesRequestExecutor() = default;
  // Runs the request on this till and hands each result event to `onResult`
  // in order; fails when the request could not be run.
  virtual QCoro::Task<void> handle(SalesRelayMessage request, ResultSink onResult) = 0;
};

class SlaveSalesRelay {
 public:
  virtual ~SlaveSalesRelay() = default;
  // Completes once the master has the request; its answers come back as
  // sales events (`SalesPersistentHubEvents::dispatchRelayedMessage`).
  virtual QCoro::Task<void> send(SalesRelayMessage message) = 0;
  // The local link to the master is up: a request sent now can reach it.
  virtual bool isConnected() const = 0;
};

struct SalesRequestPolicy {
  // "CancelSale", "SelectSuspendedSale" and "CancelSuspendedSale".
  static bool isSideEffecting(const QString& type);
  // What a linked till sees when its request failed or got no answer.
  static SalesRelayMessage failureEvent(const SalesRelayMessage& request);
};

}  // namespace oklavo
