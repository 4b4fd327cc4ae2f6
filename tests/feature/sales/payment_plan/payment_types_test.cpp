// The payment-method tiles and payment modes each integration offers, and the
// mode holder of the payment route.

#include <gtest/gtest.h>

#include "core/payment_device/payment_device_gateway.h"
#include "feature/sales/cubit/payment_mode_cubit.h"
#include "feature/sales/model/payment_type_list.h"
#include "tests/support/fake_payment_gateway.h"
#include "tests/support/qt_print.h"

namespace oklavo {
namespace {

using testing::FakePaymentGateway;

// Tiles are pointers to shared objects. Reducing them to their types lets one comparison check
// both content and order.
std::vector<PaymentType> typesOf(const PaymentTypeList::Tiles& tiles) {
  std::vector<PaymentType> out;
  for (const auto* tile : tiles) out.push_back(tile->paymentType);
  return out;
}

// Modes depend on the gateway installed for an integration, so each test starts with a fake for
// pavo with default capabilities and one for kpay with narrower ones. None is installed here for
// tesvo.
class PaymentTypesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    PaymentDeviceGatewayFactory::install(QStringLiteral("pavo"), std::make_shared<FakePaymentGateway>());
    PaymentDeviceGatewayFactory::install(
        QStringLiteral("kpay"), std::make_shared<FakePaymentGateway>(QStringLiteral("kpay"), QStringLiteral("KPay"),
                                                                    FakePaymentGateway::kpayLikeCapabilities()));
  }
  // The factory's registry outlives a test. Installing nullptr takes a gateway out again, so that
  // later tests in the same process do not find these fakes.
  void TearDown() override {
    PaymentDeviceGatewayFactory::install(QStringLiteral("pavo"), nullptr);
    PaymentDeviceGatewayFactory::install(QStringLiteral("kpay"), nullptr);
  }
};

TEST_F(PaymentTypesTest, TilesAndModesPerIntegration) {
  const std::vector<PaymentType> allThree{PaymentType::creditCard, PaymentType::cash, PaymentType::currentAccount};
  using M = SalePaymentMode;
  // The tiles are the same for all three integrations; only the modes differ. Paying in part or by
  // product needs a gateway whose capabilities allow it, which here holds for pavo alone.
  const std::vector<std::tuple<PosIntegrationType, std::vector<SalePaymentMode>>> cases{
      {PosIntegrationType::tesvo, {M::full}},
      {PosIntegrationType::pavo, {M::full, M::partial, M::product}},
      {PosIntegrationType::kpay, {M::full}},
  };
  for (const auto& [integration, modes] : cases) {
    EXPECT_EQ(typesOf(PaymentTypeList::forIntegration(integration)), allThree) << toString(integration).toStdString();
    EXPECT_EQ(SalePaymentModeList::forIntegration(integration), modes) << toString(integration).toStdString();
  }
  // Without the terminal's gateway installed nothing beyond the whole basket is offered.
  PaymentDeviceGatewayFactory::install(QStringLiteral("pavo"), nullptr);
  // The same integration offered three modes a moment ago, so the installed gateway decides and
  // not the enum value.
  EXPECT_EQ(SalePaymentModeList::forIntegration(PosIntegrationType::pavo), std::vector<SalePaymentMode>{M::full});
}

TEST_F(PaymentTypesTest, TheFixedTiles) {
  const auto& tiles = PaymentTypeList::all();
  // The size is asserted first because the lines below index the list.
  ASSERT_EQ(tiles.size(), 3u);
  EXPECT_EQ(tiles[0]->title, "Kredi Kartı");
  EXPECT_EQ(tiles[0]->icon, "assets/icons/ic_credit_card.svg");
  EXPECT_EQ(tiles[1]->title, "Nakit");
  EXPECT_EQ(tiles[1]->icon, "assets/icons/ic_cash.svg");
  EXPECT_EQ(tiles[2]->title, "Açık Hesap");
  EXPECT_EQ(tiles[2]->icon, "assets/icons/ic_user_square.svg");
  // The same objects every time: tiles compare by identity.
  EXPECT_EQ(PaymentTypeList::forIntegration(PosIntegrationType::tesvo)[1], tiles[1]);
  // Null capabilities mean no restriction: the third tile is still there, and it is the same
  // object.
  EXPECT_EQ(PaymentTypeList::availableTypes(nullptr)[2], tiles[2]);
}

TEST_F(PaymentTypesTest, CapabilitiesFilterTilesAndKeepTheirOrder) {
  PaymentDeviceCapabilities noCash;
  // The set names the current account first, yet the result follows the order of the fixed tiles:
  // credit card, then current account, with cash left out.
  noCash.supportedPaymentTypes = std::set<PaymentType>{PaymentType::currentAccount, PaymentType::creditCard};
  EXPECT_EQ(typesOf(PaymentTypeList::availableTypes(&noCash)),
            (std::vector<PaymentType>{PaymentType::creditCard, PaymentType::currentAccount}));
  // Leaving the supported types unset allows all three tiles. That differs from a set that matches
  // none of them, as with the food card below, which gives an empty list and not a fallback to
  // all.
  PaymentDeviceCapabilities unrestricted;
  EXPECT_EQ(PaymentTypeList::availableTypes(&unrestricted).size(), 3u);
  PaymentDeviceCapabilities foodOnly;
  foodOnly.supportedPaymentTypes = std::set<PaymentType>{PaymentType::foodCard};
  EXPECT_TRUE(PaymentTypeList::availableTypes(&foodOnly).empty());
  EXPECT_EQ(SalePaymentModeList::availableModes(false), std::vector<SalePaymentMode>{SalePaymentMode::full});
  EXPECT_EQ(toString(SalePaymentMode::product), "SalePaymentMode.product");
}

TEST(PaymentModeCubitTest, SelectsOnlyAnotherMode) {
  PaymentModeCubit cubit;
  EXPECT_EQ(cubit.state(), SalePaymentMode::full);
  int changes = 0;
  QObject::connect(&cubit, &CubitCore::stateChanged, [&] { ++changes; });
  // Full is already the state, so selecting it publishes nothing. Of the three calls to select
  // only the first one with partial makes a change, which leaves the count at 1.
  cubit.select(SalePaymentMode::full);
  EXPECT_EQ(changes, 0);
  cubit.select(SalePaymentMode::partial);
  cubit.select(SalePaymentMode::partial);
  EXPECT_EQ(changes, 1);
  EXPECT_EQ(cubit.state(), SalePaymentMode::partial);
}

}  // namespace
}  // namespace oklavo
