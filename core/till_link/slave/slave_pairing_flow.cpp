#include "core/till_link/slave/slave_pairing_flow.h"

#include "core/diagnostics/log_categories.h"
#include "core/till_link/message_signer.h"
#include "core/till_link/relay_sources.h"
#include "core/till_link/slave/slave_identity_store.h"
#include "core/till_link/slave/slave_link_control.h"
#include "core/till_link/slave/slave_pairing_store.h"
#include "core/utils/project_logger.h"

namespace oklavo {
namespace {

void flowLine(const QString& line) { ProjectLogger::info(lcTillLink(), line); }

// Inside the store's write chain: a master with no saved record loses what
// the failed saves stored for it.
QCoro::Task<void> removeHalfSaved(std::shared_ptr<SlavePairingStore> pairings,
                                  std::shared_ptr<relay::SlaveRelayCredentialSource> credentials, QString masterId,
                                  SlavePairingStore::Writer& writer) {
  const std::vector<SlavePairingRecord> records = co_await pairings->loadAll();
  for (const SlavePairingRecord& record : records) {
    if (record.masterId == masterId) co_return;
  }
  if (credentials) co_await credentials->clearRelayCredentials(masterId);
  co_await writer.remove(masterId);
}

QString pairingFlowBool(bool value) { return value ? QStringLiteral("true") : QStringLiteral("false"); }

}  // namespace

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

void SlavePairingFlow::keep(QCoro::Task<void> task) {
  std::erase_if(running_, [](const QCoro::Task<void>& t) { return t.isReady(); });
  if (!task.isReady()) running_.push_back(std::move(task));
}

void SlavePairingFlow::publish(SlavePairingState next) {
  if (disposed_) return;
  state_ = next;
  states_.emit(next);
}

void SlavePairingFlow::stopTimers() {
  pollTimer_.cancel();
  expiryTimer_.cancel();
}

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
    const bool adopted = co_await completion_->task();
    if (adopted) co_return;
  }
  cancel();
  const int generation = ++generation_;
  adoptedMasterId_.reset();
  const SlaveIdentity identity = co_await identity_->load();
  if (generation != generation_ || completing_ || disposed_) co_return;
  holdLink(true);
  PairingQrPayload qr{identity.deviceId.toStdString(), identity.name.toStdString(), MessageSigner::generateToken()};
  publish(SlavePairingWaiting{qr, clockOr(options_.clock).now().addMSecs(options_.qrLifetime.count())});
  std::weak_ptr<SlavePairingFlow> weak = self;
  TimerSource& timers = timersOr(options_.timers);
  expiryTimer_ = timers.singleShot(options_.qrLifetime, [weak, generation] {
    if (auto flow = weak.lock()) flow->onExpiry(generation);
  });
  pollTimer_ = timers.repeating(options_.pollInterval, [weak, generation, qr] {
    if (auto flow = weak.lock()) flow->keep(flow->poll(generation, qr));
  });
  keep(poll(generation, qr));
}

void SlavePairingFlow::onExpiry(int generation) {
  if (generation != generation_) return;
  stopTimers();
  ++generation_;
  holdLink(false);
  if (completing_) {
    deferredExpiry_ = true;
    return;
  }
  publish(SlavePairingExpired{});
}

void SlavePairingFlow::cancel() {
  ++generation_;
  stopTimers();
  holdLink(false);
  if (std::holds_alternative<SlavePairingWaiting>(state_)) publish(SlavePairingIdle{});
}

void SlavePairingFlow::dispose() {
  cancel();
  disposed_ = true;
  states_.close();
}

QCoro::Task<void> SlavePairingFlow::poll(int generation, PairingQrPayload qr) {
  auto self = shared_from_this();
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
      if (generation != generation_ && !granted) break;
      // A master whose grant names another id than it announced is not trusted.
      if (granted && granted->masterId != master.masterId) continue;
      const std::shared_ptr<const SlavePairGranted> grant =
          granted ? std::make_shared<const SlavePairGranted>(*granted) : nullptr;
      const bool adopted = co_await complete(grant, master.address.host, master.address.port, deviceId);
      if (adopted) break;
    }
  } catch (...) {
    flowLine(QStringLiteral("SlavePairingFlow: LAN taraması başarısız ") +
             relay::relayErrorTag(std::current_exception()));
  }
  polling_ = false;
}

