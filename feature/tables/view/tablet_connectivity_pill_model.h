#pragma once
// The pill at the end of the tablet table plan's brand block: "Çevrimiçi"
// while the sales, basket and collection hubs are all connected, else
// "Çevrimdışı"; no pill at all while the session mode bypasses the hubs.
// It follows the three hubs' connection events from its creation to its
// removal and reads their states again on each of them (never on a timer).

#include <QObject>
#include <QPointer>
#include <QString>
#include <QtQml/qqmlregistration.h>
#include <array>
#include <functional>

namespace oklavo {

namespace hub {
class PersistentHubService;
}

class TabletConnectivityPillModel : public QObject {
  Q_OBJECT
  QML_ELEMENT
  Q_PROPERTY(bool shown READ shown NOTIFY changed)
  Q_PROPERTY(bool online READ online NOTIFY changed)
  Q_PROPERTY(QString text READ text NOTIFY changed)

 public:
  // Sales, basket, collection: the order in which they are asked.
  using Hubs = std::array<hub::PersistentHubService*, 3>;

  // The registry's three hubs and session mode.
  explicit TabletConnectivityPillModel(QObject* parent = nullptr);
  // A hub that is null counts as not connected.
  TabletConnectivityPillModel(Hubs hubs, std::function<bool()> hubsBypassed, QObject* parent = nullptr);

  bool shown() const { return !bypassed_; }
  bool online() const { return allConnected_; }
  QString text() const;

  Q_SIGNAL void changed();

 private:
  void recompute();

  std::array<QPointer<hub::PersistentHubService>, 3> hubs_;
  std::function<bool()> hubsBypassed_;
  bool allConnected_ = false;
  bool bypassed_ = false;
};

}  // namespace oklavo
