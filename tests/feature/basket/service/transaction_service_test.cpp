// The basket REST client against the simulated back-end.

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "feature/basket/service/transaction_service.h"
#include "testing/backend/backend_server.h"
#include "testing/backend/basket_endpoints.h"
#include "tests/support/async.h"
#include "tests/support/qt_print.h"

namespace oklavo {
namespace {

using namespace std::chrono_literals;
using sim::ScriptedReply;
using sim::SimResponse;
using testing::awaitTask;

// Runs the service without a session or cubit, so the authorization value is whatever a test
// passes as the first argument.
class TransactionServiceTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Listening comes first because the client is built from the server's base URL; the assertion
    // stops the setup if it fails.
    ASSERT_TRUE(server.listen());
    client = std::make_shared<http::HttpClient>(server.baseUrl());
    service = std::make_unique<TransactionService>(client);
  }

  // Declared first and so destroyed last, after the client and service that talk to it.
  sim::BackendServer server;
  std::shared_ptr<http::HttpClient> client;
  std::unique_ptr<TransactionService> service;
};

TEST_F(TransactionServiceTest, IdsStayOneSegmentEach) {
  // Path parameters from both routes, in request order: the deletion at index 0, the basket read
  // at index 1.
  std::vector<std::map<QString, QString>> seen;
  server.route("DELETE", "/App/Basket/DeleteBasketItem/{basketId}/{lineId}", [&](const sim::SimRequest& r) {
    seen.push_back(r.pathParams);
    return sim::SimBasketBook::answer(nullptr);
  });
  server.route("GET", "/App/Basket/GetBasket/{id}", [&](const sim::SimRequest& r) {
    seen.push_back(r.pathParams);
    return sim::SimBasketBook::answer(nullptr);
  });
  // Holds characters that would split or cut short a path if sent as they are. The literal "%25"
  // must also come back as "%25"; one decoding too many would turn it into "%".
  const QString tricky = QStringLiteral("a/../b?x=1#c %25");
  awaitTask(service->deleteBasketItem(std::nullopt, tricky, QStringLiteral("satır/1")));
  // Three dots are an ordinary segment and go through, unlike the one and two dots below.
  awaitTask(service->getBasket(std::nullopt, QStringLiteral("...")));
  // "." and ".." have a special meaning as URL path segments, and escaping does not remove it, so
  // the service throws instead of sending a request for another path.
  EXPECT_THROW(awaitTask(service->getBasket(std::nullopt, QStringLiteral(".."))), std::invalid_argument);
  EXPECT_THROW(awaitTask(service->cancelBasket(std::nullopt, QStringLiteral("."))), std::invalid_argument);
  // Fatal, since the lines below index into `seen`.
  ASSERT_EQ(seen.size(), 2u);
  EXPECT_EQ(seen[0].at(QStringLiteral("basketId")), tricky);
  EXPECT_EQ(seen[0].at(QStringLiteral("lineId")), QStringLiteral("satır/1"));
  EXPECT_EQ(seen[1].at(QStringLiteral("id")), QStringLiteral("..."));
  // Four calls but two requests: the rejected ids failed before anything was sent.
  EXPECT_EQ(server.requests().size(), 2u);
  EXPECT_EQ(TransactionService::pathSegment(QStringLiteral("a/b")), QStringLiteral("a%2Fb"));
}

