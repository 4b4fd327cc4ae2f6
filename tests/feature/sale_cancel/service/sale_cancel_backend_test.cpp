// The sale cancel against the simulated back-end over loopback: the REST
// commit with its three tries and the sale detail, made by the sales REST
// service, and the registry's CancelSaleCubit refunding a KPay sale without
// the terminal.

#include <nlohmann/json.hpp>

#include "core/enum/pos_integration_type.h"
#include "core/http/http_client.h"
#include "core/payment_device/payment_device_gateway.h"
#include "core/service/payment_service.h"
#include "feature/sale_cancel/public/cancel_sale_cubit.h"
#include "feature/sale_cancel/service/sale_cancel_rest_backend.h"
#include "testing/backend/sale_endpoints.h"
#include "tests/support/fake_payment_gateway.h"
#include "tests/support/manual_clock.h"
#include "tests/support/sale_ledger_session.h"

namespace oklavo {
namespace {

using testing::awaitTask;

class SaleCancelBackendTest : public testing::SaleLedgerSessionTest {
 protected:
  void SetUp() override {
    SaleLedgerSessionTest::SetUp();
  }
  void TearDown() override {
    PaymentDeviceGatewayFactory::install(QStringLiteral("kpay"), nullptr);
    SaleLedgerSessionTest::TearDown();
  }

  // The cancel's REST calls as the registry makes them, timed by `clock`.
  static SaleCancelRestBackend backendTimedBy(testing::ManualClock& clock) {
    return SaleCancelRestBackend(
        [&clock] { return std::make_shared<PaymentService>(Locator::instance().get<http::HttpClient>(), &clock); });
  }
  bool cancelled(const QString& saleId) const {
    return ledger->cancelCount(saleId) > 0 && ledger->statusOf(saleId) == 3;
  }

};

TEST_F(SaleCancelBackendTest, CommitAndDetailOverRest) {
  testing::ManualClock clock;
  SaleCancelRestBackend backend = backendTimedBy(clock);

  awaitTask(backend.commitCancelSale(QStringLiteral("1001")));
  EXPECT_TRUE(cancelled(QStringLiteral("1001")));
  const auto commits = server.requestsTo(QStringLiteral("/App/Sale/CommitCancelSale"));
  ASSERT_EQ(commits.size(), 1u);
  EXPECT_EQ(commits[0].json->dump(), R"({"saleId":"1001"})");
  EXPECT_TRUE(commits[0].header(QStringLiteral("Authorization")).has_value());

  // The detail is read with the bare id.
  const auto detail = awaitTask(backend.fetchSaleDetail(QStringLiteral("s-1003")));
  ASSERT_TRUE(detail);
  EXPECT_EQ((*detail)["id"], "s-1003");
  EXPECT_EQ((*detail)["status"], 2);
  EXPECT_EQ((*detail)["payments"][0]["providerRefId"], "RRN-1003");
  EXPECT_EQ(server.requestsTo(QStringLiteral("/App/Sale/GetSaleDetail")).back().queryValue(QStringLiteral("id")),
            QStringLiteral("1003"));
  // Unknown, blank and refused reads give none.
  EXPECT_FALSE(awaitTask(backend.fetchSaleDetail(QStringLiteral("9999"))));
  EXPECT_FALSE(awaitTask(backend.fetchSaleDetail(QStringLiteral("s-"))));
}

// The commit of a cancel: "ok", or what it failed with.
QCoro::Task<QString> commitOutcome(SaleCancelRestBackend& backend, QString saleId) {
  try {
    co_await backend.commitCancelSale(saleId);
    co_return QStringLiteral("ok");
  } catch (const std::exception& e) {
    co_return QString::fromUtf8(e.what());
  }
}

TEST_F(SaleCancelBackendTest, CommitTriesThreeTimesTwoSecondsApart) {
  testing::ManualClock clock;
  SaleCancelRestBackend backend = backendTimedBy(clock);
  const QString path = QStringLiteral("/App/Sale/CommitCancelSale");

  // Refused twice, then accepted.
  server.script(path, sim::ScriptedReply::respond(sim::SimResponse::json(200, Json(false))));
  server.script(path, sim::ScriptedReply::respond(sim::SimResponse::json(500, Json::object())));
  auto running = commitOutcome(backend, QStringLiteral("1002"));
  for (std::size_t tries = 1; tries <= 2; ++tries) {
    ASSERT_TRUE(testing::waitUntil([&] { return server.requestsTo(path).size() == tries && clock.pendingTimers() > 0; }));
    EXPECT_EQ(clock.nextDueIn(), 2000);
    clock.advance(2000);
  }
  EXPECT_EQ(awaitTask(std::move(running)), "ok");
  EXPECT_TRUE(cancelled(QStringLiteral("1002")));

  // Answered false three times.
  for (int i = 0; i < 3; ++i) server.script(path, sim::ScriptedReply::respond(sim::SimResponse::json(200, Json(false))));
  auto failing = commitOutcome(backend, QStringLiteral("777"));
  for (int i = 0; i < 2; ++i) {
    ASSERT_TRUE(testing::waitUntil([&] { return clock.pendingTimers() > 0; }));
    clock.advance(2000);
  }
  EXPECT_EQ(awaitTask(std::move(failing)), "CommitCancelSale 3 denemede başarısız. SaleId: 777");
  EXPECT_EQ(server.requestsTo(path).size(), 6u);
}

TEST_F(SaleCancelBackendTest, RegistryCubitRefundsACashKPaySaleWithoutTheTerminal) {
  ASSERT_TRUE(awaitTask(tokens()->setPosIntegrationType(PosIntegrationType::kpay)));
  auto kpay = std::make_shared<testing::FakePaymentGateway>(QStringLiteral("kpay"), QStringLiteral("KPay"),
                                                             testing::FakePaymentGateway::kpayLikeCapabilities());
  ASSERT_TRUE(PaymentDeviceGatewayFactory::install(QStringLiteral("kpay"), kpay));
  auto cubit = Locator::instance().get<CancelSaleCubit>();

  awaitTask(cubit->requestCancel(QStringLiteral("t-1002"), QStringLiteral("s-1002")));
  EXPECT_EQ(cancelSaleStateText(cubit->state()), "CancelSaleState.cancelled(saleId: t-1002)");
  EXPECT_TRUE(cancelled(QStringLiteral("1002")));
  EXPECT_TRUE(kpay->calls().empty());
  EXPECT_TRUE(cubit->consumeIfCommittedByApp(QStringLiteral("s-1002")));

  // A card sale goes to the POS till through the sales hub, which this till
  // does not have yet: the user reads that the connection is lost.
  awaitTask(cubit->requestCancel(QStringLiteral("t-1003"), QStringLiteral("s-1003")));
  EXPECT_EQ(cancelSaleStateText(cubit->state()),
            "CancelSaleState.error(message: Bağlantı kesildi. Lütfen tekrar deneyin.)");
  EXPECT_FALSE(cancelled(QStringLiteral("1003")));
}

}  // namespace
}  // namespace oklavo
