#include "feature/login/view/sign_in_drawer_view_model.h"

#include <gtest/gtest.h>

#include "feature/point_of_sale_login/public/sales_point_identity_info_cubit.h"
#include "feature/point_of_sale_login/service/point_of_sale_service.h"
#include "tests/feature/login/view/sign_in_view_fixture.h"

namespace oklavo {
namespace {

using namespace std::chrono_literals;
using sim::ScriptedReply;
using sim::SimResponse;
using testing::waitUntil;

class SignInDrawerViewModelTest : public testing::SignInViewTest {
 protected:
  size_t identityRequests() const { return server.requestsTo(PointOfSaleService::kIdentityInfoPath).size(); }

  static QStringList values(const SignInDrawerViewModel& model) {
    QStringList out;
    for (const QVariant& row : model.rows()) out.append(row.toMap().value(QStringLiteral("value")).toString());
    return out;
  }
};

TEST_F(SignInDrawerViewModelTest, LoadsOnFirstOpenAndAReopenSendsNoRequest) {
  SignInDrawerViewModel first;
  EXPECT_TRUE(first.loading());  // nothing asked yet: the placeholders
  // The back-end holds its answer, so the loading state is seen on screen.
  server.script(PointOfSaleService::kIdentityInfoPath, ScriptedReply::held());
  first.open();
  EXPECT_TRUE(first.loading());
  EXPECT_EQ(values(first), (QStringList{"Yükleniyor...", "Yükleniyor...", "Yükleniyor..."}));
  ASSERT_TRUE(waitUntil([&] { return server.heldCount(PointOfSaleService::kIdentityInfoPath) == 1; }, 5s));
  EXPECT_TRUE(first.loading());
  EXPECT_EQ(server.release(PointOfSaleService::kIdentityInfoPath), 1u);
  ASSERT_TRUE(waitUntil([&] { return !first.loading(); }, 5s));
  EXPECT_EQ(identityRequests(), 1u);
  EXPECT_TRUE(first.showsRows());
  EXPECT_EQ(first.companyLine(), QStringLiteral("Oklavo Demo Gıda Ticaret Ltd. Şti."));
  // The simulated back-end has no customer number for the demo sales point.
  EXPECT_EQ(values(first), (QStringList{"-", "Oklavo Demo Market", "4827153"}));

  // A drawer opened again (a new drawer state) shows the values at once.
  SignInDrawerViewModel second;
  second.open();
  EXPECT_FALSE(second.loading());
  EXPECT_EQ(values(second), values(first));
  first.open();
  EXPECT_FALSE(first.loading());
  testing::drainEvents();
  EXPECT_EQ(identityRequests(), 1u);
}

TEST_F(SignInDrawerViewModelTest, AFailedLoadWithoutStoredIdentityShowsTheErrorInPlaceOfTheRows) {
  server.script(PointOfSaleService::kIdentityInfoPath,
                ScriptedReply::respond(SimResponse::refusal({}, 500, QStringLiteral("sunucu hatası"))));
  SignInDrawerViewModel drawer;
  drawer.open();
  ASSERT_TRUE(waitUntil([&] { return !drawer.loading(); }, 5s));
  EXPECT_FALSE(drawer.showsRows());
  EXPECT_FALSE(drawer.errorMessage().isEmpty());
  EXPECT_EQ(drawer.companyLine(), QStringLiteral("Şirket İsmi Bulunamadı"));

  // The next opening tries again, and succeeds.
  drawer.open();
  ASSERT_TRUE(waitUntil([&] { return drawer.showsRows() && !drawer.loading(); }, 5s));
  EXPECT_EQ(identityRequests(), 2u);
  EXPECT_TRUE(drawer.errorMessage().isEmpty());
}

TEST_F(SignInDrawerViewModelTest, AfterARegistryResetTheDrawerReadsTheNewIdentityHolder) {
  SignInDrawerViewModel drawer;
  drawer.open();
  ASSERT_TRUE(waitUntil([&] { return !drawer.loading(); }, 5s));
  testing::awaitTask(Locator::reset(), 10s);
  // The new holder starts empty; the drawer follows it, not the old one.
  drawer.open();
  ASSERT_TRUE(waitUntil([&] { return !drawer.loading() && drawer.showsRows(); }, 5s));
  EXPECT_EQ(identityRequests(), 2u);
  Locator::instance().get<SalesPointIdentityInfoCubit>()->seed(QStringLiteral("1111111"), QStringLiteral("Yeni"));
  EXPECT_EQ(values(drawer), (QStringList{"-", "Yeni", "1111111"}));
}

}  // namespace
}  // namespace oklavo
