#pragma once
// The scale setup wizard's state: a draft profile edited step by step
// (connection, raw data, parsing, save) while the one scale link of the
// process follows every edit live, the listed devices, the link's status, the
// newest parsed reading and the outcome of the last save. Raw frames go to the
// terminal buffer, never through the state. Saving stores the draft on this
// till, makes it the scale's profile and sends its serial section to the
// back-end; a refused send never undoes the local save and is reported.
// Leaving without saving puts the scale back on the stored profile, or
// disconnects it when none is stored.

#include <QString>
#include <memory>
#include <optional>
#include <vector>

#include "core/cache/scale_profile_cache.h"
#include "core/scale/scale_frame.h"
#include "core/scale/scale_profile.h"
#include "core/scale/scale_reading.h"
#include "core/scale/scale_settings_document.h"
#include "core/scale/scale_state.h"
#include "core/scale/scale_stream_throttle.h"
#include "core/scale/scale_transport.h"
#include "core/scale/scale_utilities.h"
#include "core/utils/base_cubit.h"

namespace oklavo {

class ScaleService;
class ScaleDeviceWatch;
class ScaleSettingsRepository;

enum class ScaleTerminalMode { text, hex };
enum class ScaleSaveStatus { idle, saving, saved, failed };
enum class ScaleSaveIssue { noDevice, invalidRegex, invalidTerminator, invalidPoll, invalidEndpoint };

// A named, fixed set-up of a known scale model.
struct ScalePreset {
  QString id;
  QString label;
  ScaleProfile profile;
  bool operator==(const ScalePreset&) const = default;

  static const std::vector<ScalePreset>& all();
  static const ScalePreset& casErJr();
};

struct ScaleSettingsState {
  ScaleProfile draft = ScalePreset::casErJr().profile;
  int step = 0;
  std::vector<ScaleDeviceInfo> devices;
  ScaleConnectionStatus status = ScaleDisconnected{};
  ScaleTerminalMode terminalMode = ScaleTerminalMode::text;
  std::optional<ScaleReading> liveReading;
  bool regexValid = true;
  bool terminatorValid = true;
  bool pollCommandValid = true;
  ScaleSaveStatus saveStatus = ScaleSaveStatus::idle;
  std::optional<ScaleSaveIssue> saveIssue;
  bool remoteSaveFailed = false;
  std::optional<QString> remoteSaveMessage;
  bool hasSavedProfile = false;

  bool operator==(const ScaleSettingsState&) const = default;
  QString toString() const;
};

class ScaleSettingsCubit : public BaseCubit<ScaleSettingsState> {
 public:
  static constexpr int kLastStep = 3;
  // The largest frame sent along as the raw sample.
  static constexpr qsizetype kMaxSampleBytes = 2048;

  ScaleSettingsCubit(std::shared_ptr<ScaleService> service, std::shared_ptr<ScaleProfileCache> cache,
                     std::shared_ptr<ScaleSettingsRepository> repository, TimerSource* timers = nullptr);
  ~ScaleSettingsCubit() override;
  QString cubitName() const override { return QStringLiteral("ScaleSettingsCubit"); }

  // The first reason the draft cannot be saved, none when it can.
  static std::optional<ScaleSaveIssue> firstSaveIssue(const ScaleProfile& draft);
  // The frame as the back-end keeps it; none for an empty or too long frame.
  static std::optional<ScaleRawSample> rawSampleOf(const ScaleFrame& frame);

  // None of these throws.
  QCoro::Task<void> initialize();
  QCoro::Task<void> refreshDevices();
  void goToStep(int step);
  void nextStep() { goToStep(state().step + 1); }
  void previousStep() { goToStep(state().step - 1); }
  void selectDevice(const ScaleDeviceInfo& device);
  void updateTcpEndpoint(const QString& host, const QString& port);
  void updateSerial(const SerialPortSettings& serial);
  void updateParser(const ScaleParserConfig& parser);
  void updateStability(const ScaleStabilityConfig& stability);
  void updateTerminatorHex(const QString& text);
  void updatePollCommandHex(const QString& text);
  void updatePollIntervalMs(std::int64_t ms);
  void updateAutoReconnect(bool on);
  void applyPreset(const ScalePreset& preset);
  QCoro::Task<void> connect();
  QCoro::Task<void> disconnect();
  void setTerminalMode(ScaleTerminalMode mode);
  void clearTerminal();
  QCoro::Task<void> save();

  // What the raw-data terminal shows.
  ScaleTerminalLineBuffer& terminal() { return *terminal_; }
  const std::optional<ScaleProfile>& savedProfile() const { return savedProfile_; }

 protected:
  void onClose() override;

 private:
  template <typename F>
  void update(F change) {
    ScaleSettingsState next = state();
    change(next);
    emit(std::move(next));
  }
  void updateDraft(ScaleProfile draft);
  void subscribe();
  void unsubscribe();
  QCoro::Task<void> syncRemote(ScaleProfile saved, std::optional<ScaleRawSample> sample, int generation);

  std::shared_ptr<ScaleService> service_;
  std::shared_ptr<ScaleProfileCache> cache_;
  std::shared_ptr<ScaleSettingsRepository> repository_;
  TimerSource* timers_;
  std::unique_ptr<ScaleTerminalLineBuffer> terminal_;
  std::unique_ptr<ThrottleLatest<ScaleReading>> readings_;
  std::unique_ptr<ScaleDeviceWatch> deviceWatch_;
  std::vector<QMetaObject::Connection> links_;
  std::optional<ScaleProfile> savedProfile_;
  std::optional<ScaleFrame> lastFrame_;
  // Only the newest save's back-end answer is shown.
  int saveGeneration_ = 0;
  bool initialized_ = false;
  std::shared_ptr<int> alive_ = std::make_shared<int>(0);
};

}  // namespace oklavo
