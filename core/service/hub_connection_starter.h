#pragma once
// Starting the three persistent hubs (basket, sales, collection) after a
// session begins: the connectivity coordinator first, then each hub's
// connection and its event handlers.
//
// `HubConnectionStarter` is the door to the hub services;
// `LiveHubConnectionStarter` opens the real connections.

#include <QCoroTask>
#include <QString>
#include <functional>
#include <memory>

namespace oklavo {

enum class PersistentHub { basket, sales, collection };

// "BasketPersistentHub", "SalesPersistentHub", "CollectionPersistentHub".
QString persistentHubName(PersistentHub hub);

class HubConnectionStarter {
 public:
  virtual ~HubConnectionStarter() = default;
  // Starts the coordinator that follows network and link changes for the
  // three hubs; a second call does nothing.
  virtual void startConnectivityCoordinator() = 0;
  // Opens the hub's connection unless one runs or no token is available.
  virtual QCoro::Task<void> connect(PersistentHub hub) = 0;
  virtual bool isConnected(PersistentHub hub) const = 0;
  // Registers the hub's message handlers.
  virtual QCoro::Task<void> initializeEvents(PersistentHub hub) = 0;
};

namespace hub {
class HubConnectivityCoordinator;
class PersistentHubService;
}  // namespace hub

// The starter over the three hub services and the connectivity coordinator.
// Each hub's event initialisation is its message layer's `initialize`; a hub
// without a message layer yet has none and only logs that.
class LiveHubConnectionStarter : public HubConnectionStarter {
 public:
  struct Hub {
    std::shared_ptr<hub::PersistentHubService> service;
    std::function<QCoro::Task<void>()> initializeEvents;
  };
  LiveHubConnectionStarter(std::shared_ptr<hub::HubConnectivityCoordinator> coordinator, Hub basket, Hub sales,
                           Hub collection);
  void startConnectivityCoordinator() override;
  QCoro::Task<void> connect(PersistentHub hub) override;
  bool isConnected(PersistentHub hub) const override;
  QCoro::Task<void> initializeEvents(PersistentHub hub) override;

 private:
  const Hub& of(PersistentHub hub) const;
  std::shared_ptr<hub::HubConnectivityCoordinator> coordinator_;
  Hub basket_;
  Hub sales_;
  Hub collection_;
};

// Who starts the hubs; it decides the log prefix and the per-hub steps.
enum class HubStartOrigin {
  // After a session found at start: the event handlers are initialised
  // only when the hub came up.
  splash,
  // Right after a user sign-in: the event handlers are initialised in any
  // case (they check the connection themselves).
  login,
};

// One hub: connect, then (see HubStartOrigin) initialise its event handlers,
// each outcome logged. Never throws.
QCoro::Task<void> startPersistentHub(std::shared_ptr<HubConnectionStarter> starter, PersistentHub hub,
                                     HubStartOrigin origin);

// Starts the coordinator, then the three hubs concurrently, and waits for
// all three. Throws only what starting the coordinator throws.
QCoro::Task<void> startAllPersistentHubs(std::shared_ptr<HubConnectionStarter> starter, HubStartOrigin origin);

}  // namespace oklavo
