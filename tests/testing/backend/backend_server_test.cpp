/*
 * Drives a BackendServer in the test's own process with the HTTP client over loopback, and checks
 * the seed data the server starts from. The fixture gives each test a listening server and a
 * client bound to its address. A request goes from the client to the server, is written to the
 * request log, and is answered by a queued scripted reply if its path has one, otherwise by the
 * matching route. A held reply stays open until release() is called for its path. The response and
 * seed tests need no network: they parse the produced JSON or read seed files from a temporary
 * folder.
 */
#include "testing/backend/backend_server.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <QTemporaryDir>
#include <set>
#include <vector>

#include "core/http/http_client.h"
#include "tests/support/async.h"

namespace oklavo::sim {
namespace {

using namespace std::chrono_literals;

// Keeps the object's own iteration order, so a comparison with a list checks the order of the keys
// as well as their presence.
QStringList keysOf(const Json& object) {
  QStringList out;
  for (const auto& [key, value] : object.items()) out << QString::fromStdString(key);
  return out;
}

TEST(SimResponse, EnvelopeAndRefusalHaveTheWireShape) {
  const SimResponse ok = SimResponse::envelope({{"token", "abc"}});
  EXPECT_EQ(ok.status, 200);
  const Json body = Json::parse(ok.body.toStdString());
  EXPECT_EQ(keysOf(body), QStringList({"Meta", "result"}));
  EXPECT_EQ(keysOf(body["Meta"]),
            QStringList({"ResponseDateTime", "ElapsedTime", "StatusCode", "Messages", "ErrorCode"}));
  EXPECT_EQ(body["Meta"]["StatusCode"], 200);
  EXPECT_EQ(body["Meta"]["Messages"], Json::array());
  // On success the key is still there, holding null, so a reader can rely on it in both kinds of
  // answer.
  EXPECT_TRUE(body["Meta"]["ErrorCode"].is_null());
  EXPECT_TRUE(body["Meta"]["ResponseDateTime"].is_string());
  EXPECT_EQ(body["result"]["token"], "abc");

  const SimResponse refused = SimResponse::refusal(QStringLiteral("Error.IncorrectPinCode"), 401,
                                                   QStringLiteral("PIN kodu hatalı"));
  // The status given to refusal() has to show up twice, as the HTTP status here and as StatusCode
  // inside Meta below.
  EXPECT_EQ(refused.status, 401);
  const Json refusal = Json::parse(refused.body.toStdString());
  EXPECT_EQ(refusal["Meta"]["StatusCode"], 401);
  EXPECT_EQ(refusal["Meta"]["ErrorCode"], "Error.IncorrectPinCode");
  // The extra parentheses keep the macro from splitting its argument at the commas, since braces
  // do not shield them from the preprocessor.
  EXPECT_EQ(refusal["Meta"]["Messages"], (Json::array({{{"Type", kErrorMessageType}, {"Message", "PIN kodu hatalı"}}})));
  EXPECT_TRUE(refusal["result"].is_null());
}

class BackendServerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(server.listen());
    // The base URL carries the port, so the server has to be listening before the client is built.
    client = std::make_unique<http::HttpClient>(server.baseUrl());
  }
  // Inside oklavo::sim, testing:: finds oklavo::testing first; Google Test's own namespace
  // therefore needs the leading ::, as in the base class above. An error status such as 404 comes
  // back as a response and does not throw.
  http::Response get(const QString& path) { return testing::awaitTask(client->get(path), 5s); }

  // Members are destroyed in reverse order, so the client goes before the server it talks to.
  BackendServer server;
  std::unique_ptr<http::HttpClient> client;
};

