#pragma once
// "Bağlantıyı kopar": the button that cuts the till link at once, laid over
// every page by the page shell, on a master and on a linked till alike. It
// shows while a user is signed in and either this till's session server has
// a connected till or this till's master link is connected; the state is
// sampled once a second.
//
// Pressed on a master, every connected till is put on hold one after the
// other (sent DISCONNECT, its session closed, and refused until it asks to
// resume); pressed on a linked till, its master link is disconnected.

#include <QCoroTask>
#include <QObject>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <QtQml/qqmlregistration.h>

#include "core/utils/clock.h"

namespace oklavo {

class LocalMasterServer;
class SlaveLinkControl;

// Where the button reads the till's state; the registry's services unless replaced.
struct InstantDisconnectSources {
  // The token cache is registered and a user is signed in.
  std::function<bool()> userSignedIn;
  // The active session server when the master runtime is registered, else null.
  std::function<std::shared_ptr<LocalMasterServer>()> masterServer;
  // The linked till's master link when registered, else null.
  std::function<std::shared_ptr<SlaveLinkControl>()> slaveLink;

  static InstantDisconnectSources registry();
};

class InstantDisconnectButtonModel : public QObject {
  Q_OBJECT
  QML_ELEMENT
  Q_PROPERTY(bool live READ live NOTIFY liveChanged)
  Q_PROPERTY(QString text READ text CONSTANT)

 public:
  static constexpr qint64 kTickMs = 1000;

  explicit InstantDisconnectButtonModel(QObject* parent = nullptr);
  ~InstantDisconnectButtonModel() override;

  // For tests: other sources and another timer source (before `start`).
  void setSources(InstantDisconnectSources sources) { sources_ = std::move(sources); }
  void setTimers(TimerSource* timers) { timers_ = timers ? timers : &defaultTimers(); }

  bool live() const { return live_; }
  QString text() const;

  Q_INVOKABLE void start();
  Q_INVOKABLE void stop();
  // The button's press.
  Q_INVOKABLE void press();
  QCoro::Task<void> disconnectNow();
  void recompute();

  Q_SIGNAL void liveChanged();

 private:
  InstantDisconnectSources sources_ = InstantDisconnectSources::registry();
  TimerSource* timers_;
  TimerHandle tick_;
  bool live_ = false;
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace oklavo
