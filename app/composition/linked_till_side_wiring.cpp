/*
 * Answers the sign-in screen's calls from the link, the bootstrapper and the session provider, and
 * builds these objects in the registry. The adapter keeps no copy of their state: the link status
 * and the current issue are read from their owners at each call, and its own state is the two
 * subscriptions. Resolving the adapter also resolves the bootstrapper and the provider, and
 * through them the stores, the gateway and the token and permission objects.
 */
#include "app/composition/linked_till_side_wiring.h"

#include "core/cache/token_cache.h"
#include "core/config/registered.h"
#include "core/permission/permission_cubit.h"
#include "core/till_link/link_secret_store.h"
#include "core/till_link/relay_sources.h"
#include "core/till_link/slave/slave_api_gateway.h"
#include "core/till_link/slave/slave_pairing_store.h"

namespace oklavo {

SlaveLinkedTillSide::SlaveLinkedTillSide(std::shared_ptr<SlaveLinkControl> link,
                                         std::shared_ptr<SlaveSessionBootstrapper> bootstrapper,
                                         std::shared_ptr<SlaveApiSessionProvider> sessions)
    : link_(std::move(link)), bootstrapper_(std::move(bootstrapper)), sessions_(std::move(sessions)) {}

SlaveLinkedTillSide::~SlaveLinkedTillSide() = default;

bool SlaveLinkedTillSide::isLinkConnected() const { return link_->status() == SlaveLinkStatus::connected; }

QCoro::Task<bool> SlaveLinkedTillSide::establish() {
  // The local copy lives in the coroutine frame, so the bootstrapper outlives the wait even if
  // this object is destroyed meanwhile; nothing after the await touches a member.
  auto bootstrapper = bootstrapper_;
  const bool established = co_await bootstrapper->establish();
  co_return established;
}

void SlaveLinkedTillSide::watchLoss(std::function<void()> onLost) { bootstrapper_->watchLoss(std::move(onLost)); }

std::optional<SlaveApiSessionIssue> SlaveLinkedTillSide::currentIssue() const { return sessions_->currentIssue(); }

void SlaveLinkedTillSide::clearIssue() { sessions_->clearIssue(); }

void SlaveLinkedTillSide::setListeners(std::function<void(bool connected)> onLinkStatus,
                                       std::function<void()> onIssue) {
  // Both old subscriptions go first, so a second call replaces the listeners instead of adding to
  // them, and a call with two empty functions just detaches the screen.
  statusListener_.reset();
  issueListener_.reset();
  if (onLinkStatus) {
    // Every status other than connected is reported as false, so the screen can get false several
    // times in a row.
    statusListener_ = link_->statuses().listen(
        [onLinkStatus](const SlaveLinkStatus& status) { onLinkStatus(status == SlaveLinkStatus::connected); });
  }
  if (onIssue) {
    // The issue is not handed on, and the event may also carry none; the screen reads the value
    // through currentIssue().
    issueListener_ = sessions_->issues().listen([onIssue](const std::optional<SlaveApiSessionIssue>&) { onIssue(); });
  }
}

namespace linked_till_side_wiring {

SlaveSessionBootstrapper::Forward forwardThrough(std::shared_ptr<SlaveApiGateway> gateway) {
  return [gateway = std::move(gateway)](ApiRequestPayload request) -> QCoro::Task<ApiResponsePayload> {
    // Captures belong to the closure, not to the coroutine frame. This copy keeps the gateway
    // alive if the function object is destroyed while the request is under way.
    auto keep = gateway;
    ApiResponsePayload answer = co_await keep->forward(std::move(request));
    co_return answer;
  };
}

void registerServices(Locator& l) {
  l.registerLazySingleton<SlaveApiSessionStore>(
      [] { return std::make_shared<SlaveApiSessionStore>(registered<LocalNetworkSecretStore>()); });
  l.registerLazySingleton<SlaveApiSessionProvider>([] {
    auto source = std::make_shared<RestSlaveApiSessionSource>(
        registered<relay::SlaveRelayCredentialSource>(), std::make_shared<relay::AppEnvironmentRelayBaseUrlSource>(),
        std::make_shared<SlaveApiSessionHttpClient>());
    return std::make_shared<SlaveApiSessionProvider>(registered<SlavePairingStore>(),
                                                     registered<SlaveApiSessionStore>(), std::move(source));
  });
  l.registerLazySingleton<SlaveSessionBootstrapper>([] {
    auto link = registered<SlaveMasterLink>();
    return SlaveSessionBootstrapper::create(forwardThrough(registered<SlaveApiGateway>()), SlaveSessionLinkView::of(link),
                                            registered<TokenCache>(), registered<PermissionCubit>(),
                                            registered<SlaveApiSessionProvider>());
  });
  l.registerLazySingleton<LinkedTillSide>([] {
    return std::make_shared<SlaveLinkedTillSide>(registered<SlaveMasterLink>(), registered<SlaveSessionBootstrapper>(),
                                                 registered<SlaveApiSessionProvider>());
  });
}

}  // namespace linked_till_side_wiring

}  // namespace oklavo
