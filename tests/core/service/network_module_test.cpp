/*
 * Starts a local back-end, sends one POST through the client that NetworkModule builds, and checks
 * the base URL, the three timeouts and the headers and body as the server received them.
 */
#include "core/service/network_module.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "tests/support/async.h"
#include "testing/backend/backend_server.h"

namespace oklavo {
namespace {

using namespace std::chrono_literals;

TEST(NetworkModule, ClientSendsTheAppHeadersToTheBaseUrl) {
  sim::BackendServer server;
  ASSERT_TRUE(server.listen());
  // Echoes the request body, so the call gets a proper answer while the server records what
  // arrived.
  server.route("POST", "/App/Echo", [](const sim::SimRequest& r) { return sim::SimResponse::envelope(*r.json); });

  auto client = NetworkModule::apiClient(server.baseUrl(), QStringLiteral("1.0.11"), QStringLiteral("ExternalDevice"));
  EXPECT_EQ(client->baseUrl(), server.baseUrl());
  EXPECT_EQ(client->connectTimeout(), 30s);
  EXPECT_EQ(client->sendTimeout(), 30s);
  EXPECT_EQ(client->receiveTimeout(), 30s);

  const auto response = testing::awaitTask(client->post(QStringLiteral("/App/Echo"), http::Json{{"a", 1}}), 5s);
  EXPECT_EQ(response.statusCode, 200);
  // Fatal on purpose: front() on an empty list would be undefined behaviour.
  ASSERT_EQ(server.requests().size(), 1u);
  const auto& seen = server.requests().front();
  EXPECT_EQ(seen.header(QStringLiteral("Content-Type")), QStringLiteral("application/json"));
  EXPECT_EQ(seen.header(QStringLiteral("Accept")), QStringLiteral("application/json"));
  EXPECT_EQ(seen.header(QStringLiteral("AppVersion")), QStringLiteral("1.0.11"));
  EXPECT_EQ(seen.header(QStringLiteral("ClientType")), QStringLiteral("ExternalDevice"));
  // The parentheses keep the comma inside the braces from splitting the macro's arguments.
  EXPECT_EQ(seen.json, (sim::Json{{"a", 1}}));
}

}  // namespace
}  // namespace oklavo
