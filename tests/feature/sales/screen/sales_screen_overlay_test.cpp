// The sales screen's reactions to basket states that the simulated back-end
// does not produce on demand: the loading overlay's first text and its end,
// the tablet ignoring the start of a sale, a failed barcode addition opening
// one product-not-found dialog, busy tiles and table mode, over a scripted
// basket registered in place of the real one.

#include <gtest/gtest.h>

#include <QSignalSpy>

#include "core/model/business_type.h"
#include "core/permission/sales_point_module_cubit.h"
#include "feature/home/home_routes.h"
#include "feature/sales/public/sales_table_links.h"
#include "feature/sales/sales_routes.h"
#include "feature/tables/tables_routes.h"
#include "tests/feature/sales/screen/sales_screen_fixture.h"

namespace oklavo::sales_screen_test {
namespace {

using Op = SalesScreenBasketState::Op;
using Role = SalesProductListModel::Role;

class ScriptedBasket final : public SalesScreenBasket {
 public:
  SalesScreenBasketState current;
  std::optional<QString> table;
  std::optional<QString> barcode;
  bool dialogOpen = false;
  int beeps = 0;
  QStringList increments;
  QStringList decrements;
  int adds = 0;

  void publish(const std::function<void(SalesScreenBasketState&)>& change) {
    change(current);
    Q_EMIT changed();
  }