TEST_F(BackendServerTest, RoutesMatchMethodAndSegmentsAndLogRequests) {
  EXPECT_TRUE(server.baseUrl().startsWith(QStringLiteral("http://127.0.0.1:")));
  EXPECT_NE(server.port(), 0);
  server.route("PUT", "/App/Product/ToggleFavoriteProduct/{productId}", [](const SimRequest& r) {
    return SimResponse::json(200, {{"success", true}, {"message", toJson(r.pathParams.at(QStringLiteral("productId")))}});
  });

  http::RequestOptions put;
  put.method = QStringLiteral("PUT");
  put.path = QStringLiteral("/App/Product/ToggleFavoriteProduct/42");
  put.headers.set(QStringLiteral("X-Correlation-Id"), QStringLiteral("k-1"));
  // A non-ASCII value shows that the client's encoding of the query and the server's decoding of
  // it agree.
  put.query = {{QStringLiteral("q"), QStringLiteral("süt")}};
  put.body = Json{{"b", 2}};
  const http::Response answer = testing::awaitTask(client->fetch(put), 5s);
  EXPECT_EQ(answer.statusCode, 200);
  EXPECT_EQ((*answer.json())["message"], "42");

  ASSERT_EQ(server.requests().size(), 1u);
  // Refers to an entry of the server's log, so it is read before the loop below sends requests
  // that add to that log.
  const SimRequest& seen = server.requests().front();
  EXPECT_EQ(seen.method, QStringLiteral("PUT"));
  EXPECT_EQ(seen.path, QStringLiteral("/App/Product/ToggleFavoriteProduct/42"));
  // Set as X-Correlation-Id and asked for in lower case: the lookup ignores case.
  EXPECT_EQ(seen.header(QStringLiteral("x-correlation-id")), QStringLiteral("k-1"));
  EXPECT_EQ(seen.queryValue(QStringLiteral("q")), QStringLiteral("süt"));
  EXPECT_EQ(seen.json, (Json{{"b", 2}}));

  // Wrong method, extra segment, unknown path: all 404 refusals.
  for (const QString& path : {QStringLiteral("/App/Product/ToggleFavoriteProduct/42"),
                              QStringLiteral("/App/Product/ToggleFavoriteProduct/42/x"), QStringLiteral("/yok")}) {
    SCOPED_TRACE(path.toStdString());
    const http::Response missing = get(path);
    EXPECT_EQ(missing.statusCode, 404);
    EXPECT_EQ((*missing.json())["Meta"]["ErrorCode"], "Error.EndpointNotFound");
  }
}

TEST_F(BackendServerTest, ScriptedRepliesAreUsedOnceInOrderBeforeTheHandler) {
  // The three requests below get 201, then 202, then this handler, because each scripted reply is
  // taken by one request and the route answers once the queue is empty.
  server.route("GET", "/a", [](const SimRequest&) { return SimResponse::envelope("normal"); });
  server.script(QStringLiteral("/a"), ScriptedReply::respond(SimResponse::envelope("bir", 201)));
  server.script(QStringLiteral("/a"), ScriptedReply::respond(SimResponse::raw(202, "iki", "text/plain")));

  EXPECT_EQ(get(QStringLiteral("/a")).statusCode, 201);
  const http::Response second = get(QStringLiteral("/a"));
  EXPECT_EQ(second.statusCode, 202);
  EXPECT_EQ(second.body, QByteArray("iki"));
  EXPECT_EQ(second.headers.get(QStringLiteral("Content-Type")), QStringLiteral("text/plain"));
  EXPECT_EQ((*get(QStringLiteral("/a")).json())["result"], "normal");
  // Requests answered from the script are logged like those a route answers.
  EXPECT_EQ(server.requestsTo(QStringLiteral("/a")).size(), 3u);

  // Queued replies that no request used go when cleared: the handler answers.
  server.script(QStringLiteral("/a"), ScriptedReply::held());
  // The held reply stands first in the queue, so if clearing left it there, the next request would
  // hang until its 5 s limit.
  server.script(QStringLiteral("/a"), ScriptedReply::respond(SimResponse::envelope("bir", 201)));
  server.clearScript(QStringLiteral("/a"));
  EXPECT_EQ((*get(QStringLiteral("/a")).json())["result"], "normal");
  EXPECT_EQ(server.heldCount(QStringLiteral("/a")), 0u);
}

