#pragma once
// The cover of a linked till that has lost its master: while slave mode is
// on, a user is signed in and the master link has been looking for its
// master (connecting, or not found) for at least 3 seconds, a dimmed layer
// with a spinner and "POS cihazına bağlanılıyor" covers the page and takes
// every tap.
//
// The status is sampled once a second, so the cover shows 3 to about 5
// seconds after the trouble starts and goes within a second after it ends.
// A change between connecting and not found keeps the start of the trouble.
// Without the token cache or the master link in the registry (or while the
// registry is reset) it never shows.

#include <QDateTime>
#include <QObject>
#include <QString>
#include <chrono>
#include <functional>
#include <optional>
#include <QtQml/qqmlregistration.h>

#include "core/till_link/slave/slave_link_status.h"
#include "core/utils/clock.h"

namespace oklavo {

bool shouldShowSlaveReconnecting(bool userSignedIn, bool slaveMode, SlaveLinkStatus status,
                                 std::chrono::microseconds inTrouble);

// Where the cover reads the till's state; the registry's services unless replaced.
struct SlaveReconnectingSources {
  // Whether the token cache and the master link are both registered.
  std::function<bool()> available;
  std::function<bool()> userSignedIn;
  std::function<bool()> slaveMode;
  std::function<SlaveLinkStatus()> status;

  static SlaveReconnectingSources registry();
};

class SlaveReconnectingOverlayModel : public QObject {
  Q_OBJECT
  QML_ELEMENT
  Q_PROPERTY(bool shown READ shown NOTIFY shownChanged)
  Q_PROPERTY(QString text READ text CONSTANT)

 public:
  explicit SlaveReconnectingOverlayModel(QObject* parent = nullptr);
  ~SlaveReconnectingOverlayModel() override;

  // For tests: other sources and another clock.
  void setSources(SlaveReconnectingSources sources) { sources_ = std::move(sources); }

  bool shown() const { return shown_; }
  QString text() const;

  // Starts the once-a-second sampling (the cover is inserted); `stop` ends it.
  Q_INVOKABLE void start();
  Q_INVOKABLE void stop();

  Q_SIGNAL void shownChanged();

 private:
  void refresh();

  SlaveReconnectingSources sources_ = SlaveReconnectingSources::registry();
  Clock& clock_;
  TimerSource& timers_;
  TimerHandle tick_;
  bool shown_ = false;
  std::optional<QDateTime> troubleStart_;
};

}  // namespace oklavo
