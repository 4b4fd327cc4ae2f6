#pragma once
// Recording stand-ins for the services the session start drives.

#include <QStringList>
#include <memory>
#include <set>
#include <stdexcept>

#include "core/service/hub_connection_starter.h"
#include "core/service/pending_payment_sales_drain_service.h"
#include "core/session/session_mode_resolver.h"

namespace oklavo::testing {

// Every step lands in one shared journal, so tests can check the order.
using Journal = std::shared_ptr<QStringList>;
inline Journal newJournal() { return std::make_shared<QStringList>(); }

class RecordingHubs : public HubConnectionStarter {
 public:
  explicit RecordingHubs(Journal journal) : journal_(std::move(journal)) {}
  std::set<PersistentHub> connected;  // hubs that come up on connect
  std::set<PersistentHub> failing;    // hubs whose connect throws

  void startConnectivityCoordinator() override { *journal_ << QStringLiteral("coordinator"); }
  QCoro::Task<void> connect(PersistentHub hub) override {
    *journal_ << QStringLiteral("connect ") + persistentHubName(hub);
    if (failing.count(hub)) throw std::runtime_error("hub down");
    up_.insert(hub);
    co_return;
  }
  bool isConnected(PersistentHub hub) const override { return up_.count(hub) && connected.count(hub); }
  QCoro::Task<void> initializeEvents(PersistentHub hub) override {
    *journal_ << QStringLiteral("initialize ") + persistentHubName(hub);
    co_return;
  }

 private:
  Journal journal_;
  std::set<PersistentHub> up_;
};

class RecordingDrain : public PendingPaymentSalesDrainService {
 public:
  explicit RecordingDrain(Journal journal) : journal_(std::move(journal)) {}
  QCoro::Task<void> drainOnceIfNeeded() override {
    *journal_ << QStringLiteral("drain");
    co_return;
  }

 private:
  Journal journal_;
};

class FixedSessionMode : public SessionModeResolver {
 public:
  SessionModeInfo mode;
  bool fail = false;
  // Written to the journal on every resolve, when set.
  Journal journal;
  QString label;

  QCoro::Task<SessionModeInfo> resolve() override {
    if (journal) *journal << label;
    if (fail) throw std::runtime_error("mode unknown");
    co_return mode;
  }
};

}  // namespace oklavo::testing

#include "feature/device_registration/service/device_registration_service.h"

namespace oklavo::testing {

// Answers every registration with a 200 envelope, writing "sent" to the journal.
class RecordingRegistrationService : public DeviceRegistrationService {
 public:
  explicit RecordingRegistrationService(Journal journal)
      : DeviceRegistrationService(nullptr), journal_(std::move(journal)) {}
  int calls = 0;
  QCoro::Task<ApiResult<Json>> registerDeviceInfo(std::optional<QString>, RegisterDeviceInfoRequest) override {
    ++calls;
    *journal_ << QStringLiteral("sent");
    ApiResult<Json> reply;
    reply.meta = ApiMeta{};
    reply.meta->statusCode = 200;
    co_return reply;
  }

 private:
  Journal journal_;
};

}  // namespace oklavo::testing
