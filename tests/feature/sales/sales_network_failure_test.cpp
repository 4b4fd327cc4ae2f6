// Time-outs and lost connections, over a client of the test's own whose
// time-outs run on the manual clock.

#include "core/http/http_client.h"
#include "feature/tax/cubit/vat_list_cubit.h"
#include "feature/unit/cubit/unit_list_cubit.h"
#include "tests/feature/sales/sales_fixture.h"

namespace oklavo::sales_test {
namespace {

// The requests travel to a real local server while the client's time-outs follow the manual clock,
// so a time-out is reached by advancing the clock instead of waiting for it.
class SalesNetworkTest : public SalesTest {
 protected:
  std::shared_ptr<http::HttpClient> clientTo(const QString& baseUrl) {
    auto client =
        std::make_shared<http::HttpClient>(baseUrl, std::make_unique<http::QtNetworkTransport>(http::TransportLimits{}, &clock));
    client->setTimeouts(1000ms, 1000ms, 1000ms);
    return client;
  }
  // Lets the request reach the server, then moves past the receive time-out.
  void timeOutAfterRequestTo(const QString& path) {
    // A failed assertion here ends just this helper; the calling test goes on.
    ASSERT_TRUE(waitUntil([&] { return !server.requestsTo(path).empty(); }));
    // One millisecond past the 1000 ms limit set in clientTo.
    clock.advance(1001);
  }
};

TEST_F(SalesNetworkTest, ListsEndInTheirTimeOutAndNoConnectionTexts) {
  auto client = clientTo(server.baseUrl());
  auto vats = std::make_shared<VatListCubit>(std::make_shared<TaxRepository>(std::make_shared<TaxService>(client)), tokens());
  server.script(QStringLiteral("/Tax/ListVat"), ScriptedReply::delayed(5s));
  // Started but not awaited yet, since the clock has to move while the request is pending.
  auto vatLoad = vats->getVatList();
  timeOutAfterRequestTo(QStringLiteral("/Tax/ListVat"));
  awaitTask(std::move(vatLoad));
  EXPECT_EQ(vats->state(), VatListState::error(QStringLiteral("Bağlantı zaman aşımı. İnternet bağlantınızı kontrol edin.")));

  // Nothing listens on the closed port.
  QString deadUrl;
  {
    // Listening gives a real port; the server is destroyed at the end of the block, while the
    // copied address outlives it.
    sim::BackendServer closed;
    ASSERT_TRUE(closed.listen());
    deadUrl = closed.baseUrl();
  }
  auto units = std::make_shared<UnitListCubit>(
      std::make_shared<UnitRepository>(std::make_shared<UnitListService>(clientTo(deadUrl))), tokens());
  // The clock is not advanced here: the refused connection ends the load by itself.
  awaitTask(units->getUnitList());
  EXPECT_EQ(units->state(), UnitListState::error(QStringLiteral("İnternet bağlantısı yok. Lütfen bağlantınızı kontrol edin.")));
}

// A timed-out listing reports twice: the caller gets a ProductRepositoryError and the cubit ends
// in its error state. Its text is the general one, unlike the VAT list above, which names the
// time-out.
TEST_F(SalesNetworkTest, ATimedOutListingEndsInTheGeneralError) {
  auto service = std::make_shared<ProductService>(clientTo(server.baseUrl()));
  SalesCubit cubit(std::make_shared<ProductRepository>(service), std::make_shared<ProductSearchRepository>(service),
                   {}, SalesCubitTimings{.clock = &clock, .timers = &clock});
  server.script(kListing, ScriptedReply::delayed(5s));
  auto load = cubit.loadProductsByCategory();
  timeOutAfterRequestTo(kListing);
  EXPECT_THROW(awaitTask(std::move(load)), ProductRepositoryError);
  ASSERT_TRUE(cubit.state().isError());
  EXPECT_EQ(cubit.state().message(), QStringLiteral("Bir hata oluştu. Lütfen tekrar deneyin."));
}

}  // namespace
}  // namespace oklavo::sales_test
