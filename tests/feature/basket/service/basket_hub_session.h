#pragma once
// A signed-in till on the simulated back-end, with its REST client and its
// basket hub service (not yet connected): what the tests of the basket over
// the real basket hub start from.

#include <gtest/gtest.h>

#include <chrono>
#include <memory>

#include "core/hub/persistent_hub_service.h"
#include "core/http/http_client.h"
#include "tests/core/hub/hub_test_world.h"
#include "tests/feature/support/session_fixture.h"
#include "tests/support/async.h"
#include "tests/support/manual_clock.h"

namespace oklavo::testing {

class BasketHubSessionTest : public ::testing::Test {
 protected:
  void SetUp() override {
    using namespace std::chrono_literals;
    ASSERT_TRUE(awaitTask(session.tokens->setUserToken(world.token)));
    client = std::make_shared<http::HttpClient>(world.server.baseUrl());
    client->setTimeouts(2s, 2s, 2s);
    auto tokens = session.tokens;
    const hub::PersistentHubEnvironment env = world.environment([tokens] { return tokens->userToken(); });
    service = std::make_shared<hub::BasketPersistentHubService>(env);
  }

  // The REST requests the back-end took on `path`.
  std::size_t rest(const QString& path) const { return world.server.requestsTo(path).size(); }

  HubWorld world;
  ManualClock clock;
  SessionFixture session;
  std::shared_ptr<http::HttpClient> client;
  std::shared_ptr<hub::BasketPersistentHubService> service;
};

}  // namespace oklavo::testing
