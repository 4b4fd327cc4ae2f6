/*
 * Takes one scanned code at a time through inspection, approval and the wait for the other till.
 * onCode() moves the phase from scanning to waiting and runs process(), which subscribes to the
 * service's progress, approves the payload and starts the expiry timer. From there either
 * onProgress() or the timer ends the wait, and an exception on the way ends in the failed phase. A
 * new code is taken only after restart() has brought the scanning phase back.
 */
#include "feature/link_master/cubit/pairing_scan_cubit.h"

#include <QPointer>

#include "core/utils/log_text.h"
#include "core/utils/project_logger.h"

namespace oklavo {

QString pairingScanPhaseName(PairingScanPhase phase) {
  switch (phase) {
    case PairingScanPhase::scanning:
      return QStringLiteral("scanning");
    case PairingScanPhase::waiting:
      return QStringLiteral("waiting");
    case PairingScanPhase::completed:
      return QStringLiteral("completed");
    case PairingScanPhase::expired:
      return QStringLiteral("expired");
    case PairingScanPhase::invalid:
      return QStringLiteral("invalid");
    case PairingScanPhase::failed:
      return QStringLiteral("failed");
  }
  return QStringLiteral("scanning");
}

PairingScanCubit::PairingScanCubit(std::shared_ptr<QrMasterPairingService> pairing, TimerSource* timers, QObject* parent)
    : BaseCubit<PairingScanState>(PairingScanState{}, parent), pairing_(std::move(pairing)), timers_(timersOr(timers)) {}

PairingScanCubit::~PairingScanCubit() = default;

void PairingScanCubit::onClose() {
  cancelExpiry();
  progress_.reset();
}

void PairingScanCubit::cancelExpiry() { expiry_.cancel(); }

void PairingScanCubit::restart() { emit(PairingScanState{}); }

QCoro::Task<void> PairingScanCubit::onCode(QString code) {
  if (isClosed() || state().phase != PairingScanPhase::scanning) co_return;
  // Set before the first suspension, so that a second code arriving during the inspection finds
  // the phase changed and is dropped.
  emit(PairingScanState{PairingScanPhase::waiting, state().payload});
  QPointer<PairingScanCubit> self(this);
  bool failed = false;
  try {
    co_await process(std::move(code));
  } catch (...) {
    failed = true;
  }
  if (!failed || !self) co_return;
  ProjectLogger::error(lcTillLink(), QStringLiteral("PairingScan: eşleştirme hatası"));
  cancelExpiry();
  // The state has a payload only once a code was found valid; after an earlier failure, or without
  // a service, there is nothing to discard.
  if (state().payload && pairing_) pairing_->discard(QString::fromStdString(state().payload->deviceId));
  if (!isClosed()) emit(PairingScanState{PairingScanPhase::failed, std::nullopt});
}

QCoro::Task<void> PairingScanCubit::process(QString code) {
  QPointer<PairingScanCubit> self(this);
  if (!pairing_) throw std::runtime_error("no master pairing service on this till");
  const PairingInspection inspection = co_await pairing_->inspect(std::move(code));
  if (!self || isClosed()) co_return;
  const auto* inspected = std::get_if<PairingInspected>(&inspection);
  ProjectLogger::info(lcTillLink(), QStringLiteral("PairingScan: inspect sonucu ") +
                                        (inspected ? QStringLiteral("PairingInspected") : QStringLiteral("PairingInvalidQr")));
  if (!inspected) {
    emit(PairingScanState{PairingScanPhase::invalid, std::nullopt});
    co_return;
  }
  const PairingQrPayload payload = inspected->payload;
  const QString deviceId = QString::fromStdString(payload.deviceId);
  progress_.reset();
  // Listening starts before approve() so that progress raised by that very call is not missed;
  // events of other devices are filtered out by id.
  progress_ = pairing_->progress().listen([self, deviceId](const PairingProgress& event) {
    if (self && pairingProgressDeviceId(event) == deviceId) self->onProgress(event);
  });
  emit(PairingScanState{PairingScanPhase::waiting, payload});
  pairing_->approve(payload);
  ProjectLogger::info(lcTillLink(), QStringLiteral("PairingScan: onaylandı device=%1 name=%2, slave bekleniyor")
                                        .arg(networkLogText(deviceId, 64),
                                             networkLogText(QString::fromStdString(payload.name), 64)));
  // Progress that arrives inside approve() comes before this timer exists and cannot cancel it;
  // the phase check then keeps the late timer from overwriting a finished pairing.
  expiry_ = timers_.singleShot(kExpiryMs, [self, deviceId] {
    if (!self || self->isClosed() || self->state().phase != PairingScanPhase::waiting) return;
    self->pairing_->discard(deviceId);
    self->emit(PairingScanState{PairingScanPhase::expired, self->state().payload});
  });
}

void PairingScanCubit::onProgress(const PairingProgress& event) {
  // An approval event does not end the wait: let through, it would cancel the expiry timer and be
  // shown as expired, as anything but completed is.
  if (isClosed() || std::holds_alternative<PairingProgressApproved>(event)) return;
  cancelExpiry();
  const bool completed = std::holds_alternative<PairingProgressCompleted>(event);
  ProjectLogger::info(lcTillLink(), QStringLiteral("PairingScan: ilerleme ") +
                                        (completed ? QStringLiteral("PairingProgressCompleted")
                                                   : QStringLiteral("PairingProgressExpired")));
  emit(PairingScanState{completed ? PairingScanPhase::completed : PairingScanPhase::expired, state().payload});
}

}  // namespace oklavo
