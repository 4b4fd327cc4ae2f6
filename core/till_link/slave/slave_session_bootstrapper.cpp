/*
 * Gives a linked till its login state from its master and takes it away again when the link counts
 * as lost. `establish` obtains a session snapshot and a user token, then fills the token cache and
 * the permissions from them. `watchLoss` follows the link status; a short outage is bridged with
 * timers and a relay check, a lasting one ends in `declareLost`, which clears the login and then
 * calls the given callback. Listeners and timers hold only weak pointers to the bootstrapper,
 * while its coroutines hold a shared one so that it survives their suspensions.
 */
#include "core/till_link/slave/slave_session_bootstrapper.h"
#include "core/till_link/slave/slave_session_mode_link.h"

#include <nlohmann/json.hpp>

#include "core/cache/token_cache.h"
#include "core/diagnostics/log_categories.h"
#include "core/permission/permission_cubit.h"
#include "core/till_link/slave/slave_api_session_provider.h"
#include "core/till_link/slave/slave_master_link.h"
#include "core/utils/json_limits.h"
#include "core/utils/project_logger.h"
#include "core/utils/unawaited.h"

namespace oklavo {

namespace {

void bootstrapLine(const QString& line) { ProjectLogger::info(lcTillLink(), line); }

// Absent text becomes an explicit JSON null, so the key stays in the envelope.
Json bootstrapTextOrNull(const std::optional<QString>& text) {
  return text ? Json(text->toStdString()) : Json(nullptr);
}

}  // namespace

// Wraps the link in functions that hold it weakly, so the view does not keep it alive. Each
// function has an answer for a link that is gone.
SlaveSessionLinkView SlaveSessionLinkView::of(std::shared_ptr<SlaveMasterLink> link) {
  std::weak_ptr<SlaveMasterLink> weak = link;
  SlaveSessionLinkView view;
  view.status = [weak] {
    auto strong = weak.lock();
    // A vanished link reads as unpaired, a status that `onStatus` takes as a loss.
    return strong ? strong->status() : SlaveLinkStatus::unpaired;
  };
  view.watchStatus = [weak](std::function<void(SlaveLinkStatus)> listener) -> std::unique_ptr<EventSubscription> {
    auto strong = weak.lock();
    // An empty subscription instead of null, because a null one means "not watching" to the
    // bootstrapper.
    if (!strong) return std::make_unique<EventSubscription>([] {});
    return strong->statuses().listen(std::move(listener));
  };
  view.onRelay = [weak] {
    auto strong = weak.lock();
    return strong && slaveLinkOnRelay(*strong);
  };
  view.masterConfirmedOffline = [weak] {
    auto strong = weak.lock();
    return strong && strong->masterConfirmedOffline();
  };
  // The capture belongs to the lambda object, not to the coroutine frame, so it is locked before
  // the first suspension; after that only `strong` is used, which also keeps the link alive.
  view.hasRelayIdentity = [weak]() -> QCoro::Task<bool> {
    auto strong = weak.lock();
    if (!strong) co_return false;
    try {
      const bool has = co_await strong->hasRelayIdentity();
      co_return has;
    } catch (...) {
      // An error counts as having no relay identity, so the relay check gets a plain yes or no.
      co_return false;
    }
  };
  view.markRemoved = [weak](QString masterId) -> QCoro::Task<void> {
    auto strong = weak.lock();
    if (!strong) co_return;
    co_await strong->markRemoved(std::move(masterId));
  };
  view.isBusy = [weak] {
    auto strong = weak.lock();
    return strong && strong->activity().isBusy();
  };
  return view;
}

std::shared_ptr<SlaveSessionBootstrapper> SlaveSessionBootstrapper::create(
    Forward forward, SlaveSessionLinkView link, std::shared_ptr<TokenCache> tokens,
    std::shared_ptr<PermissionCubit> permissions, std::shared_ptr<SlaveApiSessionProvider> sessions, Clock* clock,
    TimerSource* timers) {
  std::shared_ptr<SlaveSessionBootstrapper> made(new SlaveSessionBootstrapper(
      std::move(forward), std::move(link), std::move(tokens), std::move(permissions), std::move(sessions), clock,
      timers));
  // The listener needs a weak pointer to an object already owned by a shared_ptr, which the
  // constructor cannot provide; that is why subscribing happens here.
  std::weak_ptr<SlaveSessionBootstrapper> weak = made;
  made->issueSubscription_ =
      made->sessions_->issues().listen([weak](const std::optional<SlaveApiSessionIssue>& issue) {
        auto self = weak.lock();
        // Only a revoked pairing leads to a removal; other session issues leave the pairing in
        // place.
        if (!self || !issue || issue->failure != SlaveApiSessionFailure::pairingRevoked) return;
        bootstrapLine(QStringLiteral("SlaveSessionBootstrapper: eşleşme geri alındı"));
        if (self->link_.markRemoved) unawaited(self->link_.markRemoved(issue->masterId));
      });
  return made;
}

SlaveSessionBootstrapper::SlaveSessionBootstrapper(Forward forward, SlaveSessionLinkView link,
                                                   std::shared_ptr<TokenCache> tokens,
                                                   std::shared_ptr<PermissionCubit> permissions,
                                                   std::shared_ptr<SlaveApiSessionProvider> sessions, Clock* clock,
                                                   TimerSource* timers)
    : forward_(std::move(forward)),
      link_(std::move(link)),
      tokens_(std::move(tokens)),
      permissions_(std::move(permissions)),
      sessions_(std::move(sessions)),
      clock_(clockOr(clock)),
      timers_(timersOr(timers)) {}

SlaveSessionBootstrapper::~SlaveSessionBootstrapper() = default;

// Over the relay both snapshot and token come from the API session provider. Otherwise the master
// is asked through `forward_`, and the fixed marker stands in the token's place. A status other
// than 200, an unreadable body or an invalid snapshot gives none.
QCoro::Task<std::optional<std::pair<SlaveSessionSnapshot, QString>>> SlaveSessionBootstrapper::masterSession() {
  auto self = shared_from_this();
  if (link_.onRelay && link_.onRelay()) {
    std::optional<SlaveApiSession> session = co_await sessions_->current();
    if (!session) co_return std::nullopt;
    co_return std::make_pair(session->snapshot, session->token);
  }
  ApiRequestPayload request;
  request.method = QStringLiteral("GET");
  request.path = kSessionPath;
  ApiResponsePayload answer = co_await forward_(std::move(request));
  if (answer.status != 200) co_return std::nullopt;
  auto parsed = parseJsonLimited<Json>(std::string_view(answer.body.constData(), std::size_t(answer.body.size())));
  if (!parsed) co_return std::nullopt;
  std::optional<SlaveSessionSnapshot> snapshot = SlaveSessionSnapshot::tryParse(*parsed);
  if (!snapshot) co_return std::nullopt;
  co_return std::make_pair(std::move(*snapshot), kUserTokenMarker);
}

QCoro::Task<bool> SlaveSessionBootstrapper::establish() {
  auto self = shared_from_this();
  std::optional<std::pair<SlaveSessionSnapshot, QString>> found;
  try {
    // Fetched before anything is written, so a failure here returns false and leaves the cached
    // login untouched.
    found = co_await masterSession();
  } catch (const std::exception&) {
    found.reset();
  }
  if (!found) {
    bootstrapLine(QStringLiteral("SlaveSessionBootstrapper: ana kasanın oturumu alınamadı"));
    co_return false;
  }
  const SlaveSessionSnapshot snapshot = found->first;
  const QString userToken = found->second;

  Json permissions = Json::array();
  for (const QString& key : snapshot.permissions) permissions.push_back(key.toStdString());
  // Shaped like a login answer, so the usual `UserData` parser can build the cached login from it.
  // Each inner pair starts with a text, which makes nlohmann build objects here and not arrays.
  const Json envelope{{"meta", nullptr},
                      {"result",
                       {{"salesPointType", bootstrapTextOrNull(snapshot.salesPointType)},
                        {"permissions", permissions},
                        {"businessType", bootstrapTextOrNull(snapshot.businessType)}}}};
  ApiResult<UserData> login =
      ApiResult<UserData>::fromJson(envelope, [](const Json& result) { return UserData::fromJson(result); });
  co_await tokens_->setLoginResponse(std::move(login));
  co_await tokens_->setUserToken(userToken);
  // `addSecs` takes the bare count, so `kTokenLifetime` has to be a duration in seconds.
  const QDateTime expiry = clock_.now().addSecs(kTokenLifetime.count());
  co_await tokens_->setTokenExpiresAt(expiry);
  co_await tokens_->setSalesPointTypeFromBackend(snapshot.salesPointType);
  UserInfo info;
  info.id = snapshot.userId;
  info.name = snapshot.userName;
  info.imageUrl = snapshot.userImageUrl;
  co_await tokens_->setUserInfo(std::move(info));
  // Set after the awaited cache writes, so whoever reacts to the new permissions finds the token
  // and user info already handed over.
  permissions_->setPermissions(std::vector<QString>(snapshot.permissions.begin(), snapshot.permissions.end()));
  co_return true;
}

QCoro::Task<void> SlaveSessionBootstrapper::clear() {
  auto self = shared_from_this();
  // Permissions go first because this step does not suspend: none are left while the tokens are
  // still being cleared.
  permissions_->clear();
  co_await tokens_->clearUserTokensExceptPos();
}

// Starts a new watch from nothing: the former subscription, timers and callback are dropped, so
// only the latest `onLost` can be called.
void SlaveSessionBootstrapper::watchLoss(std::function<void()> onLost) {
  subscription_.reset();
  cancelTimers();
  // Outdates a relay check still waiting for the former watch: one begun under generation 1
  // resumes, finds 2 and returns without effect.
  ++generation_;
  pendingRelayCheck_.reset();
  onLost_ = std::move(onLost);
  std::weak_ptr<SlaveSessionBootstrapper> weak = weak_from_this();
  subscription_ = link_.watchStatus([weak](SlaveLinkStatus status) {
    if (auto self = weak.lock()) self->onStatus(status);
  });
  // An outage may already be under way, so the present status is examined too. This must follow
  // the assignment above, since `onStatus` ignores calls without a subscription.
  const SlaveLinkStatus now = link_.status();
  if (now == SlaveLinkStatus::connecting || now == SlaveLinkStatus::masterNotFound) onStatus(now);
}

void SlaveSessionBootstrapper::onStatus(SlaveLinkStatus status) {
  if (!subscription_) return;
  switch (status) {
    case SlaveLinkStatus::connected:
      // Back in contact, so all limits end and the next outage starts with full ones.
      cancelTimers();
      return;
    case SlaveLinkStatus::unpaired:
    case SlaveLinkStatus::removed:
    case SlaveLinkStatus::disconnectedByUser:
      // These three states get no grace period; the loss is declared at once.
      declareLost();
      return;
    case SlaveLinkStatus::masterNotFound:
      // With the master confirmed offline there is nothing to wait for. Otherwise the answer
      // depends on the relay identity, which has to be looked up asynchronously.
      if (link_.masterConfirmedOffline && link_.masterConfirmedOffline()) {
        declareLost();
      } else {
        unawaited(relayCheck(generation_));
      }
      return;
    case SlaveLinkStatus::connecting:
      armGrace();
      return;
  }
}

QCoro::Task<void> SlaveSessionBootstrapper::relayCheck(quint64 generation) {
  auto self = shared_from_this();
  // One check per watch at a time: a repeated not-found status while one is waiting adds no
  // second.
  if (pendingRelayCheck_ == generation) co_return;
  pendingRelayCheck_ = generation;
  bool hasIdentity = false;
  if (link_.hasRelayIdentity) {
    try {
      hasIdentity = co_await link_.hasRelayIdentity();
    } catch (...) {
      hasIdentity = false;
    }
  }
  // Much can change during the wait, so everything is tested again. The generation comes first,
  // because an outdated check must not clear the mark of a newer one.
  if (generation != generation_) co_return;
  pendingRelayCheck_.reset();
  if (!subscription_) co_return;
  if (link_.status() != SlaveLinkStatus::masterNotFound) co_return;
  // With a relay identity the master may still be reached that way, so the outage gets its grace
  // period; without one the loss is final.
  if (hasIdentity) {
    armGrace();
  } else {
    declareLost();
  }
}

void SlaveSessionBootstrapper::armGrace() {
  // Further statuses of the same outage do not restart a running wait, so a link that flips
  // between connecting and not found cannot push its deadline back.
  if (graceTimer_.isActive() || busyTimer_.isActive()) return;
  // Started once per outage and left running through the busy rechecks, so it bounds the whole
  // wait even if the link stays busy.
  if (!hardTimer_.isActive()) {
    std::weak_ptr<SlaveSessionBootstrapper> weak = weak_from_this();
    hardTimer_ = timers_.singleShot(kHardLimit, [weak] {
      if (auto self = weak.lock()) self->declareLost();
    });
  }
  scheduleGrace();
}

// The grace period starts only when the link is idle. If it is busy at the first look and idle at
// the second, the loss comes after one `kBusyRecheck` plus one `kGrace`, unless the hard limit
// ends first.
void SlaveSessionBootstrapper::scheduleGrace() {
  std::weak_ptr<SlaveSessionBootstrapper> weak = weak_from_this();
  if (link_.isBusy && link_.isBusy()) {
    busyTimer_ = timers_.singleShot(kBusyRecheck, [weak] {
      if (auto self = weak.lock()) self->scheduleGrace();
    });
    return;
  }
  graceTimer_ = timers_.singleShot(kGrace, [weak] {
    auto self = weak.lock();
    if (!self) return;
    // Work that is running when the grace period ends, such as a payment, sends the wait back to
    // the busy rechecks; then only the hard limit can cut it short.
    if (self->link_.isBusy && self->link_.isBusy()) {
      self->scheduleGrace();
    } else {
      self->declareLost();
    }
  });
}

void SlaveSessionBootstrapper::cancelTimers() {
  graceTimer_.cancel();
  busyTimer_.cancel();
  hardTimer_.cancel();
}

// Statuses, both deadlines and the relay check can all lead here. The first call drops the
// subscription, which turns later ones into no-ops, so the callback runs at most once per watch.
void SlaveSessionBootstrapper::declareLost() {
  if (!subscription_) return;
  cancelTimers();
  subscription_.reset();
  // Taken out of the member first, so a callback that calls `watchLoss` again can set a new one
  // without disturbing the one running.
  std::function<void()> onLost = std::move(onLost_);
  onLost_ = nullptr;
  bootstrapLine(QStringLiteral("SlaveSessionBootstrapper: ana kasanın oturumu kayboldu"));
  unawaited(finishLoss(std::move(onLost)));
}

QCoro::Task<void> SlaveSessionBootstrapper::finishLoss(std::function<void()> onLost) {
  auto self = shared_from_this();
  // Awaited before the callback, so its receiver finds the login already cleared.
  co_await clear();
  if (onLost) onLost();
}

}  // namespace oklavo
