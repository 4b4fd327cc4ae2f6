#pragma once
// Turning (last known address, master id) into a confirmed address: the
// saved address is asked who it is first (plain HTTP GET /identity); only
// when it does not answer with the expected master id are the masters on
// the LAN browsed and each candidate of that id asked the same. The first
// address whose answer carries the expected id wins; none confirmed gives
// none (the link then tries the relay). Nothing here throws.

#include <QCoroTask>
#include <QString>
#include <chrono>
#include <memory>
#include <optional>
#include <vector>

#include "core/till_link/lan_web_socket_transport.h"
#include "core/till_link/slave/master_discovery.h"

namespace oklavo {

namespace http {
class Transport;
}

enum class MasterResolutionSource { lastKnown, discovery };
QString masterResolutionSourceName(MasterResolutionSource source);

struct MasterResolution {
  MasterAddress address;
  MasterResolutionSource source = MasterResolutionSource::lastKnown;
};

// Plain-HTTP GETs on a LAN master (the /identity and /wake probes) over one
// transport of its own: status and body, or none on any error or when a
// stage took longer than its limit. The body is bounded to 64 KiB and every
// request asks the master to close the connection afterwards.
struct LanProbeAnswer {
  int status = 0;
  QByteArray body;
};
class LanProbeClient {
 public:
  explicit LanProbeClient(TimerSource* timers = nullptr);
  ~LanProbeClient();
  QCoro::Task<std::optional<LanProbeAnswer>> get(MasterAddress address, QString path,
                                                 std::vector<std::pair<QString, QString>> query,
                                                 std::chrono::milliseconds stageLimit);

 private:
  std::unique_ptr<http::Transport> transport_;
};

class MasterIdentityProbe {
 public:
  virtual ~MasterIdentityProbe() = default;
  // Whether the address answers /identity with that master id.
  virtual QCoro::Task<bool> confirms(MasterAddress address, QString masterId) = 0;
};

// GET http://<host>:<port>/identity, each stage bounded by `stageLimit`;
// true only for status 200 with a JSON object whose "master_id" equals the
// expected one. Errors and time-outs answer false.
class HttpMasterIdentityProbe final : public MasterIdentityProbe {
 public:
  static constexpr std::chrono::milliseconds kStageLimit{2000};
  explicit HttpMasterIdentityProbe(TimerSource* timers = nullptr)
      : client_(std::make_shared<LanProbeClient>(timers)) {}
  QCoro::Task<bool> confirms(MasterAddress address, QString masterId) override;

 private:
  std::shared_ptr<LanProbeClient> client_;
};

class MasterLocator {
 public:
  virtual ~MasterLocator() = default;
  // The masters on the LAN; only those of `masterId` when one is given.
  virtual QCoro::Task<std::vector<DiscoveredMaster>> discover(std::optional<QString> masterId = std::nullopt) = 0;
};

class MdnsMasterLocator final : public MasterLocator {
 public:
  explicit MdnsMasterLocator(std::shared_ptr<MasterDiscovery> discovery) : discovery_(std::move(discovery)) {}
  QCoro::Task<std::vector<DiscoveredMaster>> discover(std::optional<QString> masterId = std::nullopt) override;

 private:
  std::shared_ptr<MasterDiscovery> discovery_;
};

class MasterResolver {
 public:
  MasterResolver(std::shared_ptr<MasterIdentityProbe> probe, std::shared_ptr<MasterLocator> locator)
      : probe_(std::move(probe)), locator_(std::move(locator)) {}
  virtual ~MasterResolver() = default;
  virtual QCoro::Task<std::optional<MasterResolution>> resolve(MasterAddress address, QString masterId);

 private:
  std::shared_ptr<MasterIdentityProbe> probe_;
  std::shared_ptr<MasterLocator> locator_;
};

}  // namespace oklavo
