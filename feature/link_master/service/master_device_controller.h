#pragma once
// What the master till's screens for its linked tills are built on: the
// paired-device registry, the master runtime, the master settings and the
// relay registrar (`MasterDeviceController`), and the process-wide bridge
// flag of the master's services (`MasterServiceBridge`). Neither offers an
// operation yet; the registry builds them with their parts.

#include <memory>

#include "core/till_link/signed_message_codec.h"

namespace oklavo {

class LocalNetworkMasterRuntime;
class MasterSettingsRepository;
class PairedDeviceRegistry;
namespace relay {
class MasterRelayRegistrar;
}  // namespace relay

class MasterDeviceController {
 public:
  struct Parts {
    std::shared_ptr<PairedDeviceRegistry> registry;
    std::shared_ptr<LocalNetworkMasterRuntime> runtime;
    std::shared_ptr<MasterSettingsRepository> settings;
    // None on a till without relay jobs.
    std::shared_ptr<relay::MasterRelayRegistrar> registrar;
  };

  explicit MasterDeviceController(Parts parts) : parts_(std::move(parts)) {}

  const Parts& parts() const { return parts_; }
  const SignedMessageCodec& codec() const { return codec_; }

 private:
  Parts parts_;
  const SignedMessageCodec codec_{};
};

class MasterServiceBridge {
 public:
  bool isAttached() const { return attached_; }

 private:
  bool attached_ = false;
};

}  // namespace oklavo
