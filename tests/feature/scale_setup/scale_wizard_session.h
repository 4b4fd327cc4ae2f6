#pragma once
// A signed-in till against the simulated back-end (sales point and scale
// settings endpoints), with a simulated scale that the till reaches through
// pseudo-terminal serial ports; each test plugs in the ports it needs.

#include <memory>

#include "core/scale/serial_port_backend.h"
#include "testing/backend/sales_point_endpoints.h"
#include "testing/backend/scale_settings_endpoints.h"
#include "testing/backend/sim_sessions.h"
#include "testing/scale_sim/simulated_scale.h"
#include "tests/support/async.h"
#include "tests/support/sim_session.h"

namespace oklavo::testing {

class ScaleWizardSession : public SimSessionTest {
 protected:
  void SetUp() override {
    ports = std::make_shared<scale_sim::PtySerialBackend>(scale);
    installed = std::make_unique<SerialPortBackendOverride>(ports);
    SimSessionTest::SetUp();
    sim::registerSalesPointEndpoints(server);
    sim::registerScaleSettingsEndpoints(server);
    ASSERT_TRUE(awaitTask(tokens()->setPosToken(sim::SimSessions::of(server).issueTillToken(QStringLiteral("4827153")))));
    scale.setWeight(1.25);
    scale.setInterval(50);
  }
  void TearDown() override {
    SimSessionTest::TearDown();
    installed.reset();
  }

  scale_sim::SimulatedScale scale;
  std::shared_ptr<scale_sim::PtySerialBackend> ports;
  std::unique_ptr<SerialPortBackendOverride> installed;
};

}  // namespace oklavo::testing
