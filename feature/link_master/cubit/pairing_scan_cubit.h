#pragma once
// The pairing scan screen's state: a code read (by the camera, a hardware
// reader or pasted) goes to the master's pairing service; a valid one is
// approved and then followed until the linked till has paired, its approval
// expired, or 25 s passed without news (then the approval is dropped).
// Codes that arrive while one is handled are dropped.

#include <QCoroTask>
#include <QString>
#include <memory>
#include <optional>

#include "core/till_link/master/master_pairing_service.h"
#include "core/utils/base_cubit.h"
#include "core/utils/clock.h"

namespace oklavo {

enum class PairingScanPhase { scanning, waiting, completed, expired, invalid, failed };
QString pairingScanPhaseName(PairingScanPhase phase);

struct PairingScanState {
  PairingScanPhase phase = PairingScanPhase::scanning;
  std::optional<PairingQrPayload> payload;
  bool operator==(const PairingScanState&) const = default;
};

class PairingScanCubit : public BaseCubit<PairingScanState> {

 public:
  static constexpr qint64 kExpiryMs = 25'000;

  explicit PairingScanCubit(std::shared_ptr<QrMasterPairingService> pairing, TimerSource* timers = nullptr,
                            QObject* parent = nullptr);
  ~PairingScanCubit() override;

  QCoro::Task<void> onCode(QString code);
  void restart();

 protected:
  void onClose() override;

 private:
  QCoro::Task<void> process(QString code);
  void onProgress(const PairingProgress& event);
  void cancelExpiry();

  std::shared_ptr<QrMasterPairingService> pairing_;
  TimerSource& timers_;
  std::unique_ptr<EventSubscription> progress_;
  TimerHandle expiry_;
};

}  // namespace oklavo
