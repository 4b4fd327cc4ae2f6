/*
 * Keeps a short-lived approval for each scanned till and turns the till's verified PAIR into
 * registered credentials. `approve` stores the entry with its derived keys and starts a detached
 * coroutine that enrols the till and then sends wakes; `complete` starts a grant or joins the one
 * stored in the entry. Coroutines and timers can outlive the entry they began with, so they look
 * it up again after a suspension and compare its generation. The service must be owned by a
 * `shared_ptr`, because its coroutines hold it alive through `shared_from_this`.
 */
#include "core/till_link/master/master_pairing_service.h"

#include <nlohmann/json.hpp>
#include <typeinfo>

#include "core/till_link/master/master_settings_repository.h"
#include "core/till_link/master/paired_device_registry.h"
#include "core/till_link/master_relay_registrar.h"
#include "core/till_link/signed_message_codec.h"
#include "core/utils/log_text.h"
#include "core/utils/project_logger.h"
#include "core/utils/unawaited.h"

namespace oklavo {

namespace {

QString pairingLogId(const std::string& deviceId) { return networkLogText(QString::fromStdString(deviceId).left(8), 8); }

// Rethrowing is the way to reach the dynamic type; the error's text stays out of the log.
QString errorTypeOf(std::exception_ptr failure) {
  try {
    std::rethrow_exception(failure);
  } catch (const std::exception& error) {
    return QString::fromLatin1(typeid(error).name());
  } catch (...) {
  }
  return QStringLiteral("unknown");
}

}  // namespace

QString pairingProgressDeviceId(const PairingProgress& event) {
  // Works because each alternative has a `deviceId`; a new event type needs one too, or this does
  // not compile.
  return std::visit([](const auto& e) { return e.deviceId; }, event);
}

QrMasterPairingService::QrMasterPairingService(Deps deps)
    : deps_(std::move(deps)), clock_(clockOr(deps_.clock)), timers_(timersOr(deps_.timers)) {}

QrMasterPairingService::~QrMasterPairingService() = default;

QCoro::Task<PairingInspection> QrMasterPairingService::inspect(QString scanned) {
  const std::optional<PairingQrPayload> payload = PairingQrPayload::tryParse(scanned.toStdString());
  if (!payload) {
    ProjectLogger::info(lcTillLink(), QStringLiteral("MasterPairing: QR çözümlenemedi len=%1").arg(scanned.size()));
    co_return PairingInvalidQr{};
  }
  // A reserved id is reported like an unreadable code, so it never reaches `approve` through this
  // check.
  if (PairedDeviceRegistry::isReservedDeviceId(QString::fromStdString(payload->deviceId))) co_return PairingInvalidQr{};
  co_return PairingInspected{*payload};
}

QDateTime QrMasterPairingService::approve(PairingQrPayload payload) {
  const QString deviceId = QString::fromStdString(payload.deviceId);
  // Cancels the old approval's timer along with its entry, so scanning the same till again starts
  // a full new 120 s.
  discard(deviceId);
  Pending entry;
  // Tells this approval from a later one of the same till; the expiry timer, the wake loop and a
  // running grant act on the entry only if the number still matches.
  entry.generation = nextGeneration_++;
  entry.payload = payload;
  // The steady clock is used so that setting the system time neither stretches nor cuts the
  // approval.
  entry.expiresAtMs = clock_.steadyMs() + kPendingLifetimeMs;
  entry.pairingKey = MessageSigner::derivePairingKey(payload.deviceId, payload.secret);
  entry.encryptionKey = MessageSigner::derivePairingEncryptionKey(payload.deviceId, payload.secret);
  // A weak pointer, so that a waiting timer does not keep the service alive.
  const std::weak_ptr<QrMasterPairingService> weak = weak_from_this();
  const quint64 generation = entry.generation;
  entry.expiry = std::make_shared<TimerHandle>(timers_.singleShot(kPendingLifetimeMs, [weak, deviceId, generation] {
    const auto self = weak.lock();
    if (!self) return;
    const auto it = self->pending_.find(deviceId);
    if (it == self->pending_.end() || it->second.generation != generation) return;
    const bool granted = bool(it->second.grant);
    self->pending_.erase(it);
    // A till whose grant is running or done is dropped silently, since "expired" would contradict
    // its pairing.
    if (!granted) self->progress_.emit(PairingProgressExpired{deviceId});
  }));
  pending_[deviceId] = std::move(entry);
  ProjectLogger::info(lcTillLink(), QStringLiteral("RelayDiag: approve device=") + pairingLogId(payload.deviceId));
  progress_.emit(PairingProgressApproved{deviceId, QString::fromStdString(payload.name)});
  // Must come after the entry is stored: the wake loop ends as soon as it finds no live entry of
  // its generation.
  unawaited(enrolAndWake(payload, generation));
  return clock_.now().addMSecs(kPendingLifetimeMs);
}

// Const but able to erase, hence the mutable map. With an approval at steady time 10 000 the entry
// counts as gone from 130 000 on. The pointer is good only until the entry is erased, so do not
// use it after a `co_await`.
QrMasterPairingService::Pending* QrMasterPairingService::live(const QString& deviceId) const {
  const auto it = pending_.find(deviceId);
  if (it == pending_.end()) return nullptr;
  if (clock_.steadyMs() >= it->second.expiresAtMs) {
    pending_.erase(it);
    return nullptr;
  }
  return &it->second;
}

std::optional<LinkKey> QrMasterPairingService::pairingKeyFor(const QString& deviceId) const {
  const Pending* entry = live(deviceId);
  return entry ? std::optional<LinkKey>(entry->pairingKey) : std::nullopt;
}

std::optional<LinkKey> QrMasterPairingService::pairingEncryptionKeyFor(const QString& deviceId) const {
  const Pending* entry = live(deviceId);
  return entry ? std::optional<LinkKey>(entry->encryptionKey) : std::nullopt;
}

void QrMasterPairingService::discard(const QString& deviceId) {
  const auto it = pending_.find(deviceId);
  if (it == pending_.end()) return;
  if (it->second.expiry) it->second.expiry->cancel();
  pending_.erase(it);
}

QCoro::Task<void> QrMasterPairingService::enrol(PairingQrPayload payload) {
  const auto keep = shared_from_this();
  const QString verifier = QString::fromStdString(MessageSigner::deriveRelayVerifier(payload.deviceId, payload.secret));
  const bool first = !enrolledVerifiers_.contains(verifier);
  // Inserted before the first suspension, because the wake coroutine and the grant both enrol the
  // same payload and the second one must find the verifier here.
  enrolledVerifiers_.insert(verifier);
  ProjectLogger::info(lcTillLink(), QStringLiteral("RelayDiag: enroll device=%1 ilk=%2 registrar=%3")
                                        .arg(pairingLogId(payload.deviceId), boolText(first), boolText(bool(deps_.registrar))));
  if (!first || !deps_.registrar) co_return;
  std::exception_ptr failure;
  try {
    const MasterSettings settings = co_await deps_.settings->load();
    co_await deps_.registrar->enroll(QString::fromStdString(payload.deviceId), settings.masterId,
                                     QString::fromStdString(payload.name), verifier);
  } catch (...) {
    failure = std::current_exception();
  }
  // The failure ends here, so trouble with the relay stops neither the wakes nor the pairing over
  // the LAN.
  if (failure) ProjectLogger::info(lcTillLink(), QStringLiteral("RelayDiag: enroll hata ") + errorTypeOf(failure));
}

QCoro::Task<void> QrMasterPairingService::waitForRegistrarChange() {
  const auto changed = std::make_shared<Completer<bool>>();
  const auto subscription =
      deps_.registrar->changes().listen([changed](const bool&) { changed->complete(true); });
  // Limits the wait to 5 s, so a change that came before the subscription costs one short delay
  // instead of a hang.
  TimerHandle bound = timers_.singleShot(kWakeIntervalMs, [changed] { changed->complete(false); });
  co_await changed->task();
}

QCoro::Task<void> QrMasterPairingService::enrolAndWake(PairingQrPayload payload, quint64 generation) {
  const auto keep = shared_from_this();
  // Awaited, so that the registrar has been given the enrolment before the loop asks for its
  // pending jobs.
  co_await enrol(payload);
  const StandbyWaker waker = deps_.standbyWaker ? deps_.standbyWaker() : StandbyWaker();
  if (!waker) co_return;
  const QString deviceId = QString::fromStdString(payload.deviceId);
  const QString roomId = QString::fromStdString(MessageSigner::deriveRelayRoomId(payload.deviceId, payload.secret));
  const LinkKey wakeKey = MessageSigner::deriveStandbyWakeKey(payload.deviceId, payload.secret);
  int tries = 0;
  // A till that paired over the LAN before any wake reached it keeps its
  // standby room open for a while to take its relay pairing from a wake: the
  // wakes go on after the grant until one has been delivered (within the
  // approval's life and the passes).
  bool deliveredOnce = false;
  // Passes spent waiting for the registrar count too. At a full 5 s each, about 24 passes fit into
  // the 120 s approval, so the limit of 40 matters when registrar changes come quickly and cut the
  // waits short.
  while (tries < kMaxWakePasses) {
    const Pending* entry = live(deviceId);
    // Stops when the approval is gone, was replaced by a newer scan, or is granted with a wake
    // delivered. A delivered wake alone does not stop the loop.
    if (!entry || entry->generation != generation || (entry->grant && deliveredOnce)) co_return;
    std::vector<relay::RelayJob> jobs;
    // Without a registrar the list stays empty and the wake goes out at once.
    if (deps_.registrar) jobs = co_await deps_.registrar->pendingJobs();
    ++tries;
    const bool queued = std::any_of(jobs.begin(), jobs.end(), [&](const relay::RelayJob& job) {
      return job.kind == relay::RelayJobKind::openPairing && job.deviceId == deviceId;
    });
    if (queued) {
      // The linked till cannot claim the pairing before the back-end knows it.
      co_await waitForRegistrarChange();
      continue;
    }
    Json wakePayload = Json::object();
    // Nonce and counter are made anew in each pass, so a repeated wake is not the same frame
    // again.
    wakePayload["nonce"] = MessageSigner::generateNonce();
    const std::string frame = SignedMessageCodec::encode(
        {SignedMessageCodec::candidateCounter(), payload.deviceId, MessageDirection::masterToSlave,
         LocalMessageType::standbyWake, wakePayload, std::nullopt},
        wakeKey);
    bool delivered = false;
    std::exception_ptr failure;
    try {
      delivered = co_await waker(roomId, QString::fromStdString(frame));
    } catch (...) {
      // A wake that throws counts as undelivered and the loop goes on.
      failure = std::current_exception();
    }
    if (failure) ProjectLogger::info(lcTillLink(), QStringLiteral("RelayDiag: wake hata ") + errorTypeOf(failure));
    deliveredOnce = deliveredOnce || delivered;
    ProjectLogger::info(lcTillLink(), QStringLiteral("RelayDiag: wake device=%1 teslim=%2 sayac=%3")
                                          .arg(pairingLogId(payload.deviceId), boolText(delivered))
                                          .arg(tries));
    co_await sleepFor(timers_, kWakeIntervalMs);
  }
}

QCoro::Task<void> QrMasterPairingService::runGrant(QString deviceId, quint64 generation, std::shared_ptr<Grant> grant) {
  const auto keep = shared_from_this();
  std::exception_ptr failure;
  PairingResult result = PairingFailed{};
  try {
    const Pending* entry = live(deviceId);
    if (!entry) throw std::runtime_error("pairing approval gone");
    // A copy, since the entry can expire or be replaced during the awaits below.
    const PairingQrPayload payload = entry->payload;
    // Not awaited: the till's answer does not wait for the back-end.
    unawaited(enrol(payload));
    const QString token = QString::fromStdString(MessageSigner::generateToken());
    co_await deps_.registry->registerDevice(deviceId, QString::fromStdString(payload.name), token);
    const MasterSettings settings = co_await deps_.settings->load();
    progress_.emit(PairingProgressCompleted{deviceId, QString::fromStdString(payload.name)});
    result = PairingGranted{token, settings.masterId};
  } catch (...) {
    failure = std::current_exception();
  }
  if (failure) {
    // A later PAIR may try again while the approval lives.
    const auto it = pending_.find(deviceId);
    // Clears the grant only if the entry is still this approval and still holds this very grant; a
    // newer scan's entry is left alone.
    if (it != pending_.end() && it->second.generation == generation && it->second.grant == grant) it->second.grant.reset();
    grant->failure = failure;
  } else {
    grant->result = result;
  }
  // Comes last, because the waiting PAIRs read `result` or `failure` as soon as they resume.
  grant->finished.complete(true);
}

QCoro::Task<PairingResult> QrMasterPairingService::complete(QString deviceId) {
  const auto keep = shared_from_this();
  Pending* entry = live(deviceId);
  ProjectLogger::info(lcTillLink(), QStringLiteral("MasterPairing: complete device=%1 bekleyen=%2")
                                        .arg(networkLogText(deviceId, 64), boolText(entry != nullptr)));
  if (!entry) co_return PairingFailed{};
  if (!entry->grant) {
    const auto grant = std::make_shared<Grant>();
    // Stored before the grant runs, so a PAIR arriving in the meantime joins it instead of
    // creating a second token.
    entry->grant = grant;
    unawaited(runGrant(deviceId, entry->generation, grant));
    co_await grant->finished.task();
    // The PAIR that started the grant gets the registration error itself, not a `PairingFailed`.
    if (grant->failure) std::rethrow_exception(grant->failure);
    // A copy: the other PAIRs of the grant read the same result.
    PairingResult shared = *grant->result;
    co_return shared;
  }
  // Taken from the entry before the await, after which `entry` may no longer be valid.
  const std::shared_ptr<Grant> grant = entry->grant;
  const quint64 generation = entry->generation;
  co_await grant->finished.task();
  if (grant->result) {
    // A repeated PAIR gets the earlier token only while the till is still registered. If it was
    // removed since the grant, the approval is dropped and the till has to be scanned again.
    const std::optional<DeviceCredentials> stored = co_await deps_.registry->credentialsFor(deviceId);
    if (stored) {
      PairingResult shared = *grant->result;
      co_return shared;
    }
  }
  const auto it = pending_.find(deviceId);
  if (it != pending_.end() && it->second.generation == generation) discard(deviceId);
  co_return PairingFailed{};
}

}  // namespace oklavo
