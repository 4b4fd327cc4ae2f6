/*
 * Keeps one scale connected and turns its bytes into readings. An attempt closes the old link,
 * finds the stored device among the listed ones, opens it and subscribes to its byte channel; each
 * chunk then runs through the frame decoder, the parser and the stability detector and leaves as
 * signals. A lost link or a failed retry can set a timer for the next attempt. Much of this
 * suspends in coroutines, so `generation_` numbers the attempts: a newer attempt, `disconnect` or
 * `dispose` raises it, and an attempt that resumes with an old number stops.
 */
#include "core/scale/scale_service.h"

#include <algorithm>

#include "core/scale/scale_transport_factory.h"
#include "core/utils/exception_text.h"
#include "core/utils/unawaited.h"

namespace oklavo {

// ------------------------------------------------------------ matcher

namespace ScaleDeviceMatcher {
// Tries the marks in order among devices of the stored kind: serial number, vendor and product id,
// port name. A stored mark that is not found falls through to the next: with serial "A1" and ids
// 10/20 stored, a listed "B2" with 10/20 is chosen when no "A1" is there. Of several matches the
// first listed wins.
std::optional<ScaleDeviceInfo> match(const ScaleDeviceRef& stored, const std::vector<ScaleDeviceInfo>& listed) {
  std::vector<const ScaleDeviceInfo*> candidates;
  for (const auto& d : listed) {
    if (d.ref.kind == stored.kind) candidates.push_back(&d);
  }
  // No marks are compared for TCP; `attempt` passes the stored endpoint itself as the one
  // candidate.
  if (stored.kind == ScaleTransportKind::tcp) {
    if (candidates.empty()) return std::nullopt;
    return *candidates.front();
  }
  auto first = [&](auto predicate) -> const ScaleDeviceInfo* {
    const auto it = std::find_if(candidates.begin(), candidates.end(), predicate);
    return it == candidates.end() ? nullptr : *it;
  };
  const ScaleDeviceInfo* found = nullptr;
  if (stored.serialNumber && !stored.serialNumber->isEmpty()) {
    found = first([&](const ScaleDeviceInfo* d) { return d->ref.serialNumber == stored.serialNumber; });
  }
  // One id other than 0 is enough to try this step, but both must be equal: stored 10/0 matches
  // only a listed 10/0. Without the test, a stored 0/0 would match any device listed with no ids.
  if (!found && (stored.vendorId != 0 || stored.productId != 0)) {
    found = first([&](const ScaleDeviceInfo* d) {
      return d->ref.vendorId == stored.vendorId && d->ref.productId == stored.productId;
    });
  }
  if (!found && stored.portName && !stored.portName->isEmpty()) {
    found = first([&](const ScaleDeviceInfo* d) { return d->ref.portName == stored.portName; });
  }
  if (!found) return std::nullopt;
  return *found;
}
}  // namespace ScaleDeviceMatcher

// A transport destroyed before the watch has left a null pointer here and is passed over.
ScaleDeviceWatch::~ScaleDeviceWatch() {
  for (const auto& t : watched_) {
    if (t) t->unwatchDevices();
  }
}

// ------------------------------------------------------------ service

ScaleService::ScaleService(std::vector<ScaleTransportKind> kinds, std::shared_ptr<ScaleProfileCache> cache,
                           TransportMaker maker, Clock* clock, TimerSource* timers)
    : kinds_(std::move(kinds)), cache_(std::move(cache)), maker_(std::move(maker)), clock_(clock), timers_(timers) {
  if (!maker_) {
    maker_ = [timers](ScaleTransportKind kind) { return ScaleTransportFactory::forKind(kind, timers); };
  }
}

ScaleService::~ScaleService() {
  disposed_ = true;
  for (const auto& link : linkSubscription_) QObject::disconnect(link);
}

std::shared_ptr<ScaleService> ScaleService::forPlatform(std::shared_ptr<ScaleProfileCache> cache) {
  return std::make_shared<ScaleService>(ScaleTransportFactory::kindsForPlatform(), std::move(cache));
}

// Creates the transport on first use and keeps it. A maker that returns null leaves the slot
// empty, so the next call tries again; `attempt` reports that case as `openFailed`.
ScaleTransport& ScaleService::transportFor(ScaleTransportKind kind) {
  auto& slot = transports_[kind];
  if (!slot) {
    auto made = maker_(kind);
    if (!made) throw ScaleTransportException(QStringLiteral("no transport"), ScaleTransportErrorCode::generic);
    slot = std::move(made);
  }
  return *slot;
}

// A kind that throws adds nothing and does not stop the rest. The kinds are copied because the
// service may be destroyed during a wait, after which the loop ends with what it has.
QCoro::Task<std::vector<ScaleDeviceInfo>> ScaleService::listDevices() {
  QPointer<ScaleService> self(this);
  std::vector<ScaleDeviceInfo> all;
  const auto kinds = kinds_;
  for (const auto kind : kinds) {
    if (!self) break;
    std::vector<ScaleDeviceInfo> listed;
    bool ok = true;
    try {
      ScaleTransport& transport = transportFor(kind);
      listed = co_await transport.listDevices();
    } catch (...) {
      ok = false;
    }
    if (ok) all.insert(all.end(), listed.begin(), listed.end());
  }
  co_return all;
}

std::unique_ptr<ScaleDeviceWatch> ScaleService::watchDeviceChanges() {
  auto watch = std::make_unique<ScaleDeviceWatch>();
  for (const auto kind : kinds_) {
    try {
      ScaleTransport& transport = transportFor(kind);
      QObject::connect(&transport, &ScaleTransport::deviceListMayHaveChanged, watch.get(), &ScaleDeviceWatch::changed);
      transport.watchDevices();
      // Noted only after `watchDevices` has returned, so the watch's destructor does not end a
      // watch that never began.
      watch->watched_.emplace_back(&transport);
    } catch (...) {
    }
  }
  return watch;
}

// The status is stored before the signal goes out, so a handler that asks the service for it sees
// the new one.
void ScaleService::publish(ScaleConnectionStatus status) {
  if (disposed_ || status == status_) return;
  status_ = std::move(status);
  Q_EMIT statusChanged(status_);
}

// Replacing the objects drops whatever the old decoder and detector had gathered, so it does not
// mix with data handled under the new settings.
void ScaleService::rebuildPipeline(const ScaleProfile& profile) {
  decoder_ = std::make_unique<ScaleFrameDecoder>(profile.maxFrameBytes, ScaleHex::parseOrEmpty(profile.terminatorHex), clock_);
  parser_ = ScaleParserFactory::create(profile.parser);
  stability_ = std::make_unique<ScaleStabilityDetector>(profile.stability);
}

// Clears the link's state before waiting for the close. Signals from the closing channel then
// reach no handler and cannot start `linkLost`, and a second call during the wait finds no
// transport and returns. No member is touched after the wait, as the service may be gone by then.
QCoro::Task<void> ScaleService::tearDown() {
  pollTimer_.cancel();
  for (const auto& link : linkSubscription_) QObject::disconnect(link);
  linkSubscription_.clear();
  ScaleTransport* transport = linkTransport_;
  linkTransport_ = nullptr;
  linkChannel_.reset();
  connectedProfile_.reset();
  if (!transport) co_return;
  try {
    co_await transport->close();
  } catch (...) {
  }
}

// Raising the number first makes an attempt that is still waiting stale. `forReconnect` decides
// only where a failure leads: to another timed try if the profile allows it, or to `ScaleFailed`.
QCoro::Task<void> ScaleService::attempt(ScaleProfile profile, bool forReconnect) {
  QPointer<ScaleService> self(this);
  const int mine = ++generation_;
  co_await tearDown();
  if (!self || stale(mine)) co_return;
  activeProfile_ = profile;
  rebuildPipeline(profile);
  if (!profile.deviceRef) {
    publish(ScaleFailed{ScaleConnectionFailure::noDeviceSelected, std::nullopt});
    co_return;
  }
  if (reconnectAttempts_ > 0) {
    publish(ScaleReconnecting{reconnectAttempts_});
  } else {
    publish(ScaleConnecting{});
  }
  const ScaleDeviceRef device = *profile.deviceRef;
  std::optional<Failure> failure;
  try {
    ScaleTransport& transport = transportFor(device.kind);
    QPointer<ScaleTransport> guard(&transport);
    std::vector<ScaleDeviceInfo> candidates;
    if (device.kind == ScaleTransportKind::tcp) {
      candidates.push_back(ScaleDeviceInfo{device, QStringLiteral("TCP"), std::nullopt});
    } else {
      candidates = co_await transport.listDevices();
    }
    if (!self || stale(mine) || !guard) co_return;
    const auto matched = ScaleDeviceMatcher::match(device, candidates);
    if (!matched) {
      failure = Failure{ScaleConnectionFailure::deviceNotFound, std::nullopt};
    } else {
      // Opens the listed device rather than the stored one, because its port may have changed: a
      // scale stored on COM3 and found by serial number on COM5 is opened on COM5.
      co_await transport.open(matched->ref, profile.serial);
      // A stale attempt leaves what it opened to the next open of the same
      // transport, which closes it first: closing it here could end the link
      // of the attempt that overtook this one.
      if (!self || stale(mine) || !guard) co_return;
      linkTransport_ = &transport;
      linkChannel_ = transport.bytes();
      auto* channel = linkChannel_.get();
      linkSubscription_.push_back(
          QObject::connect(channel, &ScaleByteChannel::chunkReceived, this, [this](const QByteArray& c) { handleBytes(c); }));
      // Both ways a link can end carry this attempt's number, so that `linkLost` can ignore a link
      // that a newer attempt has replaced.
      linkSubscription_.push_back(QObject::connect(channel, &ScaleByteChannel::failed, this,
                                                   [this, mine] { unawaited(linkLost(mine)); }));
      linkSubscription_.push_back(
          QObject::connect(channel, &ScaleByteChannel::done, this, [this, mine] { unawaited(linkLost(mine)); }));
      // Kept apart from `activeProfile_`, which `updateParsing` may replace while the link stays
      // open; `activate` compares against the settings the link was opened with.
      connectedProfile_ = profile;
      reconnectAttempts_ = 0;
      publish(ScaleConnected{});
      startPolling();
      // The link may have ended between open and now.
      if (channel->isClosed()) unawaited(linkLost(mine));
    }
  } catch (const ScaleTransportException& e) {
    const auto reason = e.code() == ScaleTransportErrorCode::permissionDenied ? ScaleConnectionFailure::permissionDenied
                        : e.code() == ScaleTransportErrorCode::deviceNotFound ? ScaleConnectionFailure::deviceNotFound
                                                                               : ScaleConnectionFailure::openFailed;
    failure = Failure{reason, e.message()};
  } catch (...) {
    failure = Failure{ScaleConnectionFailure::openFailed, currentExceptionText()};
  }
  // An overtaken attempt keeps its failure to itself, or it would overwrite the status of the
  // newer one.
  if (!failure || !self || stale(mine)) co_return;
  if (forReconnect && profile.autoReconnect) {
    scheduleReconnect(profile);
  } else {
    publish(ScaleFailed{failure->reason, failure->detail});
  }
}

// The first four tries use delay entries 0 to 3 and later ones stay at entry 3: with
// `reconnectAttempts_` at 0 this publishes try 1 and waits entry 0, with 5 it publishes try 6 and
// waits entry 3.
void ScaleService::scheduleReconnect(const ScaleProfile& profile) {
  const int n = reconnectAttempts_;
  reconnectAttempts_ = n + 1;
  const qint64 delay = kReconnectDelaysMs[std::min(n, 3)];
  publish(ScaleReconnecting{n + 1});
  reconnectTimer_ = timersOr(timers_).singleShot(delay, [this, profile] {
    // `updateParsing` may run during the delay, so the framing, parser and polling settings come
    // from the profile active when the timer fires. Device and serial line stay those of the
    // scheduled profile, since the active one may name no device.
    ScaleProfile next = profile;
    if (activeProfile_) {
      next.parser = activeProfile_->parser;
      next.stability = activeProfile_->stability;
      next.terminatorHex = activeProfile_->terminatorHex;
      next.pollCommandHex = activeProfile_->pollCommandHex;
      next.pollIntervalMs = activeProfile_->pollIntervalMs;
      next.maxFrameBytes = activeProfile_->maxFrameBytes;
    }
    unawaited(attempt(next, true));
  });
}

QCoro::Task<void> ScaleService::linkLost(int generation) {
  if (stale(generation)) co_return;
  QPointer<ScaleService> self(this);
  const auto active = activeProfile_;
  co_await tearDown();
  if (!self || stale(generation) || !active) co_return;
  if (active->autoReconnect) {
    // Each lost link starts again from the shortest count, so its first retry is try 1.
    reconnectAttempts_ = 0;
    scheduleReconnect(*active);
  } else {
    publish(ScaleDisconnected{});
  }
}

// Cancelling first lets a repeated call replace the timer, or stop polling when the new profile
// has no command or no positive interval.
void ScaleService::startPolling() {
  pollTimer_.cancel();
  if (!activeProfile_ || !linkTransport_) return;
  const QByteArray command = ScaleHex::parseOrEmpty(activeProfile_->pollCommandHex);
  if (command.isEmpty() || activeProfile_->pollIntervalMs <= 0) return;
  QPointer<ScaleTransport> transport(linkTransport_);
  pollTimer_ = timersOr(timers_).repeating(activeProfile_->pollIntervalMs, [transport, command] {
    if (!transport) return;
    // The coroutine takes its data as parameters, which live in its own frame; captures would end
    // with this lambda while a write is still waiting. A failed write is dropped and the next tick
    // tries again.
    auto quietly = [](QPointer<ScaleTransport> t, QByteArray bytes) -> QCoro::Task<void> {
      try {
        if (t) co_await t->write(bytes);
      } catch (...) {
      }
    };
    unawaited(quietly(transport, command));
  });
}

void ScaleService::handleBytes(const QByteArray& chunk) {
  if (!decoder_ || disposed_) return;
  QPointer<ScaleService> self(this);
  for (const ScaleFrame& frame : decoder_->add(chunk)) {
    // A handler of either signal may destroy or dispose of the service, so this is checked again
    // before each use of its members.
    if (!self || disposed_) return;
    Q_EMIT frameReceived(frame);
    if (!self || disposed_ || !parser_) return;
    Q_EMIT readingReceived(stability_->apply(parser_->parse(frame)));
  }
}

// The count of 0 makes the status read as connecting, and `false` makes a failure show at once. A
// link lost after it was opened is still retried if the profile says so.
QCoro::Task<void> ScaleService::connect(ScaleProfile profile) {
  reconnectTimer_.cancel();
  reconnectAttempts_ = 0;
  co_await attempt(std::move(profile), false);
}

QCoro::Task<void> ScaleService::disconnect() {
  QPointer<ScaleService> self(this);
  // Raised before the wait, so that an attempt in progress stops when it resumes instead of
  // connecting again.
  ++generation_;
  reconnectTimer_.cancel();
  reconnectAttempts_ = 0;
  co_await tearDown();
  if (self) publish(ScaleDisconnected{});
}

// An open link with the same device and line settings is kept and only the parsing changes. A
// profile without a device also changes only the parsing, whatever the link's state.
QCoro::Task<void> ScaleService::activate(ScaleProfile profile) {
  if ((isScaleConnected(status_) && connectedProfile_ && connectedProfile_->sameConnectionAs(profile)) ||
      !profile.deviceRef) {
    updateParsing(profile);
    co_return;
  }
  co_await connect(std::move(profile));
}

void ScaleService::updateParsing(const ScaleProfile& profile) {
  activeProfile_ = profile;
  rebuildPipeline(profile);
  if (isScaleConnected(status_)) startPolling();
}

// Keeps `reconnectAttempts_`, so the delays continue where they were: if it is 2 and this try
// fails under `autoReconnect`, try 3 is scheduled.
QCoro::Task<void> ScaleService::reconnectWith(ScaleProfile profile) {
  if (disposed_ || !std::holds_alternative<ScaleReconnecting>(status_)) co_return;
  reconnectTimer_.cancel();
  co_await attempt(std::move(profile), true);
}

// True means that a stored device was found and tried, not that it is connected; the outcome comes
// through the status. An exception from loading the profile passes to the caller.
QCoro::Task<bool> ScaleService::autoConnect() {
  QPointer<ScaleService> self(this);
  std::optional<ScaleProfile> stored;
  if (cache_) stored = co_await cache_->load<ScaleProfile>(&ScaleProfile::fromJson);
  if (!self || disposed_ || !stored || !stored->deviceRef) co_return false;
  reconnectAttempts_ = 0;
  co_await attempt(*stored, true);
  co_return true;
}

QCoro::Task<void> ScaleService::dispose() {
  if (disposed_) co_return;
  QPointer<ScaleService> self(this);
  // Set before the first wait, which silences `publish`: no disconnected status is sent for this
  // closing.
  disposed_ = true;
  ++generation_;
  reconnectTimer_.cancel();
  co_await tearDown();
  std::vector<QPointer<ScaleTransport>> transports;
  for (auto& entry : transports_) transports.emplace_back(entry.second.get());
  for (const auto& transport : transports) {
    if (!self) co_return;
    try {
      if (transport) co_await transport->close();
    } catch (...) {
    }
  }
}

}  // namespace oklavo

#include "moc_scale_service.cpp"
