/*
 * Takes a fresh reading of the session mode, the relay scope and the token cache for the channel
 * rules each time it is asked, while the client type is fixed once at construction.
 */
#include "core/payment_flow/payment_channel_policy.h"

#include "core/cache/token_cache.h"
#include "core/config/app_environment.h"
#include "core/session_mode/relay_request_scope.h"
#include "core/session_mode/session_mode_controller.h"

namespace oklavo {

namespace {
ClientType currentClientType() {
  return AppEnvironment::isSet() ? AppEnvironment::current().clientType() : buildClientType();
}
}  // namespace

PaymentChannelPolicy::PaymentChannelPolicy(std::shared_ptr<TokenCache> tokens,
                                           std::shared_ptr<SessionModeController> modes)
    : PaymentChannelPolicy(std::move(tokens), std::move(modes), currentClientType()) {}

PaymentChannelPolicy::PaymentChannelPolicy(std::shared_ptr<TokenCache> tokens,
                                           std::shared_ptr<SessionModeController> modes, ClientType client)
    : tokens_(std::move(tokens)), modes_(std::move(modes)), client_(client) {}

PaymentChannelInputs PaymentChannelPolicy::inputs() const {
  PaymentChannelInputs in;
  // Without a session mode controller the till counts as neither linked nor bypassing the hubs.
  in.slave = modes_ && modes_->isSlave();
  // The own mode's: a linked till's payments follow their own rules (`slave`).
  in.hubsBypassed = modes_ && !modes_->isSlave() && modes_->hubsBypassed();
  in.relayActive = RelayRequestScope::active();
  in.client = client_;
  // Without a token cache the defaults of the struct stand: a standalone sales point with the
  // tesvo integration, which on a POS client lets the local terminal be launched.
  if (tokens_) {
    in.salesPoint = tokens_->salesPointTypeResolved();
    in.integration = tokens_->posIntegrationTypeResolved();
  }
  return in;
}

}  // namespace oklavo