QCoro::Task<bool> SlavePairingFlow::complete(std::shared_ptr<const SlavePairGranted> granted, QString host, int port,
                                             QString deviceId) {
  auto self = shared_from_this();
  if (!granted || completing_) co_return false;
  const QString key =
      granted->masterId + QLatin1Char('|') +
      QString::fromStdString(MessageSigner::tokenFingerprint(granted->token.toStdString()));
  if (lastAdoptionKey_ == key) co_return true;
  completing_ = true;
  deferredExpiry_ = false;
  completion_.emplace();
  Completer<bool> completion = *completion_;
  keep(adopt(granted, std::move(host), port, std::move(deviceId)));
  co_return co_await completion.task();
}

QCoro::Task<void> SlavePairingFlow::adopt(std::shared_ptr<const SlavePairGranted> granted, QString host, int port,
                                          QString deviceId) {
  auto self = shared_from_this();
  const SlavePairGranted& grant = *granted;
  Completer<bool> completion = *completion_;
  link_->pairingFlowStarted();
  bool adopted = false;
  try {
    const std::string fingerprint = MessageSigner::tokenFingerprint(grant.token.toStdString());
    flowLine(QStringLiteral("SlavePairingFlow: eşleşme tamamlanıyor masterId=\"") + grant.masterId +
             QStringLiteral("\" deviceId=\"") + deviceId + QStringLiteral("\" token=") +
             QString::fromStdString(fingerprint) + QStringLiteral(" rölePath=") + pairingFlowBool(host.isEmpty()) +
             QStringLiteral(" claimed=false"));
    SlavePairingRecord record;
    record.masterId = grant.masterId;
    record.host = host;
    record.port = port;
    record.masterName = grant.masterName;
    record.masterNumber = grant.masterNumber;
    const SlavePairing pairing{deviceId, record, grant.token};
    const bool saved = co_await persist(pairing);
    if (saved) {
      lastAdoptionKey_ = grant.masterId + QLatin1Char('|') + QString::fromStdString(fingerprint);
      adoptedMasterId_ = grant.masterId;
      ++generation_;
      stopTimers();
      holdLink(false);
      auto credentials = relayCredentials_;
      const QString masterId = grant.masterId;
      if (credentials) {
        const QString label = QStringLiteral("röle kimliği temizleme");
        const std::function<QCoro::Task<void>()> clear = [credentials, masterId] {
          return credentials->clearRelayCredentials(masterId);
        };
        co_await attempted(label, clear);
      }
      auto link = link_;
      const QString startLabel = QStringLiteral("bağlantı başlatma");
      const std::function<QCoro::Task<void>()> startLink = [link] { return link->start(); };
      const bool started = co_await attempted(startLabel, startLink);
      if (!started) {
        co_await sleepFor(timersOr(options_.timers), options_.retryDelay);
        co_await attempted(startLabel, startLink);
      }
      deferredExpiry_ = false;
      publish(SlavePairingSucceeded{});
      adopted = true;
    } else {
      abandonCompletion();
    }
  } catch (...) {
    completing_ = false;
    completion_.reset();
    link_->pairingFlowEnded();
    completion.complete(false);
    throw;
  }
  completing_ = false;
  completion_.reset();
  link_->pairingFlowEnded();
  completion.complete(adopted);
}

void SlavePairingFlow::abandonCompletion() {
  if (deferredExpiry_) publish(SlavePairingExpired{});
  deferredExpiry_ = false;
}

QCoro::Task<bool> SlavePairingFlow::persist(SlavePairing pairing) {
  auto self = shared_from_this();
  for (int attempt = 1; attempt <= options_.saveAttempts; ++attempt) {
    bool saved = false;
    try {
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
    return pairings->writePairing([pairings, credentials, masterId](SlavePairingStore::Writer& writer) {
      return removeHalfSaved(pairings, credentials, masterId, writer);
    });
  };
  co_await attempted(label, cleanUp);
  co_return false;
}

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