TEST_F(BackendServerTest, HostileRequestsLeaveTheServerStandingAndItsLogBounded) {
  // Reports what the server made of the body: whether it was parsed as JSON, and how many bytes
  // arrived.
  server.route("POST", "/echo", [](const SimRequest& r) {
    return SimResponse::json(200, {{"json", r.json.has_value()}, {"bytes", r.body.size()}});
  });
  const auto post = [&](QByteArray body) {
    http::RequestOptions request;
    request.method = QStringLiteral("POST");
    request.path = QStringLiteral("/echo");
    // The bytes go out as they are, so text that is not valid JSON can be sent too.
    request.rawBody = std::move(body);
    request.headers.set(QStringLiteral("Content-Type"), QStringLiteral("application/json"));
    return testing::awaitTask(client->fetch(request), 20s);
  };
  // 100,000 nested "[" is not read as JSON (and does not take the server down).
  const http::Response deep = post(QByteArray(100000, '[') + QByteArray(100000, ']'));
  EXPECT_EQ(deep.statusCode, 200);
  EXPECT_EQ((*deep.json())["json"], false);
  // The counterpart to the deep body: ordinary nesting is parsed, so the refusal above comes from
  // the depth.
  EXPECT_EQ((*post(R"({"a":[1]})").json())["json"], true);
  // A body above the limit is refused and not kept.
  const http::Response huge = post(QByteArray(BackendServer::kMaxRequestBodyBytes + 1, ' '));
  EXPECT_EQ(huge.statusCode, 413);
  // The request is still logged, flagged and with its body emptied, so a test can see that it
  // arrived.
  EXPECT_TRUE(server.requests().back().bodyTooLarge);
  EXPECT_TRUE(server.requests().back().body.isEmpty());
  // The log keeps the newest requests only.
  for (std::size_t i = 0; i < BackendServer::kRequestLogSize + 5; ++i) get(QStringLiteral("/n%1").arg(i));
  EXPECT_EQ(server.requests().size(), BackendServer::kRequestLogSize);
  // The loop index ends at the log size plus 4: with a log of 100 entries it would send /n0 to
  // /n104 and keep the last 100.
  EXPECT_EQ(server.requests().back().path, QStringLiteral("/n%1").arg(BackendServer::kRequestLogSize + 4));
}

TEST_F(BackendServerTest, AHeldReplyWaitsForReleaseWithoutHoldingUpOtherRequests) {
  server.route("GET", "/slow", [](const SimRequest&) { return SimResponse::envelope("yavaş"); });
  server.route("GET", "/fast", [](const SimRequest&) { return SimResponse::envelope("hızlı"); });
  // Without a reply of its own, a held entry is answered by the route's handler; the next one
  // carries the answer to send.
  server.script(QStringLiteral("/slow"), ScriptedReply::held());
  server.script(QStringLiteral("/slow"), ScriptedReply::held(SimResponse::envelope("ikinci")));
  EXPECT_EQ(server.release(QStringLiteral("/slow")), 0u);  // nothing waits yet

  std::vector<QString> answers;
  // The path is taken by value so that the coroutine owns it across co_await. The answers vector
  // and this lambda are used by reference and must outlive the calls.
  auto call = [&](QString path) -> QCoro::Task<void> {
    const http::Response response = co_await client->get(path);
    answers.push_back(path + u' ' + QString::fromStdString((*response.json())["result"].get<std::string>()));
  };
  auto first = call(QStringLiteral("/slow"));
  auto second = call(QStringLiteral("/slow"));
  // Both slow requests must be waiting before /fast is sent, otherwise its early answer would not
  // show that it overtook them.
  ASSERT_TRUE(testing::waitUntil([&] { return server.heldCount(QStringLiteral("/slow")) == 2; }, 5s));
  auto fast = call(QStringLiteral("/fast"));
  ASSERT_TRUE(testing::waitUntil([&] { return answers.size() == 1; }, 5s));
  EXPECT_EQ(answers.front(), QStringLiteral("/fast hızlı"));

  // Released in order: the route's own answer, then the scripted one.
  EXPECT_EQ(server.release(QStringLiteral("/slow")), 2u);
  EXPECT_EQ(server.heldCount(QStringLiteral("/slow")), 0u);
  ASSERT_TRUE(testing::waitUntil([&] { return answers.size() == 3; }, 5s));
  // Compared as a set because the two released answers may reach the client in either order; the
  // first entry, /fast, was checked above.
  EXPECT_EQ(std::set<QString>(answers.begin() + 1, answers.end()),
            (std::set<QString>{QStringLiteral("/slow yavaş"), QStringLiteral("/slow ikinci")}));
}

