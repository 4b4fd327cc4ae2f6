/*
 * Edits a draft scale profile, tries it on the running scale service and stores it. The field
 * setters copy the draft, change one part and pass it to updateDraft, which rechecks it, resets
 * the save result and informs the service. Frames, readings and device changes arrive only after
 * initialize has subscribed to the service. Saving writes to the local cache first, and that alone
 * decides between saved and failed; the remote copy follows in the background with its own flags.
 * On closing, the service is led back to the last saved profile, or disconnected when there is
 * none.
 */
#include "feature/scale_setup/cubit/scale_settings_cubit.h"

#include <QStringList>

#include "core/http/http_types.h"
#include "core/scale/scale_parser.h"
#include "core/scale/scale_service.h"
#include "core/scale/scale_settings_service.h"
#include "core/utils/unawaited.h"
#include "feature/scale_setup/service/scale_server_message.h"

namespace oklavo {

namespace {

ScalePreset makeCasErJr() {
  ScalePreset preset;
  preset.id = QStringLiteral("cas_er_jr");
  preset.label = QStringLiteral("CAS ER JR");
  // For "S  +12,50 kg" the groups are status "S", weight "+12,50" and unit "kg". The unit may be
  // missing, as in "S 5", but a line that starts with the number does not match.
  preset.profile.parser.regexPattern =
      QStringLiteral(R"(^(?<status>[A-Za-z]+)\s+(?<weight>[+-]?\s*\d+(?:[.,]\d+)?)\s*(?<unit>[A-Za-z]+)?)");
  preset.profile.parser.stableValue = QStringLiteral("S");
  return preset;
}

QString saveStatusName(ScaleSaveStatus status) {
  switch (status) {
    case ScaleSaveStatus::idle: return QStringLiteral("idle");
    case ScaleSaveStatus::saving: return QStringLiteral("saving");
    case ScaleSaveStatus::saved: return QStringLiteral("saved");
    case ScaleSaveStatus::failed: return QStringLiteral("failed");
  }
  return {};
}

QString saveIssueName(ScaleSaveIssue issue) {
  switch (issue) {
    case ScaleSaveIssue::noDevice: return QStringLiteral("noDevice");
    case ScaleSaveIssue::invalidRegex: return QStringLiteral("invalidRegex");
    case ScaleSaveIssue::invalidTerminator: return QStringLiteral("invalidTerminator");
    case ScaleSaveIssue::invalidPoll: return QStringLiteral("invalidPoll");
    case ScaleSaveIssue::invalidEndpoint: return QStringLiteral("invalidEndpoint");
  }
  return {};
}

// Reads s.draft, so it must run after a new draft is assigned. The pattern is checked here for
// every parser kind, whereas firstSaveIssue looks at it only for the regex kind.
void setValidity(ScaleSettingsState& s) {
  s.regexValid = RegexScaleParser::isValidPattern(s.draft.parser.regexPattern);
  s.terminatorValid = ScaleHex::isValid(s.draft.terminatorHex);
  s.pollCommandValid = ScaleHex::isValid(s.draft.pollCommandHex);
}

}  // namespace

const ScalePreset& ScalePreset::casErJr() {
  static const ScalePreset preset = makeCasErJr();
  return preset;
}

// The vector holds a copy of the preset, built on the first call; the returned reference stays
// valid afterwards.
const std::vector<ScalePreset>& ScalePreset::all() {
  static const std::vector<ScalePreset> presets{casErJr()};
  return presets;
}

QString ScaleSettingsState::toString() const {
  QStringList names;
  for (const ScaleDeviceInfo& d : devices) names << d.ref.toString();
  // The qualified oklavo::toString is needed because inside this member the plain name finds the
  // member itself and hides the free function.
  return QStringLiteral(
             "ScaleSettingsState(draft: %1, step: %2, devices: [%3], status: %4, terminalMode: %5, liveReading: %6, "
             "regexValid: %7, terminatorValid: %8, pollCommandValid: %9, saveStatus: %10, saveIssue: %11, "
             "remoteSaveFailed: %12, remoteSaveMessage: %13, hasSavedProfile: %14)")
      .arg(draft.toString())
      .arg(step)
      .arg(names.join(QStringLiteral(", ")), oklavo::toString(status),
           terminalMode == ScaleTerminalMode::text ? QStringLiteral("text") : QStringLiteral("hex"),
           liveReading ? liveReading->toString() : QStringLiteral("null"))
      .arg(regexValid)
      .arg(terminatorValid)
      .arg(pollCommandValid)
      .arg(saveStatusName(saveStatus), saveIssue ? saveIssueName(*saveIssue) : QStringLiteral("null"))
      .arg(remoteSaveFailed)
      .arg(remoteSaveMessage.value_or(QStringLiteral("null")))
      .arg(hasSavedProfile);
}

ScaleSettingsCubit::ScaleSettingsCubit(std::shared_ptr<ScaleService> service, std::shared_ptr<ScaleProfileCache> cache,
                                       std::shared_ptr<ScaleSettingsRepository> repository, TimerSource* timers)
    : BaseCubit(ScaleSettingsState{}),
      service_(std::move(service)),
      cache_(std::move(cache)),
      repository_(std::move(repository)),
      timers_(timers),
      terminal_(std::make_unique<ScaleTerminalLineBuffer>(timers)) {
  // Dereferences the service, which therefore must not be null; the cache and the repository may
  // be, as their uses test for it. The default draft is checked here so that the validity flags
  // match it before initialize runs.
  update([this](ScaleSettingsState& s) {
    s.status = service_->status();
    setValidity(s);
  });
}

ScaleSettingsCubit::~ScaleSettingsCubit() {
  // The screen closes the holder when it goes; one dropped without closing
  // still lets go of the scale's signals and puts the scale back.
  close();
}

// Reports a single issue, so the order of the tests decides which one the user sees first. The
// device test also has to lead because the next one dereferences it.
std::optional<ScaleSaveIssue> ScaleSettingsCubit::firstSaveIssue(const ScaleProfile& draft) {
  if (!draft.deviceRef) return ScaleSaveIssue::noDevice;
  if (draft.deviceRef->kind == ScaleTransportKind::tcp && !ScaleTcpEndpoint::tryParse(draft.deviceRef->portName)) {
    return ScaleSaveIssue::invalidEndpoint;
  }
  // A broken pattern left over in the draft does not block saving while another parser kind is
  // selected.
  if (draft.parser.kind == ScaleParserKind::regex && !RegexScaleParser::isValidPattern(draft.parser.regexPattern)) {
    return ScaleSaveIssue::invalidRegex;
  }
  if (!ScaleHex::isValid(draft.terminatorHex)) return ScaleSaveIssue::invalidTerminator;
  if (!ScaleHex::isValid(draft.pollCommandHex)) return ScaleSaveIssue::invalidPoll;
  return std::nullopt;
}

// An empty or oversized frame gives no sample at all; nothing is cut to fit. The bytes 53 20
// become the hex "5320", the text "S " and a length of 2.
std::optional<ScaleRawSample> ScaleSettingsCubit::rawSampleOf(const ScaleFrame& frame) {
  if (frame.bytes.isEmpty() || frame.bytes.size() > kMaxSampleBytes) return std::nullopt;
  ScaleRawSample sample;
  sample.hexData = QString::fromLatin1(frame.bytes.toHex().toUpper());
  // Latin-1 maps each byte to one character, so bytes outside ASCII are kept instead of failing to
  // decode.
  sample.text = QString::fromLatin1(frame.bytes);
  sample.byteLength = frame.bytes.size();
  sample.capturedAt = frame.at.toUTC().toString(Qt::ISODateWithMs);
  return sample;
}

QCoro::Task<void> ScaleSettingsCubit::initialize() {
  if (initialized_ || isClosed()) co_return;
  // Set before the first await, so a second call made while the cache is loading returns at once
  // and cannot subscribe twice.
  initialized_ = true;
  const std::weak_ptr<int> alive = alive_;
  const std::shared_ptr<ScaleProfileCache> cache = cache_;
  std::optional<ScaleProfile> stored;
  try {
    if (cache) stored = co_await cache->load<ScaleProfile>(&ScaleProfile::fromJson);
  } catch (...) {
    // A cache that cannot be read counts as one with nothing stored.
    stored.reset();
  }
  if (alive.expired() || isClosed()) co_return;
  // Stays empty when nothing was stored, even if the draft then starts from the service's active
  // profile; onClose tells the two cases apart by it.
  savedProfile_ = stored;
  // The stored profile wins, then the one active in the service, then the preset.
  ScaleProfile start = stored ? *stored : service_->activeProfile().value_or(ScalePreset::casErJr().profile);
  subscribe();
  update([&](ScaleSettingsState& s) {
    s.draft = std::move(start);
    s.status = service_->status();
    setValidity(s);
    s.hasSavedProfile = stored.has_value();
  });
  // Comes last so that the draft is already published while the devices are being listed.
  co_await refreshDevices();
}

void ScaleSettingsCubit::subscribe() {
  // Must exist before the readingReceived connection below, whose handler dereferences it.
  readings_ = std::make_unique<ThrottleLatest<ScaleReading>>(
      [this](const ScaleReading& reading) { update([&](ScaleSettingsState& s) { s.liveReading = reading; }); }, timers_);
  ScaleService* service = service_.get();
  links_.push_back(QObject::connect(service, &ScaleService::statusChanged, this,
                                    [this](const ScaleConnectionStatus& status) {
                                      update([&](ScaleSettingsState& s) { s.status = status; });
                                    }));
  links_.push_back(QObject::connect(service, &ScaleService::frameReceived, this, [this](const ScaleFrame& frame) {
    // Kept for two later uses: updateDraft parses it again after an edit, and save takes its raw
    // sample from it.
    lastFrame_ = frame;
    terminal_->add(frame);
  }));
  links_.push_back(QObject::connect(service, &ScaleService::readingReceived, this,
                                    [this](const ScaleReading& reading) { readings_->add(reading); }));
  // The watch is owned here for as long as the subscription lasts and is released in unsubscribe.
  deviceWatch_ = service_->watchDeviceChanges();
  links_.push_back(QObject::connect(deviceWatch_.get(), &ScaleDeviceWatch::changed, this,
                                    [this] { unawaited(refreshDevices()); }));
}

// Also works when subscribe never ran, since the list is then empty and readings_ is null. The
// links are cut before the cancel so that no signal can add another reading after it.
void ScaleSettingsCubit::unsubscribe() {
  for (const QMetaObject::Connection& link : links_) QObject::disconnect(link);
  links_.clear();
  deviceWatch_.reset();
  if (readings_) readings_->cancel();
}

QCoro::Task<void> ScaleSettingsCubit::refreshDevices() {
  if (isClosed()) co_return;
  const std::weak_ptr<int> alive = alive_;
  const std::shared_ptr<ScaleService> service = service_;
  std::vector<ScaleDeviceInfo> devices;
  try {
    devices = co_await service->listDevices();
  } catch (...) {
    // A failed listing publishes an empty list instead of keeping devices from an earlier one.
    devices.clear();
  }
  if (alive.expired()) co_return;
  update([&](ScaleSettingsState& s) { s.devices = std::move(devices); });
}

// Steps run from 0 to kLastStep inclusive; a number outside that range is ignored, not clamped.
void ScaleSettingsCubit::goToStep(int step) {
  if (step < 0 || step > kLastStep) return;
  update([&](ScaleSettingsState& s) { s.step = step; });
}

void ScaleSettingsCubit::updateDraft(ScaleProfile draft) {
  if (isClosed()) return;
  // Has to be worked out before the update, which overwrites the old draft it is compared with.
  const bool connectionEdited = !state().draft.sameConnectionAs(draft);
  update([&](ScaleSettingsState& s) {
    s.draft = draft;
    setValidity(s);
    // A saved or failed result described the previous draft, so an edit takes it back.
    s.saveStatus = ScaleSaveStatus::idle;
    s.saveIssue.reset();
  });
  service_->updateParsing(draft);
  // A link that keeps retrying goes on with the device and line settings
  // just typed, not with the ones it lost.
  if (connectionEdited && std::holds_alternative<ScaleReconnecting>(service_->status())) {
    unawaited(service_->reconnectWith(draft));
  }
  // Parses the last frame again with the new settings, so the effect of an edited pattern shows
  // without waiting for the scale to send.
  if (lastFrame_) {
    const ScaleReading reading = ScaleParserFactory::create(draft.parser)->parse(*lastFrame_);
    update([&](ScaleSettingsState& s) { s.liveReading = reading; });
  }
}

void ScaleSettingsCubit::selectDevice(const ScaleDeviceInfo& device) {
  ScaleProfile draft = state().draft;
  draft.deviceRef = device.ref;
  updateDraft(std::move(draft));
}

// Has no effect unless a TCP device is already chosen. The composed text is not checked here;
// firstSaveIssue refuses it at save time if it cannot be parsed.
void ScaleSettingsCubit::updateTcpEndpoint(const QString& host, const QString& port) {
  ScaleProfile draft = state().draft;
  if (!draft.deviceRef || draft.deviceRef->kind != ScaleTransportKind::tcp) return;
  draft.deviceRef->portName = ScaleTcpEndpoint::compose(host, port);
  updateDraft(std::move(draft));
}

void ScaleSettingsCubit::updateSerial(const SerialPortSettings& serial) {
  ScaleProfile draft = state().draft;
  draft.serial = serial;
  updateDraft(std::move(draft));
}

void ScaleSettingsCubit::updateParser(const ScaleParserConfig& parser) {
  ScaleProfile draft = state().draft;
  draft.parser = parser;
  updateDraft(std::move(draft));
}

void ScaleSettingsCubit::updateStability(const ScaleStabilityConfig& stability) {
  ScaleProfile draft = state().draft;
  draft.stability = stability;
  updateDraft(std::move(draft));
}

// Unusable hex is still kept in the draft, so the typed text is not lost; terminatorValid marks it
// and save refuses it.
void ScaleSettingsCubit::updateTerminatorHex(const QString& text) {
  ScaleProfile draft = state().draft;
  draft.terminatorHex = text;
  updateDraft(std::move(draft));
}

void ScaleSettingsCubit::updatePollCommandHex(const QString& text) {
  ScaleProfile draft = state().draft;
  draft.pollCommandHex = text;
  updateDraft(std::move(draft));
}

void ScaleSettingsCubit::updatePollIntervalMs(std::int64_t ms) {
  ScaleProfile draft = state().draft;
  draft.pollIntervalMs = ms;
  updateDraft(std::move(draft));
}

void ScaleSettingsCubit::updateAutoReconnect(bool on) {
  ScaleProfile draft = state().draft;
  draft.autoReconnect = on;
  updateDraft(std::move(draft));
}

// Leaves deviceRef and autoReconnect alone, so the chosen device survives a preset.
void ScaleSettingsCubit::applyPreset(const ScalePreset& preset) {
  ScaleProfile draft = state().draft;
  draft.serial = preset.profile.serial;
  draft.parser = preset.profile.parser;
  draft.stability = preset.profile.stability;
  draft.terminatorHex = preset.profile.terminatorHex;
  draft.pollCommandHex = preset.profile.pollCommandHex;
  draft.pollIntervalMs = preset.profile.pollIntervalMs;
  updateDraft(std::move(draft));
}

// Connects with the draft, not the saved profile, so settings can be tried before they are stored.
// The local pointer keeps the service alive across the await, and no member is touched after it.
QCoro::Task<void> ScaleSettingsCubit::connect() {
  if (isClosed()) co_return;
  const std::shared_ptr<ScaleService> service = service_;
  try {
    co_await service->connect(state().draft);
  } catch (...) {
    // The service reports a failed attempt as its status.
  }
}

QCoro::Task<void> ScaleSettingsCubit::disconnect() {
  if (isClosed()) co_return;
  const std::shared_ptr<ScaleService> service = service_;
  try {
    co_await service->disconnect();
  } catch (...) {
  }
}

void ScaleSettingsCubit::setTerminalMode(ScaleTerminalMode mode) {
  update([&](ScaleSettingsState& s) { s.terminalMode = mode; });
}

// Dropping the last frame matters as well: otherwise the next edit would parse it and bring the
// cleared reading back. A save before another frame arrives then carries no sample.
void ScaleSettingsCubit::clearTerminal() {
  terminal_->clear();
  lastFrame_.reset();
  update([](ScaleSettingsState& s) { s.liveReading.reset(); });
}

// Ignores a call while a save is marked as running. An invalid draft is refused before the cache
// is touched.
QCoro::Task<void> ScaleSettingsCubit::save() {
  if (isClosed() || state().saveStatus == ScaleSaveStatus::saving) co_return;
  if (const std::optional<ScaleSaveIssue> issue = firstSaveIssue(state().draft)) {
    update([&](ScaleSettingsState& s) {
      s.saveStatus = ScaleSaveStatus::failed;
      s.saveIssue = issue;
    });
    co_return;
  }
  update([](ScaleSettingsState& s) {
    s.saveStatus = ScaleSaveStatus::saving;
    s.saveIssue.reset();
    s.remoteSaveFailed = false;
    s.remoteSaveMessage.reset();
  });
  // The draft and the sample are fixed before the await, because edits and new frames may arrive
  // meanwhile. What is stored is thus the draft that was checked.
  const ScaleProfile draft = state().draft;
  const std::optional<ScaleRawSample> sample = lastFrame_ ? rawSampleOf(*lastFrame_) : std::nullopt;
  const std::weak_ptr<int> alive = alive_;
  const std::shared_ptr<ScaleProfileCache> cache = cache_;
  bool stored = false;
  try {
    // Without a cache the save counts as failed, since the condition stops before the await.
    stored = cache && co_await cache->save(draft.toJson());
  } catch (...) {
    stored = false;
  }
  if (alive.expired()) co_return;
  if (!stored) {
    // saveIssue was cleared above, so failed without an issue means the storing went wrong, not
    // that the draft was refused.
    update([](ScaleSettingsState& s) { s.saveStatus = ScaleSaveStatus::failed; });
    co_return;
  }
  // Updated only after the cache confirmed, so onClose never returns to a profile that was not
  // stored.
  savedProfile_ = draft;
  update([](ScaleSettingsState& s) {
    s.saveStatus = ScaleSaveStatus::saved;
    s.hasSavedProfile = true;
  });
  unawaited(service_->activate(draft));
  // The number marks this save as the newest. If save 1 is answered after save 2 has started its
  // own sync, 1 no longer equals 2 and the late result is dropped.
  unawaited(syncRemote(draft, sample, ++saveGeneration_));
}

// Takes its arguments by value because it runs on after save has returned and its locals are gone.
// A failure here leaves saveStatus at saved.
QCoro::Task<void> ScaleSettingsCubit::syncRemote(ScaleProfile saved, std::optional<ScaleRawSample> sample,
                                                 int generation) {
  const std::weak_ptr<int> alive = alive_;
  const std::shared_ptr<ScaleSettingsRepository> repository = repository_;
  bool failed = false;
  std::optional<QString> message;
  try {
    // Thrown to reach the general handler below, so a missing repository shows as a failed remote
    // save without a message.
    if (!repository) throw std::runtime_error("no scale settings repository");
    co_await repository->updateSerial(ScaleSerialSection::fromProfile(saved, std::move(sample)));
  } catch (const http::HttpFailure& e) {
    failed = true;
    message = scaleServerMessage(e);
  } catch (...) {
    failed = true;
  }
  if (alive.expired() || generation != saveGeneration_) co_return;
  if (message) {
    *message = message->trimmed();
    // A message of nothing but spaces is treated as none.
    if (message->isEmpty()) message.reset();
  }
  update([&](ScaleSettingsState& s) {
    s.remoteSaveFailed = failed;
    s.remoteSaveMessage = message;
  });
}

void ScaleSettingsCubit::onClose() {
  // Comes first so that status changes caused by the calls below no longer reach this cubit.
  unsubscribe();
  terminal_->dispose();
  const std::shared_ptr<ScaleService> service = service_;
  if (!service || service->isDisposed()) return;
  // With nothing saved, a connection that was only tried is dropped. If the draft differs from the
  // saved profile, the saved one is activated again; if they are equal, the service is left as it
  // is.
  if (!savedProfile_) {
    unawaited(service->disconnect());
  } else if (!(*savedProfile_ == state().draft)) {
    unawaited(service->activate(*savedProfile_));
  }
}

}  // namespace oklavo
