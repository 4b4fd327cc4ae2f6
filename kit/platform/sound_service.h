#pragma once
// The alert beep (a product or barcode not found, a price of zero): one short
// sound played on the machine's default audio output.
//
// Playing never fails to the caller and never waits for the sound: without
// an audio output (a headless machine, CI) or with a sound that cannot be
// decoded, the failure is logged once per service and the call returns.

#include <QCoroTask>
#include <QString>
#include <QUrl>

#include <memory>

#include "core/media/media_module.h"

namespace oklavo {

class SoundService {
 public:
  virtual ~SoundService() = default;
  // Starts the beep; completes once playing started or was given up.
  virtual QCoro::Task<void> playBeep() = 0;
};

// The real player over Qt Multimedia (the media module, loaded on the first
// beep, as is the sound). Without the module the beep is given up on and
// logged like a machine without audio.
class MultimediaSoundService final : public SoundService {
 public:
  static constexpr const char* kBeepAsset = "qrc:/assets/voice/beep_voice.wav";

  explicit MultimediaSoundService(QUrl source = QUrl(QString::fromLatin1(kBeepAsset)));
  // `module` in place of the loaded module (tests: none, or another one).
  MultimediaSoundService(QUrl source, MediaModuleSource module);
  ~MultimediaSoundService() override;

  QCoro::Task<void> playBeep() override;

  // How many beeps were handed to the audio output, and whether playing
  // has been given up on (the failure was logged).
  int started() const { return started_; }
  bool failureLogged() const { return failureLogged_; }
  // Why playing was given up on ("no audio output", ...); empty until then.
  QString lastFailure() const { return lastFailure_; }

 private:
  void fail(const QString& why);

  QUrl source_;
  MediaModuleSource module_;
  std::unique_ptr<media::BeepPlayer> player_;
  int started_ = 0;
  bool failureLogged_ = false;
  QString lastFailure_;
};

// Plays nothing; counts the beeps (tests, and tills that must stay silent).
class SilentSoundService final : public SoundService {
 public:
  QCoro::Task<void> playBeep() override {
    ++beeps_;
    co_return;
  }
  int beeps() const { return beeps_; }

 private:
  int beeps_ = 0;
};

}  // namespace oklavo
