/*
 * Builds callbacks that answer the session modes from the till's current link. They keep the
 * lookup function rather than a link, so a link that appears or is replaced later is seen at the
 * next question. A missing link reads as not linked: false, or a stop function that does nothing.
 */
#include "core/till_link/slave/slave_session_mode_link.h"

#include "core/till_link/slave/slave_master_link.h"

namespace oklavo {

bool slaveLinkOnRelay(const SlaveMasterLink& link) {
  if (const auto transport = link.transport()) return *transport == SlaveLinkTransport::relay;
  const auto& pairing = link.pairing();
  if (!pairing || pairing->record.host.isEmpty()) return true;
  return link.lastTransport() == SlaveLinkTransport::relay;
}

SessionModeLink slaveSessionModeLink(SlaveSessionModeSources sources) {
  auto linkOf = sources.link;
  SessionModeLink plug;
  plug.slaveWanted = [role = sources.role, linkOf]() -> QCoro::Task<bool> {
    if (!role || !linkOf) co_return false;
    auto readRole = role;
    const LocalNetworkRole device = co_await readRole();
    if (device != LocalNetworkRole::slave) co_return false;
    const std::shared_ptr<SlaveMasterLink> link = linkOf();
    if (!link) co_return false;
    const bool paired = co_await link->hasPairing();
    // The status is read after the pairing wait, so a disconnect by the user during that wait
    // already counts.
    co_return paired && link->status() != SlaveLinkStatus::disconnectedByUser;
  };
  plug.onRelay = [linkOf] {
    const auto link = linkOf ? linkOf() : nullptr;
    return link && slaveLinkOnRelay(*link);
  };
  plug.liveOnRelay = [linkOf] {
    const auto link = linkOf ? linkOf() : nullptr;
    // An empty transport equals no value, so without a live session this is false where `onRelay`
    // may still say true.
    return link && link->transport() == SlaveLinkTransport::relay;
  };
  plug.watchStatus = [linkOf](std::function<void()> onChange) -> std::function<void()> {
    const auto link = linkOf ? linkOf() : nullptr;
    if (!link) return [] {};
    // Shared, because `std::function` needs a copyable callable and the subscription arrives in a
    // move-only pointer.
    std::shared_ptr<EventSubscription> subscription =
        link->statuses().listen([onChange = std::move(onChange)](const SlaveLinkStatus&) { onChange(); });
    return [subscription] { subscription->cancel(); };
  };
  plug.slaveSessionHeader = std::move(sources.slaveSessionHeader);
  plug.renewSlaveSession = std::move(sources.renewSlaveSession);
  return plug;
}

}  // namespace oklavo
