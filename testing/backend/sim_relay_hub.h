#pragma once
// The simulated back-end's linked-device relay hub ("/linkedDeviceRelayHub")
// and the pairings behind it, as strict as the real one:
//
//   pairings   a master's signed-in user opens one for a slave device with
//              the slave's claim verifier (POST
//              /App/SalesPoint/LinkedDevice/OpenPairing, or `openPairing`);
//              a newer one for the same slave replaces the open one
//   claims     the slave proves the pairing with the verifier (`claim`); a
//              wrong verifier, or a pairing already claimed, is refused; the
//              claim hands out the pairing id and a device key
//   tokens     the slave's relay token is issued for its pairing id, device
//              id and device key (`issueSlaveToken`); the master connects
//              with a live user token
//   frames     "RelaySend" goes to the other side of a pairing the sender
//              belongs to: as master only after "JoinPairing" on this very
//              connection; a frame for a pairing the connection did not
//              join, or an unknown one, is answered "notPaired"; no peer
//              connected "peerOffline"; a frame above `maxFrameChars`
//              "tooLarge"
//   rooms      a waiting slave's standby room (`joinRoom`); the master's
//              "WakeStandbyDevice" reaches its members ("delivered") or
//              answers "roomNotFound"
//
// Secrets are compared in constant time. A revoked pairing answers
// "revoked" to "JoinPairing", tells the master's connections
// "PairingClosed" and ends the slave's connections and tokens.

#include <QObject>
#include <QString>
#include <QStringList>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <variant>
#include <vector>

#include "testing/backend/backend_server.h"
#include "testing/backend/sim_hubs.h"

namespace oklavo::sim {

struct SimRelayPairing {
  QString id;
  QString masterUser;  // the master's signed-in user
  QString masterId;
  QString slaveDeviceId;
  QString slaveName;
  QString verifier;
  QString deviceKey;  // set at the claim
  bool claimed = false;
  bool revoked = false;
};

struct SimRelayClaim {
  QString pairingId;
  QString deviceKey;
};

class SimRelayHub : public QObject, public SimHubHandler {
  Q_OBJECT

 public:
  // The hub lives as long as `hubs` (it is its child).
  static SimRelayHub& registerOn(BackendServer& server, SimHubs& hubs);
  // The relay hub registered on `hubs`; throws when there is none.
  static SimRelayHub& of(SimHubs& hubs);

  // Frames longer than this (in characters) are refused "tooLarge".
  qsizetype maxFrameChars = 256 * 1024;

  QString openPairing(const QString& masterUser, const QString& masterId, const QString& slaveDeviceId,
                      const QString& slaveName, const QString& verifier);
  // The claim, or the refusal's error code.
  std::variant<SimRelayClaim, QString> claim(const QString& slaveDeviceId, const QString& verifier);
  // A relay token for the claimed pairing, or none when any part is wrong.
  std::optional<QString> issueSlaveToken(const QString& pairingId, const QString& slaveDeviceId, const QString& deviceKey);
  void revoke(const QString& pairingId);
  // A standby room's member gets every wake frame sent into the room.
  void joinRoom(const QString& roomId, std::function<void(const QString& frame)> member);

  const SimRelayPairing* pairing(const QString& id) const;
  // Every refusal, as "<method> <answer or error code>", in order.
  const QStringList& refusals() const { return refusals_; }
  // Frames delivered, in order, as "<pairing id> <frame>".
  const QStringList& relayedFrames() const { return relayed_; }
  const std::vector<Json>& slaveDeviceMessages() const { return slaveDeviceMessages_; }
  QStringList confirmedReceipts() const { return confirmed_; }
  int masterConnections() const;
  int slaveConnections(const QString& pairingId) const;

  bool acceptsToken(const QString& token) const override;
  void connected(int clientId, const QString& owner) override;
  void invoke(const SimHubCall& call) override;
  void disconnected(int clientId) override;

 private:
  struct Connection {
    QString owner;
    QString user;  // master: the signed-in user
    bool master = false;
    QString slavePairingId;
    std::set<QString> joined;
  };

  SimRelayHub(BackendServer& server, SimHubs& hubs);
  SimResponse openPairingOverRest(const SimRequest& request);
  SimResponse removePairingOverRest(const SimRequest& request);
  void answer(const SimHubCall& call, Json result);
  void fail(const SimHubCall& call, const QString& code);
  void relaySend(const SimHubCall& call, Connection& sender);
  bool belongsTo(const Connection& connection, const QString& pairingId) const;
  static bool sameSecret(const QString& a, const QString& b);
  static std::optional<QString> bearerToken(const QString& owner);

  BackendServer& server_;
  SimHubs& hubs_;
  std::map<QString, SimRelayPairing> pairings_;
  std::map<QString, QString> slaveTokens_;  // token -> pairing id
  std::map<int, Connection> connections_;
  std::map<QString, std::vector<std::function<void(const QString&)>>> rooms_;
  QStringList refusals_;
  QStringList relayed_;
  std::vector<Json> slaveDeviceMessages_;
  QStringList confirmed_;
};

}  // namespace oklavo::sim
