// The link's two background duties: while the cashier keeps it down, it
// asks every few seconds whether a master wants it back; when the device's
// network changes, it checks at once that the live session still answers.

#include <QNetworkInformation>
#include <QObject>
#include <nlohmann/json.hpp>

#include "core/diagnostics/log_categories.h"
#include "core/till_link/relay_hub_transport.h"
#include "core/till_link/slave/slave_link_session.h"
#include "core/till_link/slave/slave_master_link.h"
#include "core/till_link/slave_relay_paths.h"
#include "core/utils/project_logger.h"
#include "core/utils/unawaited.h"

namespace oklavo {

namespace {

void wakeLog(const QString& line) { ProjectLogger::info(lcTillLink(), line); }

// Clears the flag on each way out of the coroutine, an early co_return or an exception included.
// It holds a reference into the link, so it must be declared after the `self` that keeps the link
// alive and is destroyed before it.
struct WakeFlagGuard {
  bool& flag;
  ~WakeFlagGuard() { flag = false; }
};

}  // namespace

// The timer holds a weak pointer, so a pending poll does not keep the link alive. The generation
// is taken now; a tick that outlives a later connect or switch fails the `current` checks in
// `pollWake`.
void SlaveMasterLink::startWakeWatch() {
  std::weak_ptr<SlaveMasterLink> weak = weak_from_this();
  const quint64 generation = generation_;
  wakeTimer_ = timers_.repeating(timings_.wakePollInterval, [weak, generation] {
    if (auto link = weak.lock()) unawaited(link->pollWake(generation));
  });
}

// One round asks the active master on the LAN, then through the relay, then the other saved
// masters. The first yes ends the round with `connect` or `switchTo`, and both of these clear the
// manual-disconnect mark.
QCoro::Task<void> SlaveMasterLink::pollWake(quint64 generation) {
  auto self = shared_from_this();
  // A round can outlast the 4 s interval, since a single probe may already take 3 s. Ticks that
  // fall into a running round are dropped instead of piling up.
  if (wakePollRunning_) co_return;
  if (!pairing_ || !pairing_->record.manuallyDisconnected) co_return;
  wakePollRunning_ = true;
  [[maybe_unused]] WakeFlagGuard guard{wakePollRunning_};
  // A copy, because `pairing_` can be replaced or reset during the awaits below.
  const SlavePairing active = *pairing_;
  bool woken = false;
  const std::optional<MasterResolution> resolution = co_await resolvePairing(active);
  if (resolution) {
    try {
      woken = co_await wakeProbe_(resolution->address, active.deviceId);
    } catch (...) {
      woken = false;
    }
  }
  if (!woken && current(generation)) woken = co_await relayWakeProbe(active.deviceId);
  // The probes take seconds in which the cashier may have connected, switched or forgotten the
  // master. Acting on an outdated yes would tear down what that newer call built.
  if (!current(generation)) co_return;
  if (woken) {
    wakeLog(QStringLiteral("SlaveLink: master bağlanmamı istedi"));
    co_await connect();
    co_return;
  }
  const std::optional<QString> other = co_await findWakingSavedMaster(active, generation);
  if (other && current(generation)) {
    wakeLog(QStringLiteral("SlaveLink: kayıtlı başka master bağlanmamı istedi master=") + *other);
    co_await switchTo(*other);
  }
}

// Goes through the saved masters in stored order and returns the first that answers yes, the LAN
// before the relay for each of them. An unreadable store gives none. The generation is checked
// between probes, so a long list stops soon after another operation takes over.
QCoro::Task<std::optional<QString>> SlaveMasterLink::findWakingSavedMaster(SlavePairing active, quint64 generation) {
  auto self = shared_from_this();
  std::vector<SlavePairingRecord> records;
  try {
    records = co_await store_->loadAll();
  } catch (...) {
    co_return std::nullopt;
  }
  for (const SlavePairingRecord& record : records) {
    if (record.masterId == active.record.masterId) continue;
    if (!current(generation)) co_return std::nullopt;
    if (co_await savedMasterWakesOnLan(record, active.deviceId)) co_return record.masterId;
    if (!current(generation)) co_return std::nullopt;
    if (co_await savedMasterWakesOnRelay(record.masterId, active.deviceId)) co_return record.masterId;
  }
  co_return std::nullopt;
}

// A missing resolver, an unresolved master and a failing probe all count as no, so one unreachable
// master does not stop the search through the others.
QCoro::Task<bool> SlaveMasterLink::savedMasterWakesOnLan(SlavePairingRecord record, QString slaveDeviceId) {
  auto self = shared_from_this();
  try {
    if (!resolver_) co_return false;
    // Named, as in `resolvePairing`: a braced temporary inside the awaiting
    // expression would be destroyed twice.
    const MasterAddress address{record.host, record.port};
    auto resolving = resolver_->resolve(address, record.masterId);
    const std::optional<MasterResolution> resolution = co_await std::move(resolving);
    if (!resolution) co_return false;
    co_return co_await wakeProbe_(resolution->address, slaveDeviceId);
  } catch (...) {
    co_return false;
  }
}

// The opener is closed after a failed open as well as after an answer, before the next saved
// master is tried with it. A failure to close is logged and leaves the answer as it was.
QCoro::Task<bool> SlaveMasterLink::savedMasterWakesOnRelay(QString masterId, QString slaveDeviceId) {
  auto self = shared_from_this();
  if (!savedOpener_) co_return false;
  std::shared_ptr<relay::SavedMasterRelayOpener> opener = savedOpener_;
  bool answer = false;
  try {
    std::shared_ptr<relay::RelayHubTransport> transport = co_await opener->open(slaveDeviceId, masterId);
    if (transport) answer = co_await askWake(transport, slaveDeviceId);
  } catch (...) {
    answer = false;
  }
  try {
    co_await opener->close();
  } catch (...) {
    wakeLog(QStringLiteral("SlaveLink: kayitli master relay kapatilamadi"));
  }
  co_return answer;
}

// Opens the relay path of the active master just to ask, and closes the transport again whatever
// the answer. The early returns happen while there is no transport yet, so they leave nothing
// open.
QCoro::Task<bool> SlaveMasterLink::relayWakeProbe(QString slaveDeviceId) {
  auto self = shared_from_this();
  if (!relayPath_) co_return false;
  std::shared_ptr<relay::SlaveRelayLinkPath> path = relayPath_;
  std::shared_ptr<relay::RelayHubTransport> transport;
  bool answer = false;
  try {
    if (!(co_await path->hasIdentity())) co_return false;
    transport = co_await path->open();
    if (!transport) co_return false;
    answer = co_await askWake(transport, slaveDeviceId);
  } catch (...) {
    answer = false;
  }
  if (transport) {
    try {
      co_await transport->close();
    } catch (...) {
      wakeLog(QStringLiteral("SlaveLink: relay uyandirma kapatilamadi"));
    }
  }
  co_return answer;
}

// Sends one WAKE frame and judges the first thing that comes back. A frame, the end of the
// transport and the 3 s limit all complete the same `first`, so the wait below ends in each case.
QCoro::Task<bool> SlaveMasterLink::askWake(std::shared_ptr<LinkTransport> transport, QString slaveDeviceId) {
  auto self = shared_from_this();
  // The first frame back, or none when the transport ended or nothing came
  // in time.
  Completer<std::optional<QString>> first;
  transport->listen({[first](const LinkFrame& frame) mutable {
                       const QString* text = std::get_if<QString>(&frame);
                       // A binary frame becomes an empty text, which ends the wait at once and is
                       // read as no further down.
                       first.complete(text ? std::optional(*text) : std::optional(QString()));
                     },
                     {},
                     [first]() mutable { first.complete(std::nullopt); }});
  TimerHandle limit =
      timers_.singleShot(timings_.wakeProbeTimeout, [first]() mutable { first.complete(std::nullopt); });
  const Json wake = {{"v", 1}, {"type", "WAKE"}, {"device_id", slaveDeviceId.toStdString()}, {"payload", Json::object()}};
  try {
    transport->send(QString::fromStdString(wake.dump()));
  } catch (...) {
    co_return false;
  }
  const std::optional<QString> answer = co_await first.task();
  limit.cancel();
  transport->listen({{}, {}, {}});
  if (!answer || answer->isEmpty()) co_return false;
  // Parsing without exceptions turns malformed text into a value that is not an object, so it
  // leaves by the next line. A reply of {"type":"WAKE","payload":{"wake":true}} gives true; with
  // "wake":1 or "wake":"true" it gives false, because the field must be a boolean.
  const Json frame = Json::parse(answer->toStdString(), nullptr, false);
  if (!frame.is_object()) co_return false;
  const auto type = frame.find("type");
  if (type == frame.end() || !type->is_string() || type->get<std::string>() != "WAKE") co_return false;
  const auto payload = frame.find("payload");
  if (payload == frame.end() || !payload->is_object()) co_return false;
  const auto woken = payload->find("wake");
  co_return woken != payload->end() && woken->is_boolean() && woken->get<bool>();
}

// Subscribes once in the link's life, however often `start` runs. The flag is set before the
// attempt, so a platform without network reports is logged once and not tried again.
void SlaveMasterLink::watchNetwork() {
  if (watchingNetwork_) return;
  watchingNetwork_ = true;
  if (!networkChanges_) return;
  std::weak_ptr<SlaveMasterLink> weak = weak_from_this();
  try {
    networkSubscription_ = networkChanges_([weak] {
      auto link = weak.lock();
      if (!link || link->disposed_) return;
      // The check runs 400 ms after the report, which gives the device time to settle on its new
      // network.
      link->debounceTimer_ = link->timers_.singleShot(link->timings_.networkDebounce, [weak] {
        if (auto link = weak.lock()) unawaited(link->onNetworkChanged());
      });
    });
  } catch (...) {
    wakeLog(QStringLiteral("SlaveLink: ağ değişimi dinlenemedi"));
  }
}

// A live session that still answers is kept, so a harmless network change costs one ping.
// Otherwise the link starts over with `attempt_` at 0, which also cuts short a reconnect wait that
// may have grown to 30 s.
QCoro::Task<void> SlaveMasterLink::onNetworkChanged() {
  auto self = shared_from_this();
  if (!pairing_ || pairing_->record.manuallyDisconnected) co_return;
  if (status_ == SlaveLinkStatus::unpaired || status_ == SlaveLinkStatus::removed ||
      status_ == SlaveLinkStatus::disconnectedByUser) {
    co_return;
  }
  if (session_ && session_->authenticated) {
    std::shared_ptr<Session> session = session_;
    const quint64 generation = generation_;
    if (co_await isSessionResponsive(session)) co_return;
    // The probe may have waited up to 3 s. If the link moved on meanwhile, the session it judged
    // is no longer the one to renew.
    if (generation != generation_ || session_ != session) co_return;
  }
  wakeLog(QStringLiteral("SlaveLink: ağ değişti, bağlantı yenileniyor"));
  const quint64 generation = bump();
  cancelTimers();
  co_await closeSession();
  if (current(generation) && pairing_ && !pairing_->record.manuallyDisconnected) beginConnecting();
}

// Callers asking about the same session at the same time share one probe: the first sends the
// ping, the others wait for its answer. The completer is copied out because `probe_` may belong to
// another session by the time the answer arrives.
QCoro::Task<bool> SlaveMasterLink::isSessionResponsive(std::shared_ptr<Session> session) {
  auto self = shared_from_this();
  if (probe_ && probe_->session == session) co_return co_await probe_->answer.task();
  probe_ = Probe{session, Completer<bool>(), Completer<bool>()};
  Completer<bool> answer = probe_->answer;
  const bool responsive = co_await probeResponsiveness(session);
  answer.complete(responsive);
  if (probe_ && probe_->session == session) probe_.reset();
  co_return responsive;
}

// `onFrame` completes `pong` when a pong arrives on this session, so the reply to a regular
// keep-alive ping counts too. Without one the limit answers false after 3 s.
QCoro::Task<bool> SlaveMasterLink::probeResponsiveness(std::shared_ptr<Session> session) {
  auto self = shared_from_this();
  if (!probe_) co_return false;
  Completer<bool> pong = probe_->pong;
  if (!send(session, LocalMessageType::ping)) co_return false;
  TimerHandle limit = timers_.singleShot(timings_.wakeProbeTimeout, [pong]() mutable { pong.complete(false); });
  co_return co_await pong.task();
}

// Builds the default network source. It throws when Qt has no backend that reports reachability,
// and `watchNetwork` catches that and carries on without network reports.
SlaveMasterLink::NetworkChanges SlaveMasterLink::platformNetworkChanges() {
  return [](std::function<void()> onChange) -> std::unique_ptr<EventSubscription> {
    if (!QNetworkInformation::instance() &&
        !QNetworkInformation::loadBackendByFeatures(QNetworkInformation::Feature::Reachability)) {
      throw std::runtime_error("no network information backend");
    }
    QNetworkInformation* information = QNetworkInformation::instance();
    auto context = std::make_shared<QObject>();
    // Consecutive identical reports count once.
    auto last = std::make_shared<int>(int(information->reachability()));
    QObject::connect(information, &QNetworkInformation::reachabilityChanged, context.get(),
                     [onChange, last](QNetworkInformation::Reachability reachability) {
                       if (int(reachability) == *last) return;
                       *last = int(reachability);
                       onChange();
                     });
    // The subscription owns the context object. Ending it destroys the object, and Qt then drops
    // the connection made with it as receiver, so `onChange` is not called afterwards.
    return std::make_unique<EventSubscription>([context]() mutable { context.reset(); });
  };
}

}  // namespace oklavo
