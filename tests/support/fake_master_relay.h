#pragma once
// A scriptable master relay of the till link: a test delivers a linked
// till's device messages and closes pairings; what is sent to a pairing is
// recorded, and the next send can be made to fail.

#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <stdexcept>
#include <utility>
#include <vector>

#include "core/hub/hub_messages.h"
#include "core/till_link/relay_hub_client.h"
#include "core/till_link/till_link_ports.h"

namespace oklavo::testing {

class FakeMasterRelay : public MasterRelayCoordinator {
 public:
  std::unique_ptr<EventSubscription> deviceMessages(std::function<void(const Json&)> onMessage) override {
    return messages_.listen(std::move(onMessage));
  }
  std::unique_ptr<EventSubscription> pairingClosed(std::function<void(const QString&)> onClosed) override {
    return closed_.listen(std::move(onClosed));
  }
  QCoro::Task<void> confirmReceipt(QString messageId) override {
    confirmed.push_back(messageId);
    co_return;
  }
  bool bridgeActive() const override { return bridge; }
  QStringList joinedPairingIds() const override { return joined; }
  QCoro::Task<void> sendMasterDeviceMessageToPairing(QString pairingId, Json envelope) override {
    if (failWith) {
      const auto reason = *failWith;
      failWith.reset();
      throw RelaySendException(reason);
    }
    if (failOther) {
      failOther = false;
      throw std::runtime_error("relay broke");
    }
    sent.push_back({pairingId, envelope});
    co_return;
  }

  // A linked till's device message arrives (to every listener).
  QString deliver(const QString& type, Json payload) {
    const Json envelope = hub::SalesPersistentMessage(hub::PersistentMessage::create(type, std::move(payload))).toJson();
    messages_.emit(envelope);
    return QString::fromStdString(envelope["messageId"].get<std::string>());
  }
  // This very envelope arrives (again).
  void deliverEnvelope(const Json& envelope) { messages_.emit(envelope); }
  void close(const QString& pairingId) { closed_.emit(pairingId); }
  std::vector<Json> sentOfType(const char* type) const {
    std::vector<Json> out;
    for (const auto& [pairing, envelope] : sent) {
      if (envelope["type"] == type) out.push_back(envelope);
    }
    return out;
  }

  bool bridge = true;
  QStringList joined = {QStringLiteral("p1"), QStringLiteral("p2")};
  std::optional<RelaySendException::Reason> failWith;
  bool failOther = false;
  std::vector<std::pair<QString, Json>> sent;
  std::vector<QString> confirmed;

 private:
  relay::RelayStream<Json> messages_;
  relay::RelayStream<QString> closed_;
};

}  // namespace oklavo::testing