TEST_F(TransactionServiceTest, HeadersQueriesAndBodies) {
  server.route("GET", "/App/Basket/GetActiveBasket", [](const sim::SimRequest&) { return sim::SimBasketBook::answer(nullptr); });
  server.route("GET", "/App/Basket/ListParkingBaskets", [](const sim::SimRequest&) {
    return sim::SimBasketBook::answer({{"items", Json::array()}});
  });
  server.route("DELETE", "/App/Basket/DeleteParkingBasket", [](const sim::SimRequest&) { return sim::SimBasketBook::answer(true); });
  server.route("PUT", "/App/Basket/ApplyProductDiscount", [](const sim::SimRequest&) { return sim::SimBasketBook::answer(nullptr); });
  // The empty body is deliberate: this call has to complete without a JSON answer, whereas
  // getActiveBasket fails on the same reply.
  server.route("POST", "/App/Sale/ForeignSaleModalOpened", [](const sim::SimRequest&) { return SimResponse::raw(200, "", ""); });

  awaitTask(service->getActiveBasket(std::nullopt));
  // A null authorization leaves the header out altogether; a given value is sent unchanged, so the
  // caller supplies the "Bearer " prefix.
  EXPECT_FALSE(server.requests().back().header(QStringLiteral("Authorization")));
  awaitTask(service->getActiveBasket(QStringLiteral("Bearer x")));
  EXPECT_EQ(server.requests().back().header(QStringLiteral("Authorization")), QStringLiteral("Bearer x"));

  awaitTask(service->listParkingBaskets(std::nullopt, 2, 20));
  const auto& list = server.requests().back();
  // Compares a vector of pairs, so the order of the parameters counts as well as their values.
  EXPECT_EQ(list.query, (std::vector<std::pair<QString, QString>>{{QStringLiteral("page"), QStringLiteral("2")},
                                                                  {QStringLiteral("pageSize"), QStringLiteral("20")}}));
  EXPECT_FALSE(list.header(QStringLiteral("Authorization")));

  EXPECT_EQ(awaitTask(service->deleteParkingBasket(QStringLiteral("Bearer x"), QStringLiteral("A"))).result, true);
  EXPECT_EQ(server.requests().back().path, QStringLiteral("/App/Basket/DeleteParkingBasket"));
  // The id travels in the query as "BasketId", with that capitalisation, and the path stays fixed.
  EXPECT_EQ(server.requests().back().queryValue(QStringLiteral("BasketId")), QStringLiteral("A"));

  Json body = {{"lineId", "l1"}, {"discountAmount", 2.5}};
  auto call = service->applyProductDiscount(std::nullopt, body);
  // Changed between making the call and awaiting it: the request must still carry "l1", so the
  // call may not keep a reference to the caller's body.
  body["lineId"] = "changed";
  awaitTask(std::move(call));
  // Comparing the dumped text also fixes the key order, with lineId ahead of discountAmount as it
  // was written.
  EXPECT_EQ(server.requests().back().json->dump(), R"({"lineId":"l1","discountAmount":2.5})");

  awaitTask(service->foreignSaleModalOpened(std::nullopt, ForeignSaleModalOpenedRequest{{QStringLiteral("s1")}}));
  EXPECT_EQ(server.requests().back().json->dump(), R"({"saleIds":["s1"]})");
}

TEST_F(TransactionServiceTest, AnswersAndFailuresReachTheCaller) {
  const QString path = QStringLiteral("/App/Basket/GetActiveBasket");
  server.route("GET", path, [](const sim::SimRequest&) { return sim::SimBasketBook::answer(nullptr); });
  // A refusal below 500 is an answer.
  server.script(path, ScriptedReply::respond(sim::SimBasketBook::refuse(QStringLiteral("Error.BasketNotFound"), 404)));
  // The 404 comes back as a return value, with its code and error in meta, and no exception is
  // thrown.
  const BasketResponse refused = awaitTask(service->getActiveBasket(std::nullopt));
  EXPECT_EQ(refused.meta->statusCode, 404);
  EXPECT_EQ(refused.meta->errorCode, QStringLiteral("Error.BasketNotFound"));
  // No JSON object: a failure carrying the answer.
  server.script(path, ScriptedReply::respond(SimResponse::raw(200, "", "")));
  // Caught by hand because the kind and status are checked too; FAIL() covers the case where
  // nothing is thrown.
  try {
    awaitTask(service->getActiveBasket(std::nullopt));
    FAIL();
  } catch (const http::HttpFailure& failure) {
    EXPECT_EQ(failure.kind(), http::FailureKind::BadResponse);
    // The status stays 200: the failure comes from the unusable body, not from the HTTP result.
    EXPECT_EQ(failure.statusCode(), 200);
  }
  // A JSON object this time, but "items" is a string, so reading the fields fails with a different
  // exception type from the empty body.
  server.script(path, ScriptedReply::respond(SimResponse::json(200, {{"result", {{"items", "x"}}}})));
  EXPECT_THROW(awaitTask(service->getActiveBasket(std::nullopt)), JsonReadError);
  // The body is well-formed with a meta, much like the refusal above, yet status 503 makes it an
  // exception.
  server.script(path, ScriptedReply::respond(SimResponse::json(503, {{"meta", {{"statusCode", 503}}}})));
  EXPECT_THROW(awaitTask(service->getActiveBasket(std::nullopt)), http::HttpFailure);
}

}  // namespace
}  // namespace oklavo
