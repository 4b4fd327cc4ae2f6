/*
 * Publishes the master's service through an Avahi client driven by the Qt event loop. `start` only
 * creates the client; the registration itself follows from the client's state callback, once the
 * daemon is running. `stop`, the destructor and a repeated `start` all go through `release`, so at
 * most one client and one entry group exist at a time.
 */
#include <avahi-client/client.h>
#include <avahi-client/publish.h>
#include <avahi-common/error.h>

#include "core/diagnostics/log_categories.h"
#include "core/local_network/avahi_qt_poll.h"
#include "core/till_link/master/master_service_advertiser.h"
#include "core/utils/project_logger.h"

namespace oklavo {

NsdMasterServiceAdvertiser::NsdMasterServiceAdvertiser() : poll_(std::make_unique<AvahiQtPoll>()) {}

// Runs before the members are destroyed, so the client is gone before the poll object it works on.
NsdMasterServiceAdvertiser::~NsdMasterServiceAdvertiser() { release(); }

void NsdMasterServiceAdvertiser::release() {
  // The group must go first: freeing an Avahi client also frees its groups and would leave group_
  // dangling. Clearing both pointers makes a second call harmless.
  if (group_) {
    avahi_entry_group_free(group_);
    group_ = nullptr;
  }
  if (client_) {
    avahi_client_free(client_);
    client_ = nullptr;
  }
}

QCoro::Task<void> NsdMasterServiceAdvertiser::start(QString masterId, quint16 port) {
  release();
  // Kept before the client is created, because Avahi may call back from inside `avahi_client_new`
  // and `publish` reads both. For the same reason the callback uses the client it is handed, as
  // client_ may not be assigned yet.
  masterId_ = masterId;
  port_ = port;
  int error = 0;
  // Without a daemon this fails at once; the till goes on without DNS-SD.
  client_ = avahi_client_new(poll_->poll(), AvahiClientFlags(0),
                             [](AvahiClient* c, AvahiClientState state, void* self) {
                               onClientState(c, int(state), self);
                             },
                             this, &error);
  // The flag is shared with the lost-connection message and not reset by `release`, so repeated
  // starts write one line in total.
  if (!client_ && !unavailableLogged_) {
    unavailableLogged_ = true;
    ProjectLogger::info(lcTillLink(),
                        QStringLiteral("MasterNsd: DNS-SD duyurusu yapilamadi hata=%1").arg(QString::fromUtf8(avahi_strerror(error))));
  }
  co_return;
}

void NsdMasterServiceAdvertiser::onClientState(AvahiClient* client, int state, void* self) {
  auto* advertiser = static_cast<NsdMasterServiceAdvertiser*>(self);
  if (state == AVAHI_CLIENT_S_RUNNING) advertiser->publish(client);
  if (state == AVAHI_CLIENT_FAILURE && !advertiser->unavailableLogged_) {
    advertiser->unavailableLogged_ = true;
    ProjectLogger::info(lcTillLink(), QStringLiteral("MasterNsd: DNS-SD baglantisi koptu"));
  }
}

void NsdMasterServiceAdvertiser::publish(AvahiClient* client) {
  // The running state can be reported more than once; the existing group is then kept.
  if (group_) return;
  group_ = avahi_entry_group_new(client, [](AvahiEntryGroup*, AvahiEntryGroupState, void*) {}, this);
  if (!group_) return;
  // The id is cut to 8 characters to keep the service name short, as a DNS-SD name has room for 63
  // bytes; the full id travels in the TXT entry. The byte arrays are named so that their pointers
  // stay valid through the call below.
  const QByteArray name = (QStringLiteral("Oklavo ") + masterId_.left(8)).toUtf8();
  const QByteArray type = kServiceType.toUtf8();
  const QByteArray id = (QStringLiteral("master_id=") + masterId_).toUtf8();
  const QByteArray portText = (QStringLiteral("port=") + QString::number(port_)).toUtf8();
  const QByteArray version = (QStringLiteral("v=") + kProtocolVersion).toUtf8();
  // Null domain and host select Avahi's defaults. The last null ends the list of TXT entries and
  // must stay; port 8123 is sent both as the service port and as "port=8123".
  const int added = avahi_entry_group_add_service(group_, AVAHI_IF_UNSPEC, AVAHI_PROTO_UNSPEC, AvahiPublishFlags(0),
                                                  name.constData(), type.constData(), nullptr, nullptr, port_,
                                                  id.constData(), portText.constData(), version.constData(), nullptr);
  if (added < 0 || avahi_entry_group_commit(group_) < 0) {
    ProjectLogger::info(lcTillLink(), QStringLiteral("MasterNsd: DNS-SD kaydi yapilamadi"));
    // Dropping the group keeps `isRegistered` false and lets a later running state try again.
    avahi_entry_group_free(group_);
    group_ = nullptr;
  }
}

QCoro::Task<void> NsdMasterServiceAdvertiser::stop() {
  if (group_) avahi_entry_group_reset(group_);
  release();
  co_return;
}

}  // namespace oklavo
