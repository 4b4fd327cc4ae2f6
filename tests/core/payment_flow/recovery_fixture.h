#pragma once
// A signed-in till against the simulated back-end's sale endpoints, with a
// recovery gate on a manual clock, a scriptable PAVO gateway and the
// recovery coordinator's dependencies over them.

#include <memory>

#include "core/payment_flow/payment_device_recovery_coordinator.h"
#include "core/service/cache_service.h"
#include "core/service/payment_service.h"
#include "testing/backend/sale_endpoints.h"
#include "tests/support/fake_payment_gateway.h"
#include "tests/support/manual_clock.h"
#include "tests/support/sale_ledger_session.h"

namespace oklavo::testing {

class RecoveryFixture : public SaleLedgerSessionTest {
 protected:
  void SetUp() override {
    SaleLedgerSessionTest::SetUp();
    settings = Locator::instance().get<CacheService>();
    gate = PaymentDeviceRecoveryGate::testing({.clock = &clock, .timers = &clock});
  }

  // Commits over REST to the simulated back-end; gateways by id from `gatewayFor`.
  PaymentDeviceRecoveryCoordinatorDeps coordinatorDeps() {
    PaymentDeviceRecoveryCoordinatorDeps d;
    d.settings = [this] { return settings; };
    d.gate = [this] { return gate; };
    d.routes = [] {
      RecoveryRouteServices r;
      r.payments = Locator::instance().get<PaymentService>();
      return r;
    };
    d.gatewayForId = [this](const QString& id) { return gatewayFor(id); };
    d.clock = &clock;
    return d;
  }

  virtual std::shared_ptr<const PaymentDeviceGateway> gatewayFor(const QString& id) {
    return id == QLatin1String("pavo") ? pavo : nullptr;
  }

  ManualClock clock;
  std::shared_ptr<CacheService> settings;
  std::shared_ptr<PaymentDeviceRecoveryGate> gate;
  std::shared_ptr<FakePaymentGateway> pavo = std::make_shared<FakePaymentGateway>();
};

}  // namespace oklavo::testing
