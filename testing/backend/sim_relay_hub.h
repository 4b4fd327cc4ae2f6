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
//   slave login  a claimed pairing's slave signs in to the back-end with its
//              pairing id, device id and device key (POST
//              /App/SalesPoint/LinkedDevice/SlaveLogin, no authorisation):
//              it gets a session of the master's signed-in user, which ends
//              with the pairing; a revoked pairing is
//              "Error.LinkedDevicePairingRevoked", a master without a live
//              sign-in "Error.LinkedDeviceMasterSessionEnded", a wrong part
//              "Error.LinkedDeviceKeyInvalid"; more than
//              `maxSlaveLoginsPerMinute` logins of one pairing answer 429
//              with Retry-After
//   removal  RemovePairing/<id> with a DEVICE_REMOVED proof naming the
//              pairing's slave; an unknown pairing, another master's, one
//              already removed is 404 "Error.LinkedDevicePairingNotFound"
//   messages   a slave's "SendDeviceMessage" reaches the master connections
//              that joined its pairing ("ReceiveDeviceMessage"); the master's
//              "SendMasterDeviceMessage" reaches the pairing's slave
//   rooms      a waiting slave's standby room (`joinRoom`); the master's
//              "WakeStandbyDevice" reaches its members ("delivered") or
//              answers "roomNotFound"
//
//   standby    the anonymous standby hub ("/linkedDeviceStandbyHub"): a
//              waiting slave joins its room ("JoinRoom") and receives the
//              master's wakes ("StandbyWake"), then claims its pairing over
//              the same connection ("ClaimPairing"; after
//              `maxClaimFailures` wrong claims of a device it answers
//              "Error.LinkedDeviceStandbyRateLimited"); a paired slave joins
//              with pairing id, device id and device key
//              ("JoinPairedStandby") and gets relay tokens in token messages
//              (on the join, "RenewRelayToken" and "RelayToken" pushes); a
//              wrong key or device is "Error.LinkedDeviceKeyInvalid", a
//              revoked pairing "Error.LinkedDevicePairingRevoked" (or a
//              revoked token message carrying the removal proof), and a
//              revocation tells the paired connections "PairingRevoked";
//              "ForgetPairing" with the right credentials revokes the pairing
//
// Secrets are compared in constant time. A revoked pairing answers
// "revoked" to "JoinPairing", tells the master's connections
// "PairingClosed" and ends the slave's connections and tokens.

#include <QObject>
#include <QString>
#include <QStringList>
#include <functional>
#include <map>
#include <memory>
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

  // SlaveLogin calls of one pairing within a minute before 429.
  int maxSlaveLoginsPerMinute = 20;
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

  // Standby hub: wrong claims of one device before the claims are refused
  // as rate-limited.
  int maxClaimFailures = 5;
  // While on, paired standby joins and renewals answer "waiting".
  bool holdStandbyTokens = false;
  // Ends the hold and pushes a fresh token to every paired standby
  // connection ("RelayToken").
  void releaseStandbyTokens();
  int standbyConnections() const { return int(standby_.size()); }

  const SimRelayPairing* pairing(const QString& id) const;
  // The removal proof a RemovePairing call brought for the pairing.
  std::optional<QString> removalProof(const QString& pairingId) const {
    const auto it = removalProofs_.find(pairingId);
    return it == removalProofs_.end() ? std::nullopt : std::optional<QString>(it->second);
  }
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

  struct StandbyConnection {
    enum class Join { none, room, paired } join = Join::none;
    QString deviceId;
    QString roomId;
    QString pairingId;
  };
  class StandbyHandler;

  SimRelayHub(BackendServer& server, SimHubs& hubs);
  void standbyInvoke(const SimHubCall& call);
  // The pairing these credentials name, or the refusal's error code.
  std::variant<SimRelayPairing*, QString> pairedBy(const Json& request);
  Json tokenMessage(const QString& pairingId);
  SimResponse openPairingOverRest(const SimRequest& request);
  SimResponse removePairingOverRest(const SimRequest& request);
  SimResponse slaveLoginOverRest(const SimRequest& request);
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
  std::map<QString, QString> removalProofs_;
  std::unique_ptr<StandbyHandler> standbyHandler_;
  std::map<int, StandbyConnection> standby_;
  std::map<QString, int> claimFailures_;  // device id -> wrong claims
  std::map<QString, std::vector<QDateTime>> slaveLogins_;  // pairing id -> recent logins
};

}  // namespace oklavo::sim