TEST_F(BackendServerTest, AHeldReplyWhoseClientLeftIsDropped) {
  server.route("GET", "/slow", [](const SimRequest&) { return SimResponse::envelope("yavaş"); });
  server.script(QStringLiteral("/slow"), ScriptedReply::held());
  // A client of its own, so that dropping it leaves the fixture's client usable for the last
  // check.
  auto gone = std::make_unique<http::HttpClient>(server.baseUrl());
  auto call = gone->get(QStringLiteral("/slow"));
  ASSERT_TRUE(testing::waitUntil([&] { return server.heldCount(QStringLiteral("/slow")) == 1; }, 5s));
  gone.reset();
  EXPECT_THROW(testing::awaitTask(std::move(call), 5s), http::HttpFailure);
  // Gives the server a chance to notice the closed connection before the release.
  testing::drainEvents();
  // The waiting request still counts as released, although nobody is left to read its reply.
  EXPECT_EQ(server.release(QStringLiteral("/slow")), 1u);
  // The server still answers afterwards.
  EXPECT_EQ(testing::awaitTask(client->get(QStringLiteral("/slow")), 5s).statusCode, 200);
}

TEST(SimData, DemoSeedFollowsTheSeedRules) {
  const SimData demo = SimData::demo();
  EXPECT_EQ(demo.salesPoint.name, QStringLiteral("Oklavo Demo Market"));
  EXPECT_EQ(demo.salesPoint.number.size(), 7);
  EXPECT_EQ(demo.salesPoint.pinCode.size(), 4);
  EXPECT_FALSE(demo.salesPoint.companyName.isEmpty());
  EXPECT_EQ(demo.salesPoint.businessType, QStringLiteral("Retail"));
  ASSERT_EQ(demo.users.size(), 3u);
  for (const auto& user : demo.users) {
    EXPECT_EQ(user.pinCode.size(), 4);
    // Compares addresses: findUser points into the users list and does not copy. Two users with
    // one id would fail here, as the lookup could return only one of them.
    EXPECT_EQ(demo.findUser(user.id), &user);
  }
  EXPECT_TRUE(demo.users[0].permissions.contains(QStringLiteral("SalesModule.Transaction.PriceChange")));
  EXPECT_FALSE(demo.users[2].permissions.contains(QStringLiteral("SalesModule.Transaction.PriceChange")));
  EXPECT_EQ(demo.findUser(QStringLiteral("yok")), nullptr);
  // A server built without seed data starts from the demo seed.
  EXPECT_EQ(BackendServer().data().salesPoint.number, demo.salesPoint.number);
}

TEST(SimData, SeedFileIsReadAndCheckedField) {
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  auto writeSeed = [&](const QByteArray& text) {
    const QString path = dir.filePath(QStringLiteral("seed.json"));
    // Each call rewrites the same file, and truncating removes the tail of a longer earlier text.
    // The file closes when the lambda returns, so the bytes are written before the caller reads
    // them.
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(text);
    return path;
  };

  Json seed = SimData::demo().toJson();
  seed["salesPoint"]["name"] = "Köşe Büfe";
  seed["users"].erase(1);
  const SimData read = SimData::fromFile(writeSeed(QByteArray::fromStdString(seed.dump())));
  EXPECT_EQ(read.salesPoint.name, QStringLiteral("Köşe Büfe"));
  EXPECT_EQ(read.users.size(), 2u);
  EXPECT_EQ(read.toJson(), seed);

  // Starts from a fresh demo copy on each call, so every case built with it has a single fault.
  auto broken = [&](const std::function<void(Json&)>& change) {
    Json copy = SimData::demo().toJson();
    change(copy);
    return QByteArray::fromStdString(copy.dump());
  };
  const QByteArray bad[] = {
      "{not json",
      broken([](Json& s) { s["salesPoint"]["number"] = "123456"; }),
      broken([](Json& s) { s["salesPoint"]["pinCode"] = 2468; }),
      broken([](Json& s) { s["users"][0]["pinCode"] = "12a4"; }),
      broken([](Json& s) { s["users"][1]["id"] = s["users"][0]["id"]; }),
      broken([](Json& s) { s["users"][0]["permissions"] = "SalesModule.Transaction.Sales"; }),
      broken([](Json& s) { s.erase("users"); }),
  };
  for (const QByteArray& text : bad) {
    SCOPED_TRACE(text.toStdString());
    EXPECT_THROW(SimData::fromFile(writeSeed(text)), SimDataError);
  }
  // A file that cannot be read raises the same error type as one with bad content.
  EXPECT_THROW(SimData::fromFile(dir.filePath(QStringLiteral("missing.json"))), SimDataError);
}

}  // namespace
}  // namespace oklavo::sim
