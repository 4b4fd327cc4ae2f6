#pragma once
// Finding masters on the shop's LAN by DNS-SD ("_oklavo._tcp").
//
// `NsdMasterDiscovery` runs one browse per scan on the platform's browser
// (`DnsSdBrowser`, injected; the Avahi one by default) and turns the
// services it lists into `DiscoveredMaster` entries. A service counts only
// with a "master_id" in its TXT record, a port (its own, or a TXT "port"),
// and a non-loopback IPv4 address (or, failing that, a host name that is a
// non-loopback IP literal). Every step is bounded: 3 s to start a browse,
// 4 s of polling every 150 ms (ending at the first poll more than 0.5 s
// after the first one that saw a master), 3 s to stop it.

#include <QByteArray>
#include <QCoroTask>
#include <QHostAddress>
#include <QList>
#include <QString>
#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <vector>

#include "core/till_link/lan_web_socket_transport.h"
#include "core/utils/clock.h"

namespace oklavo {

inline constexpr const char* kMasterServiceType = "_oklavo._tcp";

// One service as the platform's browser lists it.
struct DnsSdService {
  QString hostName;
  std::optional<int> port;
  QList<QHostAddress> addresses;
  // None when the service carries no TXT record.
  std::optional<std::map<QByteArray, QByteArray>> txt;
};

struct DiscoveredMaster {
  QString masterId;
  QString host;
  int port = 0;

  MasterAddress address() const { return {host, port}; }
  bool operator==(const DiscoveredMaster&) const = default;
  // None for a service that does not describe a usable master.
  static std::optional<DiscoveredMaster> fromService(const DnsSdService& service);
};

// A browse in progress on the platform's browser.
class DnsSdBrowse {
 public:
  virtual ~DnsSdBrowse() = default;
  // What it lists now, in its order.
  virtual std::vector<DnsSdService> services() const = 0;
  virtual QCoro::Task<void> stop() = 0;
};

class DnsSdBrowser {
 public:
  virtual ~DnsSdBrowser() = default;
  // Starts browsing for the service type; throws when it cannot.
  virtual QCoro::Task<std::shared_ptr<DnsSdBrowse>> start(QString serviceType) = 0;
};

class MasterDiscovery {
 public:
  virtual ~MasterDiscovery() = default;
  // The masters on the LAN (only that master's entries when a master id is
  // given); never throws.
  virtual QCoro::Task<std::vector<DiscoveredMaster>> scan(std::optional<QString> masterId) = 0;
};

class NsdMasterDiscovery final : public MasterDiscovery {
 public:
  struct Settings {
    std::chrono::milliseconds browseWindow{4000};
    std::chrono::milliseconds pollInterval{150};
    std::chrono::milliseconds settleTime{500};
    std::chrono::milliseconds startStopLimit{3000};
  };

  NsdMasterDiscovery(std::shared_ptr<DnsSdBrowser> browser, Settings settings, Clock* clock = nullptr,
                     TimerSource* timers = nullptr);
  explicit NsdMasterDiscovery(std::shared_ptr<DnsSdBrowser> browser) : NsdMasterDiscovery(std::move(browser), Settings{}) {}

  QCoro::Task<std::vector<DiscoveredMaster>> scan(std::optional<QString> masterId) override;

 private:
  static std::vector<DiscoveredMaster> collect(const DnsSdBrowse& browse, const std::optional<QString>& masterId);
  QCoro::Task<void> stopBounded(std::shared_ptr<DnsSdBrowse> browse);

  std::shared_ptr<DnsSdBrowser> browser_;
  Settings settings_;
  Clock* clock_;
  TimerSource* timers_;
};

}  // namespace oklavo
