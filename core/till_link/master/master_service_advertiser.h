#pragma once
// The master's DNS-SD advertisement on the LAN: service type "_oklavo._tcp"
// on the listener's port, with the TXT entries `master_id`, `port` (the port
// in decimal, for a browser that resolves no port) and `v` (1).

#include <QCoroTask>
#include <QString>
#include <memory>

struct AvahiClient;
struct AvahiEntryGroup;

namespace oklavo {

class AvahiQtPoll;

class MasterServiceAdvertiser {
 public:
  static inline const QString kServiceType = QStringLiteral("_oklavo._tcp");
  static inline const QString kProtocolVersion = QStringLiteral("1");
  virtual ~MasterServiceAdvertiser() = default;
  // Registers the advertisement (replacing an earlier one). Never fails: a
  // LAN without DNS-SD still reaches the master by its address.
  virtual QCoro::Task<void> start(QString masterId, quint16 port) = 0;
  // Takes the registration away; errors are ignored.
  virtual QCoro::Task<void> stop() = 0;
};

// Over Avahi's client library, on the Qt event loop. Where no Avahi daemon
// runs it writes one line and advertises nothing.
class NsdMasterServiceAdvertiser final : public MasterServiceAdvertiser {
 public:
  NsdMasterServiceAdvertiser();
  ~NsdMasterServiceAdvertiser() override;

  QCoro::Task<void> start(QString masterId, quint16 port) override;
  QCoro::Task<void> stop() override;

  // Whether the advertisement is registered with a running daemon.
  bool isRegistered() const { return group_ != nullptr; }

 private:
  static void onClientState(AvahiClient* client, int state, void* self);
  void publish(AvahiClient* client);
  void release();

  std::unique_ptr<AvahiQtPoll> poll_;
  AvahiClient* client_ = nullptr;
  AvahiEntryGroup* group_ = nullptr;
  QString masterId_;
  quint16 port_ = 0;
  bool unavailableLogged_ = false;
};

}  // namespace oklavo
