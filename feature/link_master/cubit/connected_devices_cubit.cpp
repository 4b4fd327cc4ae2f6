/*
 * Builds the holder with an initial state that is still loading, and on close lets go of what it
 * listens to and waits for.
 */
#include "feature/link_master/cubit/connected_devices_cubit.h"

#include "core/till_link/master/master_pairing_service.h"
#include "feature/link_master/service/master_device_controller.h"

namespace oklavo {

ConnectedDevicesCubit::ConnectedDevicesCubit(std::shared_ptr<MasterDeviceController> controller,
                                             std::shared_ptr<MasterPairingService> pairing, QObject* parent)
    : BaseCubit(ConnectedDevicesState{}, parent), controller_(std::move(controller)), pairing_(std::move(pairing)) {}

ConnectedDevicesCubit::~ConnectedDevicesCubit() = default;

void ConnectedDevicesCubit::onClose() {
  // A subscription that was never made is null and is skipped; emptying the pointers and maps
  // afterwards leaves a second call nothing to cancel.
  if (devicesSubscription_) devicesSubscription_->cancel();
  if (serverSubscription_) serverSubscription_->cancel();
  devicesSubscription_.reset();
  serverSubscription_.reset();
  for (auto& [id, timer] : connectingTimers_) timer.cancel();
  for (auto& [id, timer] : answerTimers_) timer.cancel();
  connectingTimers_.clear();
  answerTimers_.clear();
}

}  // namespace oklavo
