/*
 * Checks which channel a payment uses (sales hub, REST or local terminal) for combinations of
 * linked till, hub bypass, relay, client kind and sales point. A table of roads feeds the pure
 * PaymentChannelRules, and each road runs once per payment integration to show that the
 * integration does not change the channel. Separate tests cover the nesting of RelayRequestScope
 * and the registered PaymentChannelPolicy. The latter must see a stored session change or an
 * active relay scope on its next question, without being looked up again.
 */
#include "core/payment_flow/payment_channel_policy.h"

#include <gtest/gtest.h>

#include "core/cache/token_cache.h"
#include "core/config/locator.h"
#include "core/session_mode/relay_request_scope.h"
#include "tests/support/sim_session.h"

namespace oklavo {
namespace {

using testing::awaitTask;
constexpr auto POS = ClientType::POS;
constexpr auto EXT = ClientType::ExternalDevice;
constexpr auto SA = SalesPointType::standalone;
constexpr auto CO = SalesPointType::compact;

// One table row, filled by position, so the order of the fields must match the rows. For example,
// startSaleOverHub is true for a linked till, and otherwise when neither bypass nor relay is set
// and the client is external or the point compact. hubConfirmOnReturn is true for a compact point
// without bypass, even inside a relay.
struct Road {
  const char* name;
  // Inputs of the rules; the expected answers follow after the client and the sales point.
  bool slave, bypassed, relay;
  ClientType client;
  SalesPointType point;
  // Expected answers.
  bool startSaleOverHub, terminalHere, standaloneTerminalMode, restCancel, restCollection, hubConfirmOnReturn;
};

// Every combination that changes an answer: the roads of a sale with the
// link off, the relay and bypass flags apart, and the linked till.
const Road kRoads[] = {
    {"pos_standalone", false, false, false, POS, SA, false, true, true, true, true, false},
    {"pos_standalone_bypassed", false, true, false, POS, SA, false, true, true, true, true, false},
    {"pos_compact", false, false, false, POS, CO, true, false, false, false, true, true},
    {"pos_compact_bypassed", false, true, false, POS, CO, false, true, true, true, true, false},
    {"pos_compact_relayed", false, false, true, POS, CO, false, true, true, true, true, true},
    {"ext_standalone", false, false, false, EXT, SA, true, false, true, false, false, false},
    {"ext_compact", false, false, false, EXT, CO, true, false, false, false, false, true},
    {"ext_compact_relayed", false, false, true, EXT, CO, false, false, true, true, true, true},
    {"ext_standalone_bypassed", false, true, false, EXT, SA, false, false, true, true, true, false},
    // A linked till: the hub for StartSale and never REST for the cancels or
    // the collection, even with the hubs bypassed or inside a relay.
    {"slave_pos_standalone", true, false, false, POS, SA, true, true, true, false, false, false},
    {"slave_pos_compact", true, false, false, POS, CO, true, false, false, false, false, true},
    {"slave_pos_compact_bypassed_relayed", true, true, true, POS, CO, true, true, true, false, false, false},
    {"slave_ext_compact_relayed", true, false, true, EXT, CO, true, false, true, false, false, true},
};

// GoogleTest finds this by argument-dependent lookup and prints the row's name on a failure
// instead of its raw bytes.
void PrintTo(const Road& road, std::ostream* os) { *os << road.name; }

class PaymentChannelRoads : public ::testing::TestWithParam<Road> {};

TEST_P(PaymentChannelRoads, AnswersFollowTheInputs) {
  const Road& r = GetParam();
  // The same expectations are used for the three integrations. Only the isPavoMode, isKPayMode and
  // posIntegrationType checks below depend on the loop variable.
  for (auto integration : {PosIntegrationType::tesvo, PosIntegrationType::pavo, PosIntegrationType::kpay}) {
    PaymentChannelRules rules({.slave = r.slave,
                               .hubsBypassed = r.bypassed,
                               .relayActive = r.relay,
                               .client = r.client,
                               .salesPoint = r.point,
                               .integration = integration});
    SCOPED_TRACE(static_cast<int>(integration));
    EXPECT_EQ(rules.shouldUseSignalRForStartSale(), r.startSaleOverHub);
    EXPECT_EQ(rules.canLaunchLocalPaymentDevice(), r.terminalHere);
    EXPECT_EQ(rules.usesStandaloneDeviceMode(), r.standaloneTerminalMode);
    EXPECT_EQ(rules.shouldUseRestForCommitCancelSale(), r.restCancel);
    // Cancelling a suspended sale shares the column of the ordinary cancel, so the two answers
    // must not drift apart.
    EXPECT_EQ(rules.shouldUseRestForCommitCancelSuspendedSale(), r.restCancel);
    EXPECT_EQ(rules.shouldUseRestForInitiateInvoiceCollection(), r.restCollection);
    EXPECT_EQ(rules.shouldUseSignalRForConfirmSaleOnTesvoReturn(), r.hubConfirmOnReturn);
    // StartSale over the hub is exactly the opposite of the REST cancel road.
    EXPECT_EQ(rules.shouldUseSignalRForStartSale(), !rules.shouldUseRestForCommitCancelSale());
    EXPECT_EQ(rules.isStandalone(), r.point == SA);
    EXPECT_EQ(rules.isConnectedMode(), r.point == CO);
    EXPECT_EQ(rules.isPavoMode(), integration == PosIntegrationType::pavo);
    EXPECT_EQ(rules.isKPayMode(), integration == PosIntegrationType::kpay);
    EXPECT_EQ(rules.posIntegrationType(), integration);
  }
}

// The row names become test names, so they must be unique and use only letters, digits and
// underscores.
INSTANTIATE_TEST_SUITE_P(Table, PaymentChannelRoads, ::testing::ValuesIn(kRoads),
                         [](const auto& info) { return std::string(info.param.name); });

// The inner scope ends while the outer one lives, and the relay must still count as active. A
// plain flag cleared by each destructor would fail here.
TEST(RelayRequestScope, ActiveOnlyWhileAScopeLives) {
  EXPECT_FALSE(RelayRequestScope::active());
  {
    RelayRequestScope outer;
    {
      RelayRequestScope inner;
      EXPECT_TRUE(RelayRequestScope::active());
    }
    EXPECT_TRUE(RelayRequestScope::active());
  }
  EXPECT_FALSE(RelayRequestScope::active());
}

// The registered policy reads the session anew on every question.
class RegisteredPaymentChannelPolicy : public testing::SimSessionTest {};

TEST_F(RegisteredPaymentChannelPolicy, ReadsTheStoredSessionAtEveryLookup) {
  auto policy = Locator::instance().get<PaymentChannelPolicy>();
  EXPECT_NE(policy, Locator::instance().get<PaymentChannelPolicy>()) << "a new policy at every lookup";
  // The client kind comes from the environment the test runs in, so the expectations are written
  // in terms of pos instead of fixed values.
  const bool pos = policy->inputs().client == ClientType::POS;

  // Nothing stored: standalone and the partner app.
  EXPECT_EQ(policy->salesPointType(), SA);
  EXPECT_EQ(policy->posIntegrationType(), PosIntegrationType::tesvo);
  EXPECT_EQ(policy->shouldUseSignalRForStartSale(), !pos);
  EXPECT_EQ(policy->canLaunchLocalPaymentDevice(), pos);
  EXPECT_EQ(policy->shouldUseRestForCommitCancelSale(), pos);

  // Both writes must have finished before the questions below, which go to the policy object
  // fetched earlier. That object must not have kept the old session.
  ASSERT_TRUE(awaitTask(tokens()->setSalesPointType(CO)));
  ASSERT_TRUE(awaitTask(tokens()->setPosIntegrationType(PosIntegrationType::kpay)));
  EXPECT_TRUE(policy->isConnectedMode());
  EXPECT_TRUE(policy->isKPayMode());
  EXPECT_TRUE(policy->shouldUseSignalRForStartSale());
  EXPECT_FALSE(policy->canLaunchLocalPaymentDevice());
  EXPECT_FALSE(policy->shouldUseRestForCommitCancelSale());

  {
    // For the compact point stored above, a relay turns StartSale from the hub to REST. The local
    // terminal opens only on a POS client, so that answer equals pos.
    RelayRequestScope relayed;
    EXPECT_FALSE(policy->shouldUseSignalRForStartSale());
    EXPECT_EQ(policy->canLaunchLocalPaymentDevice(), pos);
    EXPECT_TRUE(policy->usesStandaloneDeviceMode());
    EXPECT_TRUE(policy->shouldUseRestForCommitCancelSale());
  }
  // Leaving the scope brings the hub road back with nothing else changed.
  EXPECT_TRUE(policy->shouldUseSignalRForStartSale());
}

}  // namespace
}  // namespace oklavo
