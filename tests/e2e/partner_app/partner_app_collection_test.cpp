// A collection taken in the partner payment app on a POS till: the
// collection hub's push opens the app by the registry's launcher, the app's
// return link is confirmed back on the collection hub once the back-end has
// the partner service's word, and the pending collection id goes only then.

#include "tests/app/payment_flow/payment_flow_world.h"

#include "app/composition/partner_payment_wiring.h"
#include "core/hub/collection_persistent_hub_events.h"
#include "core/partner_payment/partner_payment_record.h"
#include "testing/backend/partner_endpoints.h"
#include "core/utils/url_launcher_helper.h"
#include "tests/support/partner_app.h"

namespace oklavo {
namespace {

using namespace std::chrono_literals;
using testing::awaitTask;
using testing::waitUntil;

class PartnerAppCollection : public testing::PaymentFlowWorld {
 protected:
  void SetUp() override {
    PaymentFlowWorld::SetUp();
    partner = sim::registerPartnerEndpoints(server);
    app.install(server.baseUrl());
    awaitTask(partner_payment_wiring::startListener(), 120s);
    useIntegration(PosIntegrationType::tesvo);
    startHubs();
  }
  void TearDown() override {
    UrlLauncherHelper::instance().setProgramFor(QString(), QString());
    PaymentFlowWorld::TearDown();
  }
  static std::shared_ptr<hub::CollectionPersistentHubEvents> events() {
    return Locator::instance().get<hub::CollectionPersistentHubEvents>();
  }

  std::shared_ptr<sim::SimPartnerService> partner;
  testing::PartnerAppLink app;
};

TEST_F(PartnerAppCollection, TheAppsOutcomeIsConfirmedOnTheCollectionHubOnce) {
  for (const bool paid : {true, false}) {
    SCOPED_TRACE(paid);
    const QString id = payments->openCollection(owner, 150);
    partner->script(id, {paid ? sim::SimPartnerScript::Outcome::success : sim::SimPartnerScript::Outcome::failure, 10, {}, 0,
                         QStringLiteral("c-") + id});
    hubs->push(sim::SimHub::collection, owner, QStringLiteral("InitiatedInvoiceCollection"),
               sim::Json{{"Id", id.toStdString()}, {"Amount", 150}});
    ASSERT_TRUE(waitUntil([&] { return payments->collections().at(id).isSuccessPayment.has_value(); }, 120s));
    EXPECT_EQ(payments->collections().at(id).isSuccessPayment, paid);
    ASSERT_TRUE(waitUntil([] { return !events()->store().pendingCollectionId(); }, 120s));
    EXPECT_FALSE(Locator::instance().get<PartnerPaymentRecordStore>()->read()) << "a collection keeps no sale record";
    EXPECT_EQ(ledger->bookedCount(), 0);
    EXPECT_FALSE(PaymentHandlerService::paymentLoadingActive());
  }
}

}  // namespace
}  // namespace oklavo
