#pragma once
// Reports the device to the back-end once per user token: after the splash
// found a signed-in session and after every PIN sign-in. Fire-and-forget:
// nothing waits for it and its outcome is only logged. A linked till (slave
// mode) sends nothing.
//
// The user token of the last registration started is remembered in memory
// only, before anything is sent, so concurrent callers for one token send a
// single request. A failed attempt (transport failure or a reply whose status
// code is 400 or more) forgets it, so the next call for that token tries
// again. A registry reset builds a new registrar, which remembers nothing.

#include <QCoroTask>
#include <QHostAddress>
#include <QList>
#include <QString>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "feature/device_registration/model/register_device_info_request.h"

namespace oklavo {

class DeviceInfoService;
class DeviceRegistrationService;
class SessionModeResolver;
class TokenCache;

// One network interface as the local-address choice sees it.
struct NetworkInterfaceAddresses {
  QString name;
  QList<QHostAddress> addresses;
};

// The first IPv4 address (loopback and link-local left out) of the first
// interface that is not a mobile-data, tunnel or VPN interface (by name:
// "rmnet", "v4-rmnet", "ccmni", "pdp_ip", "clat", "wwan", "tun", "utun",
// "ppp", "ipsec", "tap", "wg", any letter case), as dotted text.
std::optional<QString> selectLocalIpv4(const std::vector<NetworkInterfaceAddresses>& interfaces);

class DeviceInfoRegistrar : public std::enable_shared_from_this<DeviceInfoRegistrar> {
 public:
  // The platform probes, replaceable for tests.
  struct Probes {
    // Whether the device is online; none when it cannot be told.
    std::function<QCoro::Task<std::optional<bool>>()> isOnline;
    // The local IPv4 address as text; none when there is none.
    std::function<QCoro::Task<std::optional<QString>>()> localIp;
  };

  // Unset probes use the platform's: the network-information service for
  // `isOnline`, the interface list through `selectLocalIpv4` for `localIp`.
  DeviceInfoRegistrar(std::shared_ptr<DeviceRegistrationService> service,
                      std::shared_ptr<DeviceInfoService> deviceInfo, std::shared_ptr<TokenCache> tokenCache,
                      std::shared_ptr<SessionModeResolver> sessionMode, Probes probes = {});

  // Never throws.
  QCoro::Task<void> registerOncePerLogin();

  // The body: the login serial, then the PAVO terminal's answer where there
  // is one, else the build fingerprint, the online check and the local address.
  QCoro::Task<RegisterDeviceInfoRequest> buildRequest();

  // The platform probes.
  static QCoro::Task<std::optional<bool>> platformIsOnline();
  static QCoro::Task<std::optional<QString>> platformLocalIp();

 private:
  std::shared_ptr<DeviceRegistrationService> service_;
  std::shared_ptr<DeviceInfoService> deviceInfo_;
  std::shared_ptr<TokenCache> tokenCache_;
  std::shared_ptr<SessionModeResolver> sessionMode_;
  Probes probes_;
  std::optional<QString> rememberedToken_;
};

}  // namespace oklavo
