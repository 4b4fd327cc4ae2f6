#pragma once
// A test against the simulated back-end's sales point and scale settings,
// the till signed in with a till token they accept.

#include <gtest/gtest.h>

#include "testing/backend/sales_point_endpoints.h"
#include "testing/backend/scale_settings_endpoints.h"
#include "testing/backend/sim_sessions.h"
#include "tests/support/async.h"
#include "tests/support/sim_session.h"

namespace oklavo::testing {

class ScaleBackEndTest : public SimSessionTest {
 protected:
  void SetUp() override {
    SimSessionTest::SetUp();
    sim::registerSalesPointEndpoints(server);
    sim::registerScaleSettingsEndpoints(server);
    ASSERT_TRUE(awaitTask(tokens()->setPosToken(sim::SimSessions::of(server).issueTillToken(QStringLiteral("4827153")))));
  }
};

}  // namespace oklavo::testing
