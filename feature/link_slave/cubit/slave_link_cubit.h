#pragma once
// The link panel's mirror of the master link: its status, the saved masters
// (most recently seen first) and which one is active. A new one per panel.

#include <QString>
#include <memory>
#include <optional>
#include <vector>

#include "core/till_link/relay_hub_client.h"
#include "core/till_link/slave/slave_link_control.h"
#include "core/utils/base_cubit.h"

namespace oklavo {

struct SlaveLinkState {
  SlaveLinkStatus status = SlaveLinkStatus::unpaired;
  std::vector<SlavePairingRecord> saved;
  std::optional<QString> activeMasterId;
  bool operator==(const SlaveLinkState&) const = default;
};

class SlaveLinkCubit final : public BaseCubit<SlaveLinkState> {
  Q_OBJECT

 public:
  explicit SlaveLinkCubit(std::shared_ptr<SlaveLinkControl> link);
  ~SlaveLinkCubit() override;

  // Follows the link's statuses from now on and reads the saved masters.
  void initialize();
  QCoro::Task<void> forgetSaved(QString masterId);
  QCoro::Task<void> connect();
  QCoro::Task<void> disconnect();
  QCoro::Task<void> switchTo(QString masterId);

 protected:
  void onClose() override;

 private:
  QCoro::Task<void> refresh(SlaveLinkStatus status);

  std::shared_ptr<SlaveLinkControl> link_;
  std::unique_ptr<EventSubscription> statuses_;
  std::vector<QCoro::Task<void>> running_;
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace oklavo
