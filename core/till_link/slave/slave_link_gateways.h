#pragma once
// A linked till's card collections and sales-hub requests run on its
// master, each as one request over the link:
//
//   SlaveLinkCollectionGateway  COLLECTION_REQUEST, answered by one
//                               COLLECTION_RESULT (at most 30 s waiting for
//                               a session, 300 s in all); link problems come
//                               back as an outcome, never as an exception
//   SlaveLinkSalesRelay         SALES_REQUEST, whose answers come back as
//                               SALES_EVENT messages at any time; `send`
//                               throws (with the text the screens show) when
//                               the request cannot reach the master

#include <QCoroTask>
#include <QString>
#include <chrono>
#include <functional>
#include <memory>

#include "core/till_link/slave/slave_master_link.h"
#include "core/till_link/slave_collection_gateway.h"
#include "core/till_link/till_link_ports.h"
#include "core/utils/event_channel.h"

namespace oklavo {


// The text is the one shown to the cashier.
class SlaveSalesRelayError : public std::runtime_error {
 public:
  explicit SlaveSalesRelayError(const QString& message)
      : std::runtime_error(message.toStdString()), message_(message) {}
  const QString& message() const { return message_; }

 private:
  QString message_;
};

class SlaveLinkCollectionGateway final : public SlaveCollectionGateway {
 public:
  static constexpr std::chrono::milliseconds kConnectWait{30000};
  static constexpr std::chrono::milliseconds kTimeLimit{300000};

  // `newRequestId` gives a random UUID (version 4) when unset.
  explicit SlaveLinkCollectionGateway(std::shared_ptr<SlaveMasterLink> link,
                                      std::function<QString()> newRequestId = {});

  QCoro::Task<CardCollectionOutcome> collect(CardCollectionDeviceRequest request) override;
  bool isConnected() const override;

  // What the cashier sees when the link request ended without an answer.
  static CardCollectionOutcome failureOutcome(const LinkRequestFailed& failure);

 private:
  std::shared_ptr<SlaveMasterLink> link_;
  std::function<QString()> newRequestId_;
};

class SlaveLinkSalesRelay final : public SlaveSalesRelay {
 public:
  static constexpr std::chrono::milliseconds kConnectWait{30000};
  static constexpr std::chrono::milliseconds kTimeLimit{30000};
  static constexpr int kAttempts = 3;

  // Each sales event of the master (its type and payload); in the program
  // `SalesPersistentHubEvents::dispatchRelayedMessage`.
  using EventSink = std::function<void(const QString& type, const Json& payload)>;

  SlaveLinkSalesRelay(std::shared_ptr<SlaveMasterLink> link, EventSink events,
                      std::function<QString()> newRequestId = {});

  QCoro::Task<void> send(SalesRelayMessage message) override;
  bool isConnected() const override;

  // Listens to the link's sales events (once); `stop` ends it.
  void start();
  void stop();
  bool listening() const { return subscription_ != nullptr; }

 private:
  std::shared_ptr<SlaveMasterLink> link_;
  EventSink events_;
  std::function<QString()> newRequestId_;
  std::unique_ptr<EventSubscription> subscription_;
};

}  // namespace oklavo
