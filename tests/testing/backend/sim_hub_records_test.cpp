// The simulated hubs answer every invocation, also one they cannot read: a
// record that names an invocation id but no target, no type or arguments of
// the wrong kind gets a completion with an error instead of no answer.

#include <gtest/gtest.h>

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QWebSocket>
#include <nlohmann/json.hpp>

#include "testing/backend/backend_server.h"
#include "testing/backend/basket_endpoints.h"
#include "testing/backend/hub_endpoints.h"
#include "testing/backend/sim_sessions.h"
#include "tests/support/async.h"

namespace oklavo::sim {
namespace {

using namespace std::chrono_literals;

class SimHubRecords : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(server.listen());
    registerHubEndpoints(server, registerBasketEndpoints(server));
    authorization = QStringLiteral("Bearer ") + SimSessions::of(server).issueUserSession(server.data().users.front().id).token;
  }

  // Negotiates, opens the socket and shakes hands; false when any step failed.
  bool connectToSalesHub() {
    QNetworkRequest negotiate(QUrl(server.baseUrl() + QStringLiteral("/salesPersistentHub/negotiate?negotiateVersion=1")));
    negotiate.setRawHeader("Authorization", authorization.toUtf8());
    negotiate.setHeader(QNetworkRequest::ContentTypeHeader, QStringLiteral("text/plain"));
    QNetworkReply* reply = network.post(negotiate, QByteArray());
    if (!testing::waitUntil([&] { return reply->isFinished(); }, 30s)) return false;
    const auto body = nlohmann::json::parse(reply->readAll().toStdString(), nullptr, false);
    reply->deleteLater();
    if (!body.is_object() || !body.contains("connectionToken")) return false;
    QUrl url(server.baseUrl() + QStringLiteral("/salesPersistentHub"));
    url.setScheme(QStringLiteral("ws"));
    url.setQuery(QStringLiteral("id=") + QString::fromStdString(body["connectionToken"].get<std::string>()));
    QNetworkRequest upgrade(url);
    upgrade.setRawHeader("Authorization", authorization.toUtf8());
    QObject::connect(&socket, &QWebSocket::textMessageReceived, [this](const QString& text) {
      for (const QString& record : text.split(QChar(0x1e), Qt::SkipEmptyParts)) received << record;
    });
    socket.open(upgrade);
    if (!testing::waitUntil([&] { return socket.state() == QAbstractSocket::ConnectedState; }, 30s)) return false;
    socket.sendTextMessage(QStringLiteral("{\"protocol\":\"json\",\"version\":1}\x1e"));
    return testing::waitUntil([&] { return received.contains(QStringLiteral("{}")); }, 30s);
  }

  // The completion of `invocationId`, waited for.
  std::optional<nlohmann::json> completionOf(const std::string& invocationId) {
    std::optional<nlohmann::json> found;
    testing::waitUntil(
        [&] {
          for (const QString& record : received) {
            const auto json = nlohmann::json::parse(record.toStdString(), nullptr, false);
            if (json.is_object() && json.value("type", 0) == 3 && json.value("invocationId", std::string()) == invocationId) {
              found = json;
            }
          }
          return found.has_value();
        },
        30s);
    return found;
  }

  BackendServer server;
  QString authorization;
  QNetworkAccessManager network;
  QWebSocket socket;
  QStringList received;
};

TEST_F(SimHubRecords, AnInvocationItCannotReadIsAnsweredWithAnError) {
  ASSERT_TRUE(connectToSalesHub());
  const struct {
    const char* record;
    const char* id;
  } unreadable[] = {
      {R"({"type":1,"invocationId":"no-target","arguments":[]})", "no-target"},
      {R"({"type":1,"invocationId":"empty-target","target":"","arguments":[]})", "empty-target"},
      {R"({"type":1,"invocationId":"bad-arguments","target":"SendDeviceMessage","arguments":{"a":1}})", "bad-arguments"},
      {R"({"invocationId":"no-type","target":"Heartbeat"})", "no-type"},
      {R"({"type":4,"invocationId":"stream","target":"Heartbeat","arguments":[]})", "stream"},
  };
  for (const auto& u : unreadable) {
    SCOPED_TRACE(u.id);
    socket.sendTextMessage(QString::fromUtf8(u.record) + QChar(0x1e));
    const auto completion = completionOf(u.id);
    ASSERT_TRUE(completion) << "left without an answer";
    EXPECT_TRUE(completion->contains("error"));
    EXPECT_FALSE(completion->contains("result"));
  }
  // A readable one is still answered as before, and the connection stayed.
  socket.sendTextMessage(QStringLiteral(R"({"type":1,"invocationId":"fine","target":"Heartbeat","arguments":[]})") + QChar(0x1e));
  const auto fine = completionOf("fine");
  ASSERT_TRUE(fine);
  EXPECT_FALSE(fine->contains("error"));
  EXPECT_EQ(socket.state(), QAbstractSocket::ConnectedState);
}

// An invocation id that is not a text is not the protocol's: the server
// runs nothing, answers the protocol's close message with its error and
// ends the connection, as a real hub does; records after it are not read.
TEST_F(SimHubRecords, ANumericInvocationIdIsAnsweredWithTheProtocolsErrorAndTheConnectionEnds) {
  ASSERT_TRUE(connectToSalesHub());
  bool closed = false;
  QObject::connect(&socket, &QWebSocket::disconnected, [&] { closed = true; });
  socket.sendTextMessage(QStringLiteral(R"({"type":1,"invocationId":7,"target":"Heartbeat","arguments":[]})") + QChar(0x1e) +
                         QStringLiteral(R"({"type":1,"invocationId":"after","target":"Heartbeat","arguments":[]})") +
                         QChar(0x1e));
  ASSERT_TRUE(testing::waitUntil([&] { return closed; }, 30s));
  std::optional<nlohmann::json> close;
  for (const QString& record : received) {
    const auto json = nlohmann::json::parse(record.toStdString(), nullptr, false);
    ASSERT_TRUE(json.is_object());
    EXPECT_NE(json.value("type", 0), 3) << "no completion, neither of the numeric id nor of what followed: "
                                        << record.toStdString();
    if (json.value("type", 0) == 7) close = json;
  }
  ASSERT_TRUE(close);
  EXPECT_EQ(close->value("error", std::string()).rfind("Connection closed with an error.", 0), 0u) << close->dump();
  EXPECT_EQ(close->value("allowReconnect", true), false);
}

}  // namespace
}  // namespace oklavo::sim
