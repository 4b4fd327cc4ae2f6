#pragma once
// A signed-in till over the whole registry against the simulated back-end
// with its baskets and demo catalogue, timed by a manual clock from the
// start (the registry's catalogue and basket read it), and the sales
// screen's view model as a layout creates it.

#include <gtest/gtest.h>

#include <QSignalSpy>
#include <memory>

#include "core/config/registered.h"
#include "feature/basket/cubit/basket_cubit.h"
#include "feature/sales/cubit/sales_cubit.h"
#include "feature/sales/util/weight_dialog_policy.h"
#include "feature/sales/view/sales_screen_view_model.h"
#include "testing/backend/basket_endpoints.h"
#include "testing/backend/catalogue_endpoints.h"
#include "tests/support/async.h"
#include "tests/support/manual_clock.h"
#include "tests/support/catalogue_session.h"

namespace oklavo::sales_screen_test {

using namespace std::chrono_literals;
using oklavo::testing::awaitTask;
using oklavo::testing::drainEvents;
using oklavo::testing::waitUntil;

class SalesScreenTest : public oklavo::testing::CatalogueSessionTest {
 protected:
  void TearDown() override {
    screen.reset();
    SimSessionTest::TearDown();
  }

  // The view model of a layout `width` wide, started and through its first load.
  SalesScreenViewModel& open(double width, const QString& initialSearch = QString()) {
    screen = std::make_unique<SalesScreenViewModel>();
    screen->setPhoneLayout(width <= 600);
    screen->setScreenWidth(width);
    QSignalSpy ended(screen.get(), &SalesScreenViewModel::firstLoadEnded);
    screen->start(initialSearch);
    EXPECT_TRUE(waitUntil([&] { return ended.count() == 1; }, 10s));
    return *screen;
  }

  static std::shared_ptr<BasketCubit> basket() { return registered<BasketCubit>(); }
  static std::shared_ptr<SalesCubit> sales() { return registered<SalesCubit>(); }

  // Runs the catalogue's search debounce and waits for the answer.
  bool runSearch() {
    clock.advance(500);
    return waitUntil([] { return sales()->state().isLoaded() && !sales()->state().value().isSearching; }, 10s);
  }

  // Waits for `done`, moving the manual clock on meanwhile by at most 2 s
  // in small steps (the basket's quantity debounce runs on it; so do the
  // HTTP client's time-outs, which stay far away).
  template <typename F>
  bool settle(F done, std::chrono::milliseconds limit = 10s) {
    qint64 moved = 0;
    return waitUntil([&] {
      if (moved < 2000) {
        clock.advance(10);
        moved += 10;
      }
      return done();
    }, limit);
  }

  // Selects the first category sold by the piece (the demo catalogue starts
  // with weighed ones) and waits for its products.
  void openPieceCategory() {
    const QVariantList tabs = screen->categories();
    for (int i = 0; i < tabs.size(); ++i) {
      const QString id = tabs.at(i).toMap().value(QStringLiteral("id")).toString();
      const auto listing = catalogue->listing(id.isEmpty() ? std::optional<QString>() : std::optional<QString>(id));
      if (id.isEmpty() || listing.empty() || listing.front()->product.unit != QStringLiteral("ADET")) continue;
      screen->selectCategory(i);
      ASSERT_TRUE(settle([&] {
        return sales()->state().isLoaded() && !sales()->state().value().isLoadingProducts &&
               screen->products()->count() > 0 &&
               !WeightDialogPolicy::shouldOpen(role(0, SalesProductListModel::SearchUnitLabelRole).toString());
      })) << sales()->state().toString().toStdString().substr(0, 400);
      return;
    }
    FAIL() << "no category sold by the piece";
  }

  QVariant role(int row, SalesProductListModel::Role r) const {
    return screen->products()->data(screen->products()->index(row), r);
  }

  oklavo::testing::ManualClock clock;
  DefaultTimeOverride time{clock, clock};
  std::unique_ptr<SalesScreenViewModel> screen;
};

}  // namespace oklavo::sales_screen_test
