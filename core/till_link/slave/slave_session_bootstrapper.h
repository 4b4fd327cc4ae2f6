#pragma once
// A linked till signs no user in: it builds its sign-in state from its
// master's session. On the LAN it asks the master for a snapshot of its
// signed-in session ("/__oklavo/session", answered by the master itself);
// on the relay it uses its own slave API session. It writes what the rest
// of the till expects after a sign-in into the token cache and the
// permission state, then watches the link and reports the loss of the
// session, with a grace for short outages, so that the sign-in screens can
// leave the sales screens. A revoked relay pairing becomes a removed link.
//
// On the LAN the stored user token is a placeholder marker: the master
// authorises the till's requests and the marker is never sent as a
// credential (the LAN route drops the "Authorization" header).
//
// The watch: `connected` ends any grace; `unpaired`, `removed`,
// `disconnectedByUser` and a master the link confirmed offline end the
// session at once; `connecting` (and `masterNotFound` of a till that has a
// relay identity) arms the grace: the session is lost after 10 s without
// link activity (an operation in flight holds it off, re-checked every
// 500 ms) and in any case 130 s after the grace was armed. All timing reads
// the clock and timers it was given.

#include <QCoroTask>
#include <QString>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>

#include "core/till_link/link_payload_records.h"
#include "core/till_link/slave/slave_link_status.h"
#include "core/utils/clock.h"
#include "core/utils/event_channel.h"

namespace oklavo {

class PermissionCubit;
class SlaveApiSessionProvider;
class SlaveMasterLink;
class TokenCache;

// What the bootstrapper needs of the master link.
struct SlaveSessionLinkView {
  std::function<SlaveLinkStatus()> status;
  // Calls the listener at each status change until the subscription ends.
  std::function<std::unique_ptr<EventSubscription>(std::function<void(SlaveLinkStatus)>)> watchStatus;
  // The link's relay test: the live session's transport, else no saved LAN
  // host or a last transport over the relay.
  std::function<bool()> onRelay;
  // The master is known to be offline (the relay said so).
  std::function<bool()> masterConfirmedOffline;
  // The relay link path holds a relay pairing; false on any error.
  std::function<QCoro::Task<bool>()> hasRelayIdentity;
  std::function<QCoro::Task<void>(QString masterId)> markRemoved;
  // An operation in flight or a recent sales hold.
  std::function<bool()> isBusy;

  static SlaveSessionLinkView of(std::shared_ptr<SlaveMasterLink> link);
};

class SlaveSessionBootstrapper : public std::enable_shared_from_this<SlaveSessionBootstrapper> {
 public:
  // Sends one API request to the master and gives its answer (the API
  // gateway's forward); throws when the master cannot be reached.
  using Forward = std::function<QCoro::Task<ApiResponsePayload>(ApiRequestPayload)>;

  static inline const QString kUserTokenMarker = QStringLiteral("oklavo-slave-session");
  static inline const QString kSessionPath = QStringLiteral("/__oklavo/session");
  static constexpr std::chrono::seconds kTokenLifetime{315360000};  // 3,650 days
  static constexpr std::chrono::milliseconds kGrace{10000};
  static constexpr std::chrono::milliseconds kHardLimit{130000};
  static constexpr std::chrono::milliseconds kBusyRecheck{500};

  // Build with `create` (it subscribes to the provider's issues).
  static std::shared_ptr<SlaveSessionBootstrapper> create(Forward forward, SlaveSessionLinkView link,
                                                          std::shared_ptr<TokenCache> tokens,
                                                          std::shared_ptr<PermissionCubit> permissions,
                                                          std::shared_ptr<SlaveApiSessionProvider> sessions,
                                                          Clock* clock = nullptr, TimerSource* timers = nullptr);
  ~SlaveSessionBootstrapper();
  SlaveSessionBootstrapper(const SlaveSessionBootstrapper&) = delete;
  SlaveSessionBootstrapper& operator=(const SlaveSessionBootstrapper&) = delete;

  // Writes the sign-in state from the master's session; false (nothing
  // written) without a session or a readable snapshot.
  QCoro::Task<bool> establish();
  // Starts (or restarts) the watch; `onLost` runs once, after the sign-in
  // state was cleared.
  void watchLoss(std::function<void()> onLost);
  // Clears the permissions and every user session key but the till's token.
  QCoro::Task<void> clear();

  // For tests and diagnostics.
  bool graceRunning() const { return graceTimer_.isActive() || busyTimer_.isActive(); }
  bool hardLimitRunning() const { return hardTimer_.isActive(); }
  bool watching() const { return subscription_ != nullptr; }

 private:
  SlaveSessionBootstrapper(Forward forward, SlaveSessionLinkView link, std::shared_ptr<TokenCache> tokens,
                           std::shared_ptr<PermissionCubit> permissions,
                           std::shared_ptr<SlaveApiSessionProvider> sessions, Clock* clock, TimerSource* timers);

  QCoro::Task<std::optional<std::pair<SlaveSessionSnapshot, QString>>> masterSession();
  void onStatus(SlaveLinkStatus status);
  QCoro::Task<void> relayCheck(quint64 generation);
  void armGrace();
  void scheduleGrace();
  void cancelTimers();
  void declareLost();
  QCoro::Task<void> finishLoss(std::function<void()> onLost);

  Forward forward_;
  SlaveSessionLinkView link_;
  std::shared_ptr<TokenCache> tokens_;
  std::shared_ptr<PermissionCubit> permissions_;
  std::shared_ptr<SlaveApiSessionProvider> sessions_;
  Clock& clock_;
  TimerSource& timers_;

  quint64 generation_ = 0;
  std::optional<quint64> pendingRelayCheck_;
  std::function<void()> onLost_;
  std::unique_ptr<EventSubscription> subscription_;
  std::unique_ptr<EventSubscription> issueSubscription_;
  TimerHandle graceTimer_;
  TimerHandle busyTimer_;
  TimerHandle hardTimer_;
};

}  // namespace oklavo
