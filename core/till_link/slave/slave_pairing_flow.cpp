/*
 * Drives one pairing from the shown QR to a saved master, with timers, standby wakes and
 * coroutines that meet on a few shared fields. generation_ tells a resumed step whether it still
 * belongs to the current QR, completing_ admits one adoption at a time, and liveRun_ and
 * backgroundRun_ hold the standby rooms. poll() and pairOverRelay() both bring their grants to
 * complete(), which starts adopt(), which saves through persist() before the rest of the state
 * moves on. While an adoption runs, cancel() and onExpiry() leave notes instead of closing things,
 * and abandonCompletion() acts on them if the save fails. No lock guards these fields, so calls,
 * timers and resumed coroutines must share one thread.
 */
#include "core/till_link/slave/slave_pairing_flow.h"

#include "core/diagnostics/log_categories.h"
#include "core/till_link/message_signer.h"
#include "core/till_link/relay_sources.h"
#include "core/till_link/slave/slave_identity_store.h"
#include "core/till_link/slave/slave_link_control.h"
#include "core/till_link/slave/slave_pairing_store.h"
#include "core/till_link/slave_relay_paths.h"
#include "core/till_link/standby_session.h"
#include "core/utils/project_logger.h"
#include "core/utils/unawaited.h"

namespace oklavo {
namespace {

void flowLine(const QString& line) { ProjectLogger::info(lcTillLink(), line); }

// Inside the store's write chain: a master with no saved record loses what
// the failed saves stored for it.
QCoro::Task<void> removeHalfSaved(std::shared_ptr<SlavePairingStore> pairings,
                                  std::shared_ptr<relay::SlaveRelayCredentialSource> credentials, QString masterId,
                                  SlavePairingStore::Writer& writer) {
  // Read inside the chain and not passed in, so a record written by an earlier step still counts
  // and protects that master's data.
  const std::vector<SlavePairingRecord> records = co_await pairings->loadAll();
  for (const SlavePairingRecord& record : records) {
    if (record.masterId == masterId) co_return;
  }
  if (credentials) co_await credentials->clearRelayCredentials(masterId);
  co_await writer.remove(masterId);
}

QString pairingFlowBool(bool value) { return value ? QStringLiteral("true") : QStringLiteral("false"); }

// Whatever is neither granted nor rejected reads as unreachable, so a new alternative in the
// variant needs its own line here to show up in the log.
QString pairAttemptKind(const SlavePairAttempt& attempt) {
  if (std::holds_alternative<SlavePairGranted>(attempt)) return QStringLiteral("granted");
  if (std::holds_alternative<SlavePairRejected>(attempt)) return QStringLiteral("rejected");
  return QStringLiteral("unreachable");
}

}  // namespace

// The flow holds a run through liveRun_ or backgroundRun_, but a suspended coroutine can hold it
// longer. Such a coroutine has to look at closed, not at the pointer, to learn that the room is
// gone.
struct SlavePairingFlow::StandbyRun {
  std::shared_ptr<relay::SlaveStandbySession> session;
  std::unique_ptr<relay::StandbyWakeFrameVerifier> verifier;
  std::unique_ptr<EventSubscription> wakes;
  // Armed when the run goes to the background; a live run ends with its QR instead.
  TimerHandle timer;
  // Set while onWake() works on a wake, so that a second wake for the same room is dropped instead
  // of claiming twice.
  bool claiming = false;
  bool closed = false;
  // The QR this room belongs to.
  QString deviceId;
  // Kept after the QR is gone from the screen, because the claim verifier and a PAIR over the
  // relay are both made from it.
  QString secret;
  // A background run: the master its claimed relay credentials are for.
  std::optional<QString> masterId;
};

SlavePairingFlow::SlavePairingFlow(std::shared_ptr<SlaveIdentityStore> identity,
                                   std::shared_ptr<SlavePairingStore> pairings, LanMasterFinder finder,
                                   std::shared_ptr<SlavePairingClient> client, std::shared_ptr<SlaveLinkControl> link,
                                   std::shared_ptr<relay::SlaveRelayCredentialSource> relayCredentials,
                                   SlavePairingFlowOptions options)
    : identity_(std::move(identity)),
      pairings_(std::move(pairings)),
      finder_(std::move(finder)),
      client_(std::move(client)),
      link_(std::move(link)),
      relayCredentials_(std::move(relayCredentials)),
      options_(options) {}

SlavePairingFlow::~SlavePairingFlow() = default;

// Owns tasks that no caller awaits. Finished ones are swept on each call, so the list does not
// grow with the polls. QCoro tasks run at once up to their first suspension, so one that is
// already ready here is not stored.
void SlavePairingFlow::keep(QCoro::Task<void> task) {
  std::erase_if(running_, [](const QCoro::Task<void>& t) { return t.isReady(); });
  if (!task.isReady()) running_.push_back(std::move(task));
}

// state_ changes before the emit, so a listener that asks state() sees the value it is being told
// about.
void SlavePairingFlow::publish(SlavePairingState next) {
  if (disposed_) return;
  state_ = next;
  states_.emit(next);
}

void SlavePairingFlow::stopTimers() {
  pollTimer_.cancel();
  expiryTimer_.cancel();
}

// The early return keeps started and ended calls in pairs, since cancel() passes false even when
// nothing was held. adopt() adds a pair of its own: a pairing that succeeds while its QR is up
// gives the link two starts and two ends, and the link stays held between the first end and the
// second.
void SlavePairingFlow::holdLink(bool hold) {
  if (hold == holdingLink_) return;
  holdingLink_ = hold;
  if (hold) {
    link_->pairingFlowStarted();
  } else {
    link_->pairingFlowEnded();
  }
}

QCoro::Task<void> SlavePairingFlow::start() {
  auto self = shared_from_this();
  if (completing_ && completion_) {
    // The adoption under way decides: if it succeeds there is nothing left to start, and if it
    // fails the new pairing goes ahead.
    const bool adopted = co_await completion_->task();
    if (adopted) co_return;
  }
  cancel();
  // cancel() has already raised the number once, so from 4 it goes to 5 and here to 6. The local
  // copy is what this pairing's timers and coroutines compare with later.
  const int generation = ++generation_;
  // Left set, this would make onWake() save credentials for the earlier master instead of pairing
  // over the relay, and a left-over liveClaim_ would make it ignore the new room's wake.
  adoptedMasterId_.reset();
  liveClaim_.reset();
  const SlaveIdentity identity = co_await identity_->load();
  // Loading suspends, and another start(), a cancel() or a dispose() may have come in between; the
  // link is not yet held, so leaving here needs no undoing.
  if (generation != generation_ || completing_ || disposed_) co_return;
  holdLink(true);
  PairingQrPayload qr{identity.deviceId.toStdString(), identity.name.toStdString(), MessageSigner::generateToken()};
  publish(SlavePairingWaiting{qr, clockOr(options_.clock).now().addMSecs(options_.qrLifetime.count())});
  // The timers hold the flow weakly, as the flow owns their handles and a shared capture would
  // keep it alive through itself.
  std::weak_ptr<SlavePairingFlow> weak = self;
  TimerSource& timers = timersOr(options_.timers);
  expiryTimer_ = timers.singleShot(options_.qrLifetime, [weak, generation] {
    if (auto flow = weak.lock()) flow->onExpiry(generation);
  });
  pollTimer_ = timers.repeating(options_.pollInterval, [weak, generation, qr] {
    if (auto flow = weak.lock()) flow->keep(flow->poll(generation, qr));
  });
  openStandby(generation, qr);
  // The repeating timer first fires after a full interval, so this call makes the first round at
  // once.
  keep(poll(generation, qr));
}

void SlavePairingFlow::onExpiry(int generation) {
  // Covers a timer that fires although its QR has already been replaced, cancelled or adopted.
  if (generation != generation_) return;
  stopTimers();
  ++generation_;
  holdLink(false);
  // A grant is being saved and goes before the expiry. Both notes are cleared if the save
  // succeeds, so Expired is published just when it fails.
  if (completing_) {
    deferredClose_ = true;
    deferredExpiry_ = true;
    return;
  }
  closeLiveRun();
  releaseRelayPath();
  publish(SlavePairingExpired{});
}

// Does not stop an adoption that is already running: its save goes on, and Succeeded can still
// follow the Idle published here. The background run is left alone too, as it belongs to a master
// that is already paired.
void SlavePairingFlow::cancel() {
  ++generation_;
  stopTimers();
  holdLink(false);
  if (completing_) {
    deferredClose_ = true;
  } else {
    closeLiveRun();
    releaseRelayPath();
  }
  if (std::holds_alternative<SlavePairingWaiting>(state_)) publish(SlavePairingIdle{});
}

void SlavePairingFlow::dispose() {
  cancel();
  // cancel() leaves the background room open, so it is closed here. disposed_ is set after both,
  // which lets the last Idle still reach the listeners.
  closeRun(std::exchange(backgroundRun_, nullptr));
  disposed_ = true;
  states_.close();
}

// ------------------------------------------------------------- relay road

bool SlavePairingFlow::isRunOpen(const std::shared_ptr<StandbyRun>& run) const {
  // Both fields count because handOverStandby() moves a run from live to background without
  // closing it, and a claim already under way may then carry on.
  return run && !run->closed && (run == liveRun_ || run == backgroundRun_);
}

// Taken by value on purpose: closeLiveRun() passes liveRun_ itself, which is reset below, and a
// reference would go null halfway through.
void SlavePairingFlow::closeRun(std::shared_ptr<StandbyRun> run) {
  if (!run || run->closed) return;
  // Set before the teardown, so a second call or a late frame finds the run closed already.
  run->closed = true;
  run->timer.cancel();
  run->wakes.reset();
  if (liveRun_ == run) liveRun_.reset();
  if (backgroundRun_ == run) backgroundRun_.reset();
  // Moved out of the run, so claim() finds no session on its next try; a coroutine that copied the
  // pointer earlier still holds a valid object.
  std::shared_ptr<relay::SlaveStandbySession> session = std::move(run->session);
  if (session) unawaited(session->dispose());
}

void SlavePairingFlow::closeLiveRun() { closeRun(liveRun_); }

void SlavePairingFlow::releaseRelayPath() {
  const std::shared_ptr<relay::HubSlaveRelayPairingPath> path = options_.relay.pairingPath;
  if (!path) return;
  // Closing the path under a running PAIR could lose a grant already on its way, so the close is
  // put off until that attempt returns.
  if (relayAttemptsInFlight_ == 0) {
    unawaited(path->close());
    return;
  }
  // The number ties the put-off close to this moment. If start() interrupts a PAIR at generation
  // 5, its cancel() stores 6 here and start() goes on to 7; 6 no longer matches, so the path stays
  // open for the new QR.
  deferredRelayRelease_ = generation_;
}

void SlavePairingFlow::openStandby(int generation, const PairingQrPayload& qr) {
  // A room without a path could wake the till but not carry the PAIR, so both are needed;
  // otherwise the flow stays on the LAN.
  if (!options_.relay.standbyRoom || !options_.relay.pairingPath) return;
  const QString deviceId = QString::fromStdString(qr.deviceId);
  // The room id comes from the device id and the QR's secret, so a new secret leads to a new room.
  const QString roomId = QString::fromStdString(MessageSigner::deriveRelayRoomId(qr.deviceId, qr.secret));
  auto run = std::make_shared<StandbyRun>();
  run->deviceId = deviceId;
  run->secret = QString::fromStdString(qr.secret);
  run->verifier = std::make_unique<relay::StandbyWakeFrameVerifier>(deviceId, run->secret, options_.clock);
  run->session = options_.relay.standbyRoom(relay::StandbyJoin{deviceId, relay::StandbyRoomJoin{roomId}});
  if (!run->session) return;
  closeLiveRun();
  liveRun_ = run;
  const std::weak_ptr<SlavePairingFlow> weak = weak_from_this();
  const std::weak_ptr<StandbyRun> weakRun = run;
  // Listening begins before the session starts, and liveRun_ is already set, so an early wake is
  // not missed or taken for a stranger's. The run owns this subscription, hence the weak captures:
  // shared ones would form a cycle.
  run->wakes = run->session->wakes().listen([weak, weakRun, generation](const QString& frame) {
    const auto flow = weak.lock();
    const auto wakeRun = weakRun.lock();
    if (flow && wakeRun) flow->onWakeFrame(generation, wakeRun, frame);
  });
  run->session->start();
}

void SlavePairingFlow::onWakeFrame(int generation, const std::shared_ptr<StandbyRun>& run, const QString& frame) {
  if (run->closed || !run->verifier) return;
  // Nothing is claimed for a frame that the verifier turns down; it is just logged.
  const bool accepted = run->verifier->accept(frame);
  ProjectLogger::diagnostic(lcTillLink(),
                            QStringLiteral("SlavePairingFlow: uyandirma cercevesi kabul=") + pairingFlowBool(accepted));
  if (accepted) keep(onWake(generation, run));
}

QCoro::Task<void> SlavePairingFlow::onWake(int generation, std::shared_ptr<StandbyRun> run) {
  auto self = shared_from_this();
  // Remembered from the start of the wake, because a LAN adoption can move the run to the
  // background while the claim is awaited.
  const bool background = run == backgroundRun_;
  const bool live = run == liveRun_;
  // A live room is claimed once, so a later wake is dropped as soon as liveClaim_ is set. A
  // background run skips that test, since liveClaim_ belongs to the live QR and not to it.
  if (run->claiming || !isRunOpen(run) || (!background && liveClaim_)) co_return;
  flowLine(QStringLiteral("SlavePairingFlow: uyandirma alindi arkaplan=") + pairingFlowBool(background) +
           QStringLiteral(" canli=") + pairingFlowBool(live));
  run->claiming = true;
  try {
    const Claim claimed = co_await claim(run);
    // Read after the claim, not before: if a LAN adoption finished meanwhile, adoptedMasterId_ now
    // names its master, and the credentials are saved for it instead of pairing a second time.
    const std::optional<QString> target = background ? run->masterId : adoptedMasterId_;
    flowLine(QStringLiteral("SlavePairingFlow: claim sonuc=") + pairingFlowBool(bool(claimed)) +
             QStringLiteral(" masterId=") + target.value_or(QString()));
    if (!claimed || !isRunOpen(run)) {
      // Lets the master's next wake try again after a claim that failed.
      run->claiming = false;
      co_return;
    }
    // From here poll() hands this claim to complete(), so a grant that comes over the LAN is also
    // saved with relay credentials.
    if (!background) liveClaim_ = claimed;
    const std::shared_ptr<relay::SlaveStandbySession> session = run->session;
    if (session) co_await session->stop();
    if (!target) {
      // The name stays empty because pairOverRelay() reads just the device id and the secret.
      const PairingQrPayload qr{run->deviceId.toStdString(), std::string(), run->secret.toStdString()};
      co_await pairOverRelay(generation, claimed, qr);
      run->claiming = false;
      co_return;
    }
    if (relayCredentials_) {
      auto credentials = relayCredentials_;
      auto saving = credentials->save(*target, claimed->pairingId, claimed->deviceKey);
      co_await std::move(saving);
    }
    // Its one task, fetching the credentials, is done, so the room closes before its timer runs
    // out.
    if (background) closeRun(run);
    run->claiming = false;
  } catch (...) {
    // The task was given to keep() and has no caller to report to, so the error ends here in the
    // log.
    run->claiming = false;
    ProjectLogger::diagnostic(lcTillLink(), QStringLiteral("SlavePairingFlow: uyandirma isleme hatasi ") +
                                                relay::relayErrorTag(std::current_exception()));
  }
}

QCoro::Task<SlavePairingFlow::Claim> SlavePairingFlow::claim(std::shared_ptr<StandbyRun> run) {
  auto self = shared_from_this();
  const QString verifier = QString::fromStdString(
      MessageSigner::deriveRelayVerifier(run->deviceId.toStdString(), run->secret.toStdString()));
  for (int attempt = 1; attempt <= options_.claimAttempts && isRunOpen(run); ++attempt) {
    // Fetched anew on each try, since closeRun() may have taken the session away during the wait.
    const std::shared_ptr<relay::SlaveStandbySession> session = run->session;
    if (!session) break;
    // Carried out of the handler because C++ does not allow co_await inside a catch block, and the
    // retry has to wait.
    std::optional<relay::StandbyFailure> failure;
    try {
      relay::StandbyClaim claimed = co_await session->claim(verifier);
      co_return std::make_shared<const relay::StandbyClaim>(std::move(claimed));
    } catch (const relay::StandbyException& e) {
      failure = e.failure();
    }
    // The hub refused this verifier: nothing a retry changes.
    if (failure == relay::StandbyFailure::rejected) break;
    // No wait after the last try: with the defaults, three tries have two waits of 2000 ms, 4
    // seconds in all. Errors other than StandbyException are not retried and end in onWake().
    if (attempt < options_.claimAttempts) co_await sleepFor(timersOr(options_.timers), options_.retryDelay);
  }
  // A null claim means failure; callers test it as a bool.
  co_return Claim();
}

QCoro::Task<void> SlavePairingFlow::pairOverRelay(int generation, Claim claimed, PairingQrPayload qr) {
  auto self = shared_from_this();
  const std::shared_ptr<relay::HubSlaveRelayPairingPath> path = options_.relay.pairingPath;
  if (!path) co_return;
  const QString deviceId = QString::fromStdString(qr.deviceId);
  const QString secret = QString::fromStdString(qr.secret);
  // There is no limit on tries. The loop repeats with the same claim until a grant is adopted, the
  // generation changes through expiry or cancel, or an adoption from the LAN begins.
  while (generation == generation_ && !completing_ && !disposed_) {
    auto opening = path->open(deviceId, claimed->deviceKey, claimed->pairingId);
    std::shared_ptr<relay::RelayHubTransport> transport = co_await std::move(opening);
    if (generation != generation_ || completing_) break;
    if (!transport) {
      flowLine(QStringLiteral("SlavePairingFlow: röle hattı açılamadı, tekrar"));
    } else {
      // Counted around the PAIR so that releaseRelayPath() knows to wait. The exception is held
      // back and thrown again below, so the count goes down on both ways out.
      ++relayAttemptsInFlight_;
      SlavePairAttempt attempt = SlavePairUnreachable{};
      std::exception_ptr failure;
      try {
        auto pairing = client_->pairOver(deviceId, secret, std::move(transport));
        attempt = co_await std::move(pairing);
      } catch (...) {
        failure = std::current_exception();
      }
      --relayAttemptsInFlight_;
      if (failure) std::rethrow_exception(failure);
      flowLine(QStringLiteral("SlavePairingFlow: röle üstünden eşleşme sonucu=") + pairAttemptKind(attempt));
      const auto* granted = std::get_if<SlavePairGranted>(&attempt);
      // The generation is not checked before this, so a grant that arrives after a cancel or an
      // expiry is still adopted.
      if (granted) {
        const std::shared_ptr<const SlavePairGranted> grant = std::make_shared<const SlavePairGranted>(*granted);
        // The empty host marks a pairing made over the relay; handOverStandby() then closes the
        // room instead of keeping it.
        auto completing = complete(grant, QString(), 0, deviceId, claimed);
        const bool adopted = co_await std::move(completing);
        if (adopted) break;
      }
      // Carries out a close that was asked for during the PAIR, unless a newer pairing has raised
      // the generation since.
      if (relayAttemptsInFlight_ == 0 && deferredRelayRelease_ && *deferredRelayRelease_ == generation_) {
        deferredRelayRelease_.reset();
        co_await path->close();
      }
      if (generation != generation_ || completing_) break;
    }
    co_await sleepFor(timersOr(options_.timers), options_.retryDelay);
  }
  if (relayAttemptsInFlight_ == 0 && deferredRelayRelease_ && *deferredRelayRelease_ == generation_) {
    deferredRelayRelease_.reset();
    co_await path->close();
  }
}

QCoro::Task<void> SlavePairingFlow::handOverStandby(QString host, Claim claimed) {
  std::shared_ptr<StandbyRun> run = liveRun_;
  if (!run) co_return;
  // The room has nothing more to give once the credentials are claimed or the pairing itself came
  // over the relay. Just a LAN pairing without a claim keeps it.
  if (claimed || host.isEmpty() || liveClaim_) {
    closeRun(run);
    co_return;
  }
  // Kept a while: a wake that still comes gives the new master's relay
  // credentials.
  liveRun_.reset();
  // One background room at most: an older one gives way to the newest master's.
  closeRun(std::exchange(backgroundRun_, nullptr));
  // Copied into the run, because the next start() clears adoptedMasterId_ while this room may
  // still be waiting.
  run->masterId = adoptedMasterId_;
  backgroundRun_ = run;
  const std::weak_ptr<SlavePairingFlow> weak = weak_from_this();
  const std::weak_ptr<StandbyRun> weakRun = run;
  run->timer = timersOr(options_.timers).singleShot(options_.standbyAfterLanPairing, [weak, weakRun] {
    const auto flow = weak.lock();
    const auto expired = weakRun.lock();
    // Leaves a newer background run alone if this one has been replaced.
    if (flow && expired && flow->backgroundRun_ == expired) flow->closeRun(expired);
  });
  co_return;
}

QCoro::Task<void> SlavePairingFlow::poll(int generation, PairingQrPayload qr) {
  auto self = shared_from_this();
  // A round may outlast the 2000 ms interval, as the masters are asked one after another. Ticks
  // that fall inside it are skipped, and the next free tick starts the next round.
  if (polling_ || completing_ || generation != generation_) co_return;
  polling_ = true;
  try {
    const std::vector<SlavePairingCandidate> masters = co_await finder_();
    if (masters.empty() || generation != generation_) {
      polling_ = false;
      co_return;
    }
    const QString deviceId = QString::fromStdString(qr.deviceId);
    const QString secret = QString::fromStdString(qr.secret);
    for (const SlavePairingCandidate& master : masters) {
      const SlavePairAttempt attempt = co_await client_->pair(master.address, deviceId, secret);
      const auto* granted = std::get_if<SlavePairGranted>(&attempt);
      // After a cancel or an expiry no further master is asked, but a grant in hand still goes on
      // to be adopted.
      if (generation != generation_ && !granted) break;
      // A master whose grant names another id than it announced is not trusted.
      if (granted && granted->masterId != master.masterId) continue;
      const std::shared_ptr<const SlavePairGranted> grant =
          granted ? std::make_shared<const SlavePairGranted>(*granted) : nullptr;
      // A null grant makes complete() return false, so the loop moves on to the next master.
      // liveClaim_ is read after the PAIR, so a claim made meanwhile is included.
      auto completing = complete(grant, master.address.host, master.address.port, deviceId, liveClaim_);
      const bool adopted = co_await std::move(completing);
      if (adopted) break;
    }
  } catch (...) {
    // An error ends this round and skips the masters left in it; the repeating timer keeps running
    // and tries again.
    flowLine(QStringLiteral("SlavePairingFlow: LAN taraması başarısız ") +
             relay::relayErrorTag(std::current_exception()));
  }
  polling_ = false;
}

QCoro::Task<bool> SlavePairingFlow::complete(std::shared_ptr<const SlavePairGranted> granted, QString host, int port,
                                             QString deviceId, Claim claimed) {
  auto self = shared_from_this();
  if (!granted || completing_) co_return false;
  // The fingerprint is part of the key, so the same master with a new token counts as a new
  // pairing, while a grant seen over both roads does not.
  const QString key =
      granted->masterId + QLatin1Char('|') +
      QString::fromStdString(MessageSigner::tokenFingerprint(granted->token.toStdString()));
  // Answers true so that the caller stops its loop as it would after adopting the grant itself.
  if (lastAdoptionKey_ == key) co_return true;
  completing_ = true;
  deferredExpiry_ = false;
  deferredClose_ = false;
  // Must exist before adopt() is called, which copies it at once. The local copy below outlasts
  // the reset in adopt(), and start() waits on the same result.
  completion_.emplace();
  Completer<bool> completion = *completion_;
  // The flow keeps the adoption, not the caller, so it does not depend on the poll or relay loop
  // that brought the grant.
  keep(adopt(granted, std::move(host), port, std::move(deviceId), std::move(claimed)));
  co_return co_await completion.task();
}

QCoro::Task<void> SlavePairingFlow::adopt(std::shared_ptr<const SlavePairGranted> granted, QString host, int port,
                                          QString deviceId, Claim claimed) {
  auto self = shared_from_this();
  const SlavePairGranted& grant = *granted;
  Completer<bool> completion = *completion_;
  // A hold of the adoption's own: an expiry or a cancel during the save releases the QR's hold,
  // and the link must stay held until the record is settled.
  link_->pairingFlowStarted();
  bool adopted = false;
  try {
    const std::string fingerprint = MessageSigner::tokenFingerprint(grant.token.toStdString());
    flowLine(QStringLiteral("SlavePairingFlow: eşleşme tamamlanıyor masterId=\"") + grant.masterId +
             QStringLiteral("\" deviceId=\"") + deviceId + QStringLiteral("\" token=") +
             QString::fromStdString(fingerprint) + QStringLiteral(" rölePath=") + pairingFlowBool(host.isEmpty()) +
             QStringLiteral(" claimed=") + pairingFlowBool(bool(claimed)));
    SlavePairingRecord record;
    record.masterId = grant.masterId;
    record.host = host;
    record.port = port;
    record.masterName = grant.masterName;
    record.masterNumber = grant.masterNumber;
    const SlavePairing pairing{deviceId, record, grant.token};
    auto persisting = persist(pairing, claimed);
    const bool saved = co_await std::move(persisting);
    if (saved) {
      // Set after the save, so that the same grant can be tried again when saving failed.
      lastAdoptionKey_ = grant.masterId + QLatin1Char('|') + QString::fromStdString(fingerprint);
      adoptedMasterId_ = grant.masterId;
      // Makes the other road's loops stop at their next check.
      ++generation_;
      stopTimers();
      holdLink(false);
      auto credentials = relayCredentials_;
      const QString masterId = grant.masterId;
      // Without a claim, relay credentials stored for this master can only stem from an earlier
      // pairing, so they are cleared.
      if (credentials && !claimed) {
        const QString label = QStringLiteral("röle kimliği temizleme");
        const std::function<QCoro::Task<void>()> clear = [credentials, masterId] {
          return credentials->clearRelayCredentials(masterId);
        };
        // The pairing is saved by now, so a failure in this step or the ones after it is logged
        // and does not undo it.
        co_await attempted(label, clear);
      }
      if (const std::shared_ptr<relay::HubSlaveRelayPairingPath> path = options_.relay.pairingPath) {
        const QString label = QStringLiteral("röle hattı kapatma");
        const std::function<QCoro::Task<void>()> closePath = [path] { return path->close(); };
        co_await attempted(label, closePath);
      }
      {
        const QString label = QStringLiteral("bekleme oturumu devri");
        const std::function<QCoro::Task<void>()> handOver = [this, host, claimed] { return handOverStandby(host, claimed); };
        co_await attempted(label, handOver);
      }
      auto link = link_;
      const QString startLabel = QStringLiteral("bağlantı başlatma");
      const std::function<QCoro::Task<void>()> startLink = [link] { return link->start(); };
      const bool started = co_await attempted(startLabel, startLink);
      // One more try after the retry delay; if that fails too, the pairing still counts as
      // adopted.
      if (!started) {
        co_await sleepFor(timersOr(options_.timers), options_.retryDelay);
        co_await attempted(startLabel, startLink);
      }
      // An expiry or cancel noted during the save no longer matters, as the pairing succeeded.
      deferredExpiry_ = false;
      deferredClose_ = false;
      adopted = true;
    } else {
      abandonCompletion();
    }
  } catch (...) {
    // Without this release completing_ would block later adoptions, and start() and the caller of
    // complete() would wait for good.
    completing_ = false;
    completion_.reset();
    link_->pairingFlowEnded();
    completion.complete(false);
    throw;
  }
  completing_ = false;
  completion_.reset();
  link_->pairingFlowEnded();
  // Published once the adoption is over, so that a listener that starts a
  // new pairing on Succeeded is not held up by this one.
  if (adopted) publish(SlavePairingSucceeded{});
  // Comes last, so callers waiting in complete() or start() resume after Succeeded is out and
  // completing_ is down.
  completion.complete(adopted);
}

// With neither note set the QR is still valid, so nothing is closed and a later grant can be
// adopted. After a cancel just the close is due, as Idle was published at once; after an expiry
// both are.
void SlavePairingFlow::abandonCompletion() {
  if (deferredClose_) {
    closeLiveRun();
    releaseRelayPath();
  }
  if (deferredExpiry_) publish(SlavePairingExpired{});
  deferredClose_ = false;
  deferredExpiry_ = false;
}

QCoro::Task<bool> SlavePairingFlow::persist(SlavePairing pairing, Claim claimed) {
  auto self = shared_from_this();
  for (int attempt = 1; attempt <= options_.saveAttempts; ++attempt) {
    bool saved = false;
    try {
      // Credentials go first, so a saved record of a claimed pairing has them in place. A failure
      // of either save repeats both.
      if (claimed && relayCredentials_) {
        auto storing = relayCredentials_->save(pairing.record.masterId, claimed->pairingId, claimed->deviceKey);
        co_await std::move(storing);
      }
      co_await pairings_->save(pairing);
      saved = true;
    } catch (...) {
      flowLine(QStringLiteral("SlavePairingFlow: eşleşme kaydedilemedi ") +
               relay::relayErrorTag(std::current_exception()) + QStringLiteral(" deneme=") +
               QString::number(attempt));
    }
    if (saved) co_return true;
    if (attempt < options_.saveAttempts) co_await sleepFor(timersOr(options_.timers), options_.retryDelay);
  }
  // Whatever the failed tries left behind for a master that had no saved
  // record goes; a master saved before keeps what it had.
  auto pairings = pairings_;
  auto credentials = relayCredentials_;
  const QString masterId = pairing.record.masterId;
  const QString label = QStringLiteral("yarım kayıt temizleme");
  const std::function<QCoro::Task<void>()> cleanUp = [pairings, credentials, masterId] {
    // The inner lambda is no coroutine; it returns the task of removeHalfSaved(), which copies the
    // captured values into its own frame and so does not lean on the lambda's lifetime. The writer
    // goes by reference and has to outlive that task.
    return pairings->writePairing([pairings, credentials, masterId](SlavePairingStore::Writer& writer) {
      return removeHalfSaved(pairings, credentials, masterId, writer);
    });
  };
  co_await attempted(label, cleanUp);
  co_return false;
}

// Turns an exception into false plus a log line that carries the label. The step is taken by
// value, so its captures live in this frame until the awaited task ends.
QCoro::Task<bool> SlavePairingFlow::attempted(QString label, std::function<QCoro::Task<void>()> step) {
  try {
    co_await step();
    co_return true;
  } catch (...) {
    flowLine(QStringLiteral("SlavePairingFlow: ") + label + QStringLiteral(" başarısız ") +
             relay::relayErrorTag(std::current_exception()));
  }
  co_return false;
}

}  // namespace oklavo
