#pragma once
// Watches the three persistent hub connections (sales, basket, collection)
// and asks for the connection-lost dialog when a connection that had been up
// stays lost for 8 s, and for its hide when all three are up again. It is
// unarmed until all three have been connected together, ignores losses for
// 5 s after that, stays quiet while offline, on the sign-in screens and
// while the session mode runs without hubs. New hub instances (after a
// registry reset) are found by a check every 30 s; the network-status holder
// is taken from the registry again after every reset.

#include <QDateTime>
#include <QMetaObject>
#include <QObject>
#include <QPointer>
#include <QtQml/qqml.h>
#include <array>
#include <optional>

#include "kit/widgets/connection_dialog_presenter.h"
#include "kit/widgets/connection_lost_dialog.h"
#include "core/utils/clock.h"

namespace oklavo {

namespace hub {
class PersistentHubService;
}
class NetworkStatusCubit;

class ConnectionLostMonitor : public QObject {
  Q_OBJECT
  QML_ELEMENT
  Q_PROPERTY(bool connecting READ connecting NOTIFY connectingChanged)
  Q_PROPERTY(oklavo::ConnectionDialogPresenter* presenter READ presenter CONSTANT)
  Q_PROPERTY(oklavo::ConnectionLostDialogModel* dialog READ dialog NOTIFY dialogChanged)
  // The registry reset generation last seen: the page shell keys its banner with it.
  Q_PROPERTY(int resetGeneration READ resetGeneration NOTIFY resetGenerationChanged)
 public:
  static constexpr qint64 kRefreshMs = 1000;
  static constexpr qint64 kServiceCheckMs = 30000;
  static constexpr qint64 kDebounceMs = 500;
  static constexpr qint64 kGraceMs = 5000;
  static constexpr qint64 kShowDelayMs = 8000;

  explicit ConnectionLostMonitor(QObject* parent = nullptr);
  ConnectionLostMonitor(ConnectionDialogPresenter& presenter, Clock* clock, TimerSource* timers, QObject* parent = nullptr);
  ~ConnectionLostMonitor() override;

  // The view was first shown: subscribe and start the periodic checks.
  Q_INVOKABLE void start();
  // The view is torn down. A dialog already shown stays.
  Q_INVOKABLE void stop();

  bool connecting() const { return connecting_; }
  ConnectionDialogPresenter* presenter() const { return presenter_; }
  ConnectionLostDialogModel* dialog() const { return dialog_; }
  bool isArmed() const { return armed_; }
  bool isShowPending() const { return showTimer_.isActive(); }

  Q_SIGNAL void connectingChanged();
  Q_SIGNAL void dialogChanged();
  Q_SIGNAL void resetGenerationChanged();
  int resetGeneration() const { return networkGeneration_ < 0 ? 0 : networkGeneration_; }

 private:
  void resubscribe();
  // Whether the hubs followed are the registered ones (true without any).
  bool followsCurrentHubs() const;
  void syncWithCurrentServices();
  void refreshConnecting();
  void followNetworkStatus();
  void onNetworkStatusChanged();
  void updateDialog();
  void trackLostMoment();
  void decide();
  void startGracePeriod();
  void onShowTimer();
  bool isOffline() const;
  bool hubsIntentionallyOff() const;
  bool isOnAuthScreen() const;
  bool allConnected() const;
  void reconnectAll();
  void hideDialog();
  void setConnecting(bool value);

  ConnectionDialogPresenter* presenter_;
  Clock& clock_;
  TimerSource& timers_;
  bool started_ = false;
  std::array<QMetaObject::Connection, 3> hubSubscriptions_;
  std::array<QPointer<hub::PersistentHubService>, 3> watched_;
  std::array<bool, 3> connected_{false, false, false};
  QMetaObject::Connection networkSubscription_;
  QPointer<NetworkStatusCubit> network_;
  int networkGeneration_ = -1;
  std::optional<QDateTime> lostMoment_;
  bool armed_ = false;
  bool grace_ = false;
  bool connecting_ = false;
  TimerHandle refreshTimer_;
  TimerHandle serviceCheckTimer_;
  TimerHandle debounceTimer_;
  TimerHandle graceTimer_;
  TimerHandle showTimer_;
  QPointer<ConnectionLostDialogModel> dialog_;
};

}  // namespace oklavo
