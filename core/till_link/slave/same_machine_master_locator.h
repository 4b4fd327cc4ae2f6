#pragma once
// A developer's master on the same machine (scripts/run's two tills): its
// listener is on loopback, which DNS-SD discovery never offers (a loopback
// host announced on the LAN is never used). The address named by the
// developer option comes first, with the master id its /identity answers;
// the LAN's masters follow, as discovery finds them.

#include <QString>
#include <memory>
#include <optional>

#include "core/till_link/slave/master_resolver.h"

namespace oklavo {

// "host:port" with an IP address literal and a port of 1 to 65535; none for
// anything else (a name, a missing or bad port, an empty text).
std::optional<MasterAddress> parseSameMachineMasterAddress(const QString& text);

class SameMachineMasterLocator final : public MasterLocator {
 public:
  SameMachineMasterLocator(MasterAddress address, std::shared_ptr<MasterLocator> lan,
                           std::shared_ptr<LanProbeClient> probe = nullptr);
  QCoro::Task<std::vector<DiscoveredMaster>> discover(std::optional<QString> masterId = std::nullopt) override;

  // `lan` itself unless `optionText` names an address.
  static std::shared_ptr<MasterLocator> wrap(std::shared_ptr<MasterLocator> lan, const QString& optionText);

 private:
  MasterAddress address_;
  std::shared_ptr<MasterLocator> lan_;
  std::shared_ptr<LanProbeClient> probe_;
};

}  // namespace oklavo
