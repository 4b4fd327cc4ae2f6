/*
 * Decides whether the disconnect button is live and carries out its press. Between start() and
 * stop() a repeating timer calls recompute(), which asks the sources for the signed-in user, the
 * master server and the slave link, and signals when the answer changes. A press runs
 * disconnectNow(), which passes the server to holdConnectedTills(), ends a connected slave link
 * and recomputes without waiting for the next tick.
 */
#include "feature/link_master/widget/instant_disconnect_button.h"

#include "core/cache/token_cache.h"
#include "core/config/locator.h"
#include "core/till_link/master/connected_tills_hold.h"
#include "core/till_link/master/local_master_server.h"
#include "core/till_link/slave/slave_link_control.h"
#include "core/utils/project_logger.h"
#include "core/utils/unawaited.h"
#include "l10n/link_master_texts_tr.h"

namespace oklavo {

InstantDisconnectSources InstantDisconnectSources::registry() {
  InstantDisconnectSources s;
  // The registry is asked at each call, not once here, so a service registered or replaced later
  // is found.
  s.userSignedIn = [] {
    const auto tokens = registeredOrNull<TokenCache>();
    return tokens && tokens->isUserAuthenticated();
  };
  s.masterServer = registeredActiveMasterServer;
  s.slaveLink = [] { return registeredOrNull<SlaveLinkControl>(); };
  return s;
}

namespace {

bool slaveLinkConnected(const std::shared_ptr<SlaveLinkControl>& link) {
  return link && link->status() == SlaveLinkStatus::connected;
}

}  // namespace

InstantDisconnectButtonModel::InstantDisconnectButtonModel(QObject* parent)
    : QObject(parent), timers_(&defaultTimers()) {}

InstantDisconnectButtonModel::~InstantDisconnectButtonModel() { *alive_ = false; }

QString InstantDisconnectButtonModel::text() const { return link_master_texts::disconnectNow(); }

void InstantDisconnectButtonModel::start() {
  if (tick_.isActive()) return;
  tick_ = timers_->repeating(kTickMs, [this] {
    // A tick must never throw into the event loop (a registry being rebuilt,
    // say): the button keeps what it showed and the next tick tries again.
    try {
      recompute();
    } catch (const std::exception& e) {
      ProjectLogger::error(QStringLiteral("InstantDisconnectButton: hata %1 %2")
                               .arg(demangledTypeName(typeid(e)), ProjectLogger::scrub(QString::fromUtf8(e.what()))));
    }
  });
}

void InstantDisconnectButtonModel::stop() { tick_.cancel(); }

void InstantDisconnectButtonModel::recompute() {
  bool next = false;
  // Without a signed-in user the result is false even while tills are linked; otherwise one link
  // on either side, as master or as slave, is enough.
  if (sources_.userSignedIn && sources_.userSignedIn()) {
    const std::shared_ptr<LocalMasterServer> server = sources_.masterServer ? sources_.masterServer() : nullptr;
    next = (server && !server->connectedDeviceIds().isEmpty()) ||
           slaveLinkConnected(sources_.slaveLink ? sources_.slaveLink() : nullptr);
  }
  if (next == live_) return;
  live_ = next;
  Q_EMIT liveChanged();
}

void InstantDisconnectButtonModel::press() { unawaited(disconnectNow()); }

QCoro::Task<void> InstantDisconnectButtonModel::disconnectNow() {
  // The model may be destroyed while this is suspended: the work goes on with its own copies, and
  // members are touched again only if the shared flag is still true.
  const std::shared_ptr<bool> alive = alive_;
  const InstantDisconnectSources sources = sources_;
  std::shared_ptr<LocalMasterServer> server = sources.masterServer ? sources.masterServer() : nullptr;
  co_await holdConnectedTills(std::move(server));
  // Looked up after the wait above, so that its status is the current one.
  const std::shared_ptr<SlaveLinkControl> link = sources.slaveLink ? sources.slaveLink() : nullptr;
  if (slaveLinkConnected(link)) co_await link->disconnect();
  if (*alive) recompute();
}

}  // namespace oklavo

#include "moc_instant_disconnect_button.cpp"
