#pragma once
// Decides how a payment, a collection or a cancel travels (persistent hub or
// plain REST) and whether this till may drive a payment terminal on the same
// device. Every answer is computed afresh from its inputs; nothing is cached
// and nothing fails.

#include <memory>

#include "core/config/client_type.h"
#include "core/enum/pos_integration_type.h"
#include "core/enum/sales_point_type.h"

namespace oklavo {

class TokenCache;
class SessionModeController;

// One reading of everything the channel rules depend on.
struct PaymentChannelInputs {
  bool slave = false;          // linked to a master till
  bool hubsBypassed = false;   // the current session mode runs without hubs
  bool relayActive = false;    // running for a relayed request of a linked till
  ClientType client = ClientType::POS;
  SalesPointType salesPoint = SalesPointType::standalone;
  PosIntegrationType integration = PosIntegrationType::tesvo;
};

// The rules over one reading of the inputs.
class PaymentChannelRules {
 public:
  explicit PaymentChannelRules(const PaymentChannelInputs& in) : in_(in) {}

  PosIntegrationType posIntegrationType() const { return in_.integration; }
  bool isPavoMode() const { return in_.integration == PosIntegrationType::pavo; }
  bool isKPayMode() const { return in_.integration == PosIntegrationType::kpay; }
  SalesPointType salesPointType() const { return in_.salesPoint; }
  bool isStandalone() const { return in_.salesPoint == SalesPointType::standalone; }
  bool isConnectedMode() const { return !isStandalone(); }

  bool shouldUseRestForCommitCancelSale() const { return posRestOrBypassed(); }
  bool shouldUseRestForCommitCancelSuspendedSale() const { return posRestOrBypassed(); }
  bool shouldUseSignalRForStartSale() const {
    if (in_.slave) return true;
    return !(localFlow() || (in_.client != ClientType::ExternalDevice && isStandalone()));
  }
  bool canLaunchLocalPaymentDevice() const {
    return in_.client == ClientType::POS && (isStandalone() || localFlow());
  }
  bool usesStandaloneDeviceMode() const { return isStandalone() || localFlow(); }
  bool shouldUseSignalRForConfirmSaleOnTesvoReturn() const { return !in_.hubsBypassed && !isStandalone(); }
  bool shouldUseRestForInitiateInvoiceCollection() const {
    if (in_.slave) return false;
    return localFlow() || in_.client != ClientType::ExternalDevice;
  }

  bool localFlow() const { return in_.hubsBypassed || in_.relayActive; }
  bool posRestOrBypassed() const {
    if (in_.slave) return false;
    return localFlow() || (in_.client == ClientType::POS && isStandalone());
  }

 private:
  PaymentChannelInputs in_;
};

class PaymentChannelPolicy {
 public:
  // The client type is the app environment's, else the build's.
  PaymentChannelPolicy(std::shared_ptr<TokenCache> tokens, std::shared_ptr<SessionModeController> modes);
  PaymentChannelPolicy(std::shared_ptr<TokenCache> tokens, std::shared_ptr<SessionModeController> modes,
                       ClientType client);

  PosIntegrationType posIntegrationType() const { return rules().posIntegrationType(); }
  bool isPavoMode() const { return rules().isPavoMode(); }
  bool isKPayMode() const { return rules().isKPayMode(); }
  SalesPointType salesPointType() const { return rules().salesPointType(); }
  bool isStandalone() const { return rules().isStandalone(); }
  bool isConnectedMode() const { return rules().isConnectedMode(); }
  bool shouldUseRestForCommitCancelSale() const { return rules().shouldUseRestForCommitCancelSale(); }
  bool shouldUseRestForCommitCancelSuspendedSale() const {
    return rules().shouldUseRestForCommitCancelSuspendedSale();
  }
  bool shouldUseSignalRForStartSale() const { return rules().shouldUseSignalRForStartSale(); }
  bool canLaunchLocalPaymentDevice() const { return rules().canLaunchLocalPaymentDevice(); }
  bool usesStandaloneDeviceMode() const { return rules().usesStandaloneDeviceMode(); }
  bool shouldUseSignalRForConfirmSaleOnTesvoReturn() const {
    return rules().shouldUseSignalRForConfirmSaleOnTesvoReturn();
  }
  bool shouldUseRestForInitiateInvoiceCollection() const {
    return rules().shouldUseRestForInitiateInvoiceCollection();
  }

  // The inputs as they are now.
  PaymentChannelInputs inputs() const;

 private:
  PaymentChannelRules rules() const { return PaymentChannelRules(inputs()); }

  std::shared_ptr<TokenCache> tokens_;
  std::shared_ptr<SessionModeController> modes_;
  ClientType client_;
};

}  // namespace oklavo