  SalesScreenBasketState state() const override { return current; }
  std::optional<QString> tableModeTableId() const override { return table; }
  std::optional<QString> lastScannedBarcode() const override { return barcode; }
  bool isBarcodeNotFoundDialogOpen() const override { return dialogOpen; }
  void setBarcodeNotFoundDialogOpen(bool open) override { dialogOpen = open; }
  bool shouldSkipActiveBasketLoad() const override { return true; }
  QCoro::Task<void> addProduct(Product, double) override {
    ++adds;
    co_return;
  }
  void increment(const QString& id, const std::optional<Product>&) override { increments << id; }
  void decrement(const QString& id) override { decrements << id; }
  QCoro::Task<void> getActiveBasket() override { co_return; }
  bool isUnauthorized(const std::exception&) const override { return false; }
  void playBeep() override { ++beeps; }
};

class SalesScreenScriptedBasket : public SalesScreenTest {
 protected:
  void SetUp() override {
    SalesScreenTest::SetUp();
    fake = std::make_shared<ScriptedBasket>();
    Locator::instance().unregister<SalesScreenBasket>();
    Locator::instance().registerSingleton<SalesScreenBasket>([this] { return fake; });
  }
  std::shared_ptr<ScriptedBasket> fake;
};

TEST_F(SalesScreenScriptedBasket, PhoneOverlayKeepsItsFirstTextUntilNothingLoads) {
  auto& vm = open(390);
  fake->publish([](auto& s) {
    s.applyDiscount = Op::loading;
    s.removeProduct = Op::loading;
  });
  ASSERT_TRUE(vm.overlayShown());
  EXPECT_EQ(vm.overlayText(), QStringLiteral("Ürün kaldırılıyor..."));
  // Another operation starts: the overlay keeps its text.
  fake->publish([](auto& s) {
    s.removeProduct = Op::idle;
    s.startSale = Op::loading;
  });
  EXPECT_EQ(vm.overlayText(), QStringLiteral("Ürün kaldırılıyor..."));
  // A change outside the watched states does not end it.
  fake->publish([](auto& s) { s.displayCount = 4; });
  EXPECT_TRUE(vm.overlayShown());
  fake->publish([](auto& s) {
    s.applyDiscount = Op::idle;
    s.startSale = Op::idle;
  });
  EXPECT_FALSE(vm.overlayShown());
  // The phone shows the start of a sale.
  fake->publish([](auto& s) { s.startSale = Op::loading; });
  EXPECT_EQ(vm.overlayText(), QStringLiteral("İşlem başlatılıyor..."));
}

TEST_F(SalesScreenScriptedBasket, TabletNeverShowsTheStartOfASale) {
  auto& vm = open(1024);
  fake->publish([](auto& s) { s.startSale = Op::loading; });
  EXPECT_FALSE(vm.overlayShown());
  fake->publish([](auto& s) { s.parkBasket = Op::loading; });
  EXPECT_EQ(vm.overlayText(), QStringLiteral("Fiş park ediliyor..."));
}

TEST_F(SalesScreenScriptedBasket, AFailedBarcodeOpensOneDialogWithABeep) {
  auto& vm = open(390);
  QSignalSpy dialogs(&vm, &SalesScreenViewModel::productNotFoundRequested);
  fake->barcode = QStringLiteral("8690000000001");
  fake->publish([](auto& s) { s.scanBarcode = Op::error; });
  ASSERT_EQ(dialogs.count(), 1);
  EXPECT_EQ(dialogs.at(0).at(1).toString(),
            QStringLiteral("8690000000001 barkod numaralı ürün ekli değil, eklemek istiyor musunuz?"));
  EXPECT_EQ(fake->beeps, 1);
  EXPECT_TRUE(fake->dialogOpen);
  // The same error again, or a second failure while open: no second dialog.
  fake->publish([](auto& s) { s.scanBarcode = Op::loading; });
  fake->publish([](auto& s) { s.scanBarcode = Op::error; });
  EXPECT_EQ(dialogs.count(), 1);
  // "Vazgeç" only closes.
  QSignalSpy quickAdd(&vm, &SalesScreenViewModel::quickAddRequested);
  vm.productNotFoundClosed(false);
  EXPECT_FALSE(fake->dialogOpen);
  EXPECT_TRUE(quickAdd.isEmpty());
  // Without any barcode the text starts with " barkod numaralı".
  fake->barcode.reset();
  fake->publish([](auto& s) { s.scanBarcode = Op::idle; });
  fake->publish([](auto& s) { s.scanBarcode = Op::error; });
  ASSERT_EQ(dialogs.count(), 2);
  EXPECT_TRUE(dialogs.at(1).at(1).toString().startsWith(QStringLiteral(" barkod numaralı")));
  // A dialog the basket screen already holds open blocks this one.
  vm.productNotFoundClosed(false);
  fake->dialogOpen = true;
  fake->publish([](auto& s) { s.scanBarcode = Op::idle; });
  fake->publish([](auto& s) { s.scanBarcode = Op::error; });
  EXPECT_EQ(dialogs.count(), 2);
}

TEST_F(SalesScreenScriptedBasket, BusyTilesIgnoreTaps) {
  auto& vm = open(390);
  openPieceCategory();
  const QString id = role(0, Role::ProductIdRole).toString();
  fake->publish([&](auto& s) {
    s.quantities.insert(id, 2);
    s.updateQuantity = Op::loading;
    s.updatingProductId = id;
  });
  EXPECT_TRUE(role(0, Role::BusyRole).toBool());
  vm.tapProduct(0, false);
  vm.incrementProduct(0, false);
  vm.decrementProduct(0, false);
  drainEvents();
  EXPECT_EQ(fake->adds, 0);
  EXPECT_TRUE(fake->increments.isEmpty());
  EXPECT_TRUE(fake->decrements.isEmpty());
  fake->publish([](auto& s) { s.updateQuantity = Op::idle; });
  EXPECT_FALSE(role(0, Role::BusyRole).toBool());
  vm.incrementProduct(0, false);
  vm.decrementProduct(0, false);
  EXPECT_EQ(fake->increments, QStringList{id});
  EXPECT_EQ(fake->decrements, QStringList{id});
}

TEST_F(SalesScreenScriptedBasket, TableModeBarReadsTheBillAndGoesBack) {
  auto& vm = open(390);
  fake->table = QStringLiteral("masa-4");
  fake->publish([](auto& s) { s.totalAmount = 12.345; });
  EXPECT_TRUE(vm.tableMode());
  EXPECT_EQ(vm.bottomBarLabel(), QStringLiteral("Adisyona Dön · ₺12,35"));
  router->push(kSalesRoute);
  drainEvents();
  vm.bottomBarTapped();
  drainEvents();
  EXPECT_EQ(router->stackNames(), QStringList{QStringLiteral("HomeRoute")});
}

// The basket engine's table mode as the way out of the sales screen reads
// it: the table of the scripted basket, left by `exitTableMode`.
class ScriptedTable final : public SalesTableContext {
 public:
  explicit ScriptedTable(std::shared_ptr<ScriptedBasket> basket) : basket(std::move(basket)) {}
  std::shared_ptr<ScriptedBasket> basket;
  int exits = 0;
  std::optional<QString> tableModeTableId() const override { return basket->table; }
  QCoro::Task<void> exitTableMode() override {
    ++exits;
    basket->table.reset();
    co_return;
  }
};

TEST_F(SalesScreenScriptedBasket, SystemBackLeavesABillOnlyOnTheTablet) {
  registered<SalesPointModuleCubit>()->setBusinessType(BusinessType::restaurant);  // the plan is a route
  auto table = std::make_shared<ScriptedTable>(fake);
  Locator::instance().unregister<SalesTableContext>();
  Locator::instance().registerSingleton<SalesTableContext>([table] { return table; });
  const struct {
    double width;
    bool tableMode;
    bool taken;
  } cases[] = {{1024, true, true}, {601, true, true}, {600, true, false}, {390, true, false}, {1024, false, false}, {390, false, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::Message() << "width " << c.width << (c.tableMode ? ", table mode" : ""));
    router->replaceAll({kHomeRoute, kTablePlanRoute, kSalesRoute});
    table->exits = 0;
    auto& vm = open(c.width);
    if (c.tableMode) fake->table = QStringLiteral("masa-7");
    else fake->table.reset();
    EXPECT_EQ(vm.systemBack(), c.taken);
    drainEvents();
    if (c.taken) {
      // The pop is refused; the bill is left for the plan below it.
      EXPECT_EQ(router->stackNames(), (QStringList{"HomeRoute", "TablePlanRoute"}));
      EXPECT_EQ(table->exits, 1);
      EXPECT_FALSE(fake->table.has_value());
    } else {
      // Left to the route: the screen itself does nothing.
      EXPECT_EQ(router->stackNames(), (QStringList{"HomeRoute", "TablePlanRoute", "SalesRoute"}));
      EXPECT_EQ(table->exits, 0);
    }
  }
}

}  // namespace
}  // namespace oklavo::sales_screen_test
