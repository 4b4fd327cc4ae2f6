#pragma once
// What a persistent hub needs of a linked till's device-message channel
// while its master link runs over the relay (bridge mode): the hub's traffic
// then goes over that channel instead of its own connection. The linked-till
// side provides it; without one, bridge mode has no channel and a bridged
// hub stays disconnected.

#include <QCoroTask>
#include <QString>
#include <QStringList>
#include <functional>

#include "core/utils/json_fwd.h"

namespace oklavo::hub {

class SlaveHubChannel {
 public:
  virtual ~SlaveHubChannel() = default;
  // True when the channel is connected (waits for it as the channel does).
  virtual QCoro::Task<bool> connect() = 0;
  virtual bool isConnected() const = 0;
  // Fails when the channel is not connected.
  virtual QCoro::Task<void> send(Json envelope) = 0;
  virtual QCoro::Task<void> confirmReceipt(QString messageId) = 0;
  // Hands every device message of these types to `handler` as a one-item
  // argument list; a later registration under the same name replaces it.
  virtual void registerHandler(const QString& name, const QStringList& types, std::function<void(const Json&)> handler) = 0;
  // Calls `onChange` with every connection change.
  virtual void watchConnection(std::function<void(bool connected)> onChange) = 0;
};

}  // namespace oklavo::hub
