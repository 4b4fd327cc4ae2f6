#pragma once
// The platform's DNS-SD browser on Linux: Avahi's client library on the Qt
// event loop (`AvahiQtPoll`). Each browse resolves every service it sees
// and lists one entry per resolved service (its host name, port, address
// and TXT record) until the service goes away or the browse stops. Where no
// Avahi daemon runs, `start` fails (logged once) and the discovery finds
// nothing.

#include "core/till_link/slave/master_discovery.h"

namespace oklavo {

class AvahiQtPoll;

class AvahiDnsSdBrowser final : public DnsSdBrowser {
 public:
  AvahiDnsSdBrowser();
  ~AvahiDnsSdBrowser() override;
  QCoro::Task<std::shared_ptr<DnsSdBrowse>> start(QString serviceType) override;

 private:
  std::shared_ptr<AvahiQtPoll> poll_;
};

}  // namespace oklavo
