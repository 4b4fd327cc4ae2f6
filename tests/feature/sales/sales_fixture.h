#pragma once
// A signed-in till over the whole registry against the simulated back-end
// with its baskets and demo catalogue, and helpers to build a catalogue
// state holder on a manual clock.

#include <gtest/gtest.h>

#include <memory>

#include "core/config/registered.h"
#include "feature/basket/cubit/basket_cubit.h"
#include "feature/sales/cubit/sales_cubit.h"
#include "testing/backend/basket_endpoints.h"
#include "testing/backend/catalogue_endpoints.h"
#include "tests/support/async.h"
#include "tests/support/manual_clock.h"
#include "tests/support/catalogue_session.h"

namespace oklavo::sales_test {

using namespace std::chrono_literals;
using oklavo::testing::awaitTask;
using oklavo::testing::drainEvents;
using oklavo::testing::waitUntil;
using sim::ScriptedReply;
using sim::SimResponse;

inline const QString kListing = QStringLiteral("/App/Product/ListProductByCategory");
inline const QString kSearch = QStringLiteral("/App/Product/SearchProduct");

// Counts the search answers that came back, so a test can wait for one it
// expects to be dropped.
class CountingSearchRepository : public ProductSearchRepository {
 public:
  using ProductSearchRepository::ProductSearchRepository;
  int answers = 0;
  QCoro::Task<ApiResult<ProductSearchResult>> searchProduct(QString text) override {
    try {
      auto out = co_await ProductSearchRepository::searchProduct(std::move(text));
      ++answers;
      co_return out;
    } catch (...) {
      ++answers;
      throw;
    }
  }
};

// A basket whose barcode adds go over the hub: the add returns while the
// hub's answer is still missing.
class HubBasket : public SalesBasketPort {
 public:
  ScanState scan = ScanState::loading;
  QStringList barcodes;
  QSet<QString> lineProductIds() const override { return {}; }
  bool hasLines() const override { return false; }
  ScanState scanBarcodeState() const override { return scan; }
  QCoro::Task<void> addProduct(Product, double) override { co_return; }
  QCoro::Task<void> addProductByBarcode(QString barcode) override {
    barcodes << barcode;
    co_return;
  }
  std::optional<QString> editableLineId(const QString&) const override { return std::nullopt; }
  void updateQuantity(const QString&, qint64, const QString&) override {}
  void updateQuantityDecimal(const QString&, double, const QString&) override {}
};

class SalesTest : public oklavo::testing::CatalogueSessionTest {
 protected:
  // A catalogue holder of the test's own, timed by `clock`, reaching the
  // registry's basket engine unless given another basket.
  std::unique_ptr<SalesCubit> makeCubit(std::shared_ptr<SalesBasketPort> basket = nullptr) {
    search = std::make_shared<CountingSearchRepository>(registered<ProductService>());
    SalesCubit::BasketLookup lookup = [basket]() -> std::shared_ptr<SalesBasketPort> {
      return basket ? basket : registered<SalesBasketPort>();
    };
    return std::make_unique<SalesCubit>(registered<ProductRepository>(), search, lookup,
                                        SalesCubitTimings{.clock = &clock, .timers = &clock});
  }

  static const SalesLoaded& loaded(const SalesCubit& cubit) {
    EXPECT_TRUE(cubit.state().isLoaded()) << cubit.state().toString().toStdString();
    return cubit.state().value();
  }

  std::vector<QString> productIds(const SalesCubit& cubit) const {
    std::vector<QString> out;
    for (const auto& p : cubit.state().value().products) out.push_back(p.id.value_or(QString()));
    return out;
  }

  oklavo::testing::ManualClock clock;
  std::shared_ptr<CountingSearchRepository> search;
};

}  // namespace oklavo::sales_test
