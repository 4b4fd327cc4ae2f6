#pragma once
// Pushes the master's sales events to every linked till whose session runs:
// the sales hub's "PaymentInProgress" when it runs on a master, and every
// sale confirmation made on this till or for a linked till's request (not
// one that came from the back-end's hub, which the linked tills hear
// themselves). Detached (no server) it sends nothing; send failures are
// swallowed.
//
// The master runtime attaches it with its session server's broadcast when it
// starts the server and detaches it when it shuts the server down.

#include <QCoroTask>
#include <functional>

#include "core/till_link/till_link_ports.h"
#include "core/utils/json_fwd.h"

namespace oklavo {

class MasterSalesEventPublisher {
 public:
  // Sends one {type, payload} map as a SALES_EVENT to every connected till.
  using Broadcast = std::function<QCoro::Task<void>(Json event)>;

  MasterSalesEventPublisher() = default;
  ~MasterSalesEventPublisher();
  MasterSalesEventPublisher(const MasterSalesEventPublisher&) = delete;
  MasterSalesEventPublisher& operator=(const MasterSalesEventPublisher&) = delete;

  // Holds the server's broadcast and listens to the sale confirmations.
  void attach(Broadcast broadcast);
  // Forgets the server and stops listening.
  void detach();
  bool attached() const { return bool(broadcast_); }

  QCoro::Task<void> broadcast(SalesRelayMessage event);

 private:
  Broadcast broadcast_;
  int listener_ = 0;
};

}  // namespace oklavo
