#pragma once
// The state holder of the master till's list of its linked tills: the tills,
// whether the list is still loading, the tills being connected, those whose
// answer is awaited, and the names of tills being paired. It is made anew
// for each screen that shows the list, from the registry's device controller
// and pairing service; closing it ends its subscriptions and timers.

#include <QString>
#include <map>
#include <memory>
#include <set>
#include <vector>

#include "core/utils/base_cubit.h"
#include "core/utils/clock.h"
#include "core/utils/event_channel.h"

namespace oklavo {

class MasterDeviceController;
class MasterPairingService;

struct MasterDeviceView {
  QString deviceId;
  QString name;
  bool connected = false;
  bool operator==(const MasterDeviceView&) const = default;
};

struct ConnectedDevicesState {
  std::vector<MasterDeviceView> devices;
  bool loading = true;
  std::set<QString> connecting;
  std::set<QString> unanswered;
  std::map<QString, QString> pairing;
  bool operator==(const ConnectedDevicesState&) const = default;
};

class ConnectedDevicesCubit : public BaseCubit<ConnectedDevicesState> {
 public:
  static constexpr qint64 kConnectingTimeoutMs = 120'000;
  static constexpr qint64 kAnswerTimeoutMs = 20'000;

  ConnectedDevicesCubit(std::shared_ptr<MasterDeviceController> controller, std::shared_ptr<MasterPairingService> pairing,
                        QObject* parent = nullptr);
  ~ConnectedDevicesCubit() override;

  QString cubitName() const override { return QStringLiteral("ConnectedDevicesCubit"); }
  const std::shared_ptr<MasterDeviceController>& controller() const { return controller_; }
  const std::shared_ptr<MasterPairingService>& pairing() const { return pairing_; }

 protected:
  void onClose() override;

 private:
  std::shared_ptr<MasterDeviceController> controller_;
  std::shared_ptr<MasterPairingService> pairing_;
  std::map<QString, TimerHandle> connectingTimers_;
  std::map<QString, TimerHandle> answerTimers_;
  std::unique_ptr<EventSubscription> devicesSubscription_;
  std::unique_ptr<EventSubscription> serverSubscription_;
};

}  // namespace oklavo
