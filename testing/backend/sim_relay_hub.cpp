/*
 * Simulates the relay between a master till and its linked slave device, together with the standby
 * hub where the slave waits and the REST routes for pairing and login. A master opens a pairing
 * with a verifier; the slave claims it on the standby hub with the same verifier and gets a device
 * key, which later earns it relay tokens and linked sessions. A relay token makes a connection a
 * slave of one pairing, while a user's token makes it a master that must call JoinPairing before
 * frames flow. Revoking a pairing withdraws its tokens, sessions and connections but keeps its
 * record, so later calls can still be told that it was revoked. Refusals are noted in `refusals_`
 * in the order they occur.
 */
#include "testing/backend/sim_relay_hub.h"

#include <QUuid>

#include "testing/backend/sim_sessions.h"

namespace oklavo::sim {

namespace {

QString randomId() { return QUuid::createUuid().toString(QUuid::WithoutBraces); }

// Two UUIDs give 32 bytes, which become 43 URL-safe characters once the single trailing "=" is
// omitted.
QString randomSecret() {
  return QString::fromLatin1((QUuid::createUuid().toRfc4122() + QUuid::createUuid().toRfc4122())
                                 .toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals));
}

// A missing or non-string argument comes back as none, so a malformed call ends in a refusal
// instead of a JSON type exception.
std::optional<QString> textArg(const Json& args, std::size_t index) {
  if (!args.is_array() || args.size() <= index || !args[index].is_string()) return std::nullopt;
  return QString::fromStdString(args[index].get<std::string>());
}

// An empty string is returned as a value, not as none; callers that need text must test isEmpty()
// as well.
std::optional<QString> textMember(const Json& object, const char* name) {
  if (!object.is_object()) return std::nullopt;
  const auto it = object.find(name);
  if (it == object.end() || !it->is_string()) return std::nullopt;
  return QString::fromStdString(it->get<std::string>());
}

}  // namespace

// Needs registerOn() to have run on these hubs before; otherwise it throws.
SimRelayHub& SimRelayHub::of(SimHubs& hubs) {
  if (auto* hub = hubs.findChild<SimRelayHub*>(QString(), Qt::FindDirectChildrenOnly)) return *hub;
  throw std::logic_error("no relay hub on these hubs");
}

// A repeated call returns the hub already there, found as a direct child of `hubs`. The
// constructor makes `hubs` the parent, which is what makes this lookup work and also what deletes
// the hub.
SimRelayHub& SimRelayHub::registerOn(BackendServer& server, SimHubs& hubs) {
  if (auto* existing = hubs.findChild<SimRelayHub*>(QString(), Qt::FindDirectChildrenOnly)) return *existing;
  auto* hub = new SimRelayHub(server, hubs);
  hubs.setHandler(SimHub::relay, hub);
  return *hub;
}

// The standby hub's calls, served by the relay hub that holds the pairings.
class SimRelayHub::StandbyHandler final : public SimHubHandler {
 public:
  explicit StandbyHandler(SimRelayHub& relay) : relay_(relay) {}
  // A device that has not claimed a pairing has no token yet, so the connection is open to any
  // caller. What it may do is decided per call instead, by the verifier in ClaimPairing or the
  // device key in JoinPairedStandby and ForgetPairing.
  bool acceptsToken(const QString&) const override { return true; }
  void connected(int clientId, const QString&) override { relay_.standby_[clientId] = StandbyConnection{}; }
  void invoke(const SimHubCall& call) override { relay_.standbyInvoke(call); }
  void disconnected(int clientId) override { relay_.standby_.erase(clientId); }

 private:
  SimRelayHub& relay_;
};

// Installs the standby handler and the REST routes; the relay handler itself is set by
// registerOn() after construction. The route lambdas capture `this`, so the hub has to outlive any
// request the server still dispatches to them.
SimRelayHub::SimRelayHub(BackendServer& server, SimHubs& hubs) : QObject(&hubs), server_(server), hubs_(hubs) {
  standbyHandler_ = std::make_unique<StandbyHandler>(*this);
  hubs_.setHandler(SimHub::standby, standbyHandler_.get());
  server_.route(QStringLiteral("POST"), QStringLiteral("/App/SalesPoint/LinkedDevice/OpenPairing"),
                [this](const SimRequest& request) { return openPairingOverRest(request); });
  server_.route(QStringLiteral("POST"), QStringLiteral("/App/SalesPoint/LinkedDevice/RemovePairing/{pairingId}"),
                [this](const SimRequest& request) { return removePairingOverRest(request); });
  server_.route(QStringLiteral("POST"), QStringLiteral("/App/SalesPoint/LinkedDevice/SlaveLogin"),
                [this](const SimRequest& request) { return slaveLoginOverRest(request); });
}

// Runs over the longer of the two texts without stopping at the first difference, so the time
// taken does not tell where they part. A length mismatch starts `diff` at 1, and since bits are
// only ever added it can't return to 0: "ab" against "abc" ends as 1 | 0x63 = 0x63. Two empty
// texts count as equal.
bool SimRelayHub::sameSecret(const QString& a, const QString& b) {
  const QByteArray x = a.toUtf8();
  const QByteArray y = b.toUtf8();
  unsigned char diff = x.size() == y.size() ? 0 : 1;
  const qsizetype n = std::max(x.size(), y.size());
  for (qsizetype i = 0; i < n; ++i) {
    const unsigned char cx = i < x.size() ? uchar(x[i]) : 0;
    const unsigned char cy = i < y.size() ? uchar(y[i]) : 0;
    diff |= cx ^ cy;
  }
  return diff == 0;
}

// The scheme is matched with its exact case and one space, seven characters in all: "Bearer abc "
// yields "abc", while "bearer abc" or a bare "Bearer " yields none.
std::optional<QString> SimRelayHub::bearerToken(const QString& owner) {
  if (!owner.startsWith(QLatin1String("Bearer "))) return std::nullopt;
  const QString token = owner.mid(7).trimmed();
  if (token.isEmpty()) return std::nullopt;
  return token;
}

// ------------------------------------------------------------------ pairings

QString SimRelayHub::openPairing(const QString& masterUser, const QString& masterId, const QString& slaveDeviceId,
                                 const QString& slaveName, const QString& verifier) {
  // A newer registration of the same slave replaces the one not yet claimed.
  for (auto it = pairings_.begin(); it != pairings_.end();) {
    // Claimed and revoked pairings stay: the first are in use by a slave that holds their key, the
    // second still have to answer "revoked". A pairing that another master user opened for the
    // same device is left alone too.
    const bool replaced = it->second.slaveDeviceId == slaveDeviceId && it->second.masterUser == masterUser &&
                          !it->second.claimed && !it->second.revoked;
    it = replaced ? pairings_.erase(it) : std::next(it);
  }
  SimRelayPairing pairing;
  pairing.id = randomId();
  pairing.masterUser = masterUser;
  pairing.masterId = masterId;
  pairing.slaveDeviceId = slaveDeviceId;
  pairing.slaveName = slaveName;
  pairing.verifier = verifier;
  // The id is copied before the move below, which leaves `pairing` without dependable contents.
  const QString id = pairing.id;
  pairings_[id] = std::move(pairing);
  return id;
}

// A verifier works once, because the pairing it matches is marked claimed and skipped from then
// on. This is also the only place where a device key is made.
std::variant<SimRelayClaim, QString> SimRelayHub::claim(const QString& slaveDeviceId, const QString& verifier) {
  for (auto& [id, pairing] : pairings_) {
    if (pairing.slaveDeviceId != slaveDeviceId || pairing.revoked || pairing.claimed) continue;
    // A mismatch moves on to the next pairing rather than refusing, since different master users
    // may each have an unclaimed pairing open for this device.
    if (!sameSecret(pairing.verifier, verifier)) continue;
    pairing.claimed = true;
    pairing.deviceKey = randomSecret();
    return SimRelayClaim{pairing.id, pairing.deviceKey};
  }
  const QString code = QStringLiteral("Error.LinkedDevicePairingClaimRejected");
  refusals_ << QStringLiteral("ClaimPairing ") + code;
  return code;
}

std::optional<QString> SimRelayHub::issueSlaveToken(const QString& pairingId, const QString& slaveDeviceId,
                                                    const QString& deviceKey) {
  const auto it = pairings_.find(pairingId);
  // `claimed` is tested before the key because a pairing gets its device key only in claim().
  if (it == pairings_.end() || !it->second.claimed || it->second.revoked || it->second.slaveDeviceId != slaveDeviceId ||
      !sameSecret(it->second.deviceKey, deviceKey)) {
    refusals_ << QStringLiteral("RelayToken Error.LinkedDeviceKeyInvalid");
    return std::nullopt;
  }
  const QString token = QStringLiteral("relay-") + randomSecret();
  // A new token does not replace earlier ones; several may lead to the same pairing until revoke()
  // removes them together.
  slaveTokens_[token] = pairingId;
  return token;
}

void SimRelayHub::revoke(const QString& pairingId) {
  auto it = pairings_.find(pairingId);
  if (it == pairings_.end()) return;
  // The record is marked, not erased, so that JoinPairing, SlaveLogin and the standby calls can
  // tell a revoked pairing from an unknown one. Tokens go before the connections are closed, so a
  // slave that reconnects at once with its old token is no longer accepted.
  it->second.revoked = true;
  SimSessions::of(server_).endLinkedSessions(pairingId);
  for (auto token = slaveTokens_.begin(); token != slaveTokens_.end();) {
    token = token->second == pairingId ? slaveTokens_.erase(token) : std::next(token);
  }
  // The client ids are gathered first and acted on afterwards. disconnected() erases from the
  // connection maps, and if a send or a drop led there during the loops, their iterators would be
  // invalid.
  std::vector<int> toClose;
  std::vector<int> toTell;
  std::vector<int> toRevoke;
  for (auto& [clientId, connection] : connections_) {
    // erase() reports whether the master had joined this pairing, so the others hear nothing, and
    // the same step takes away its right to send on it.
    if (connection.master && connection.joined.erase(pairingId)) toTell.push_back(clientId);
    if (!connection.master && connection.slavePairingId == pairingId) toClose.push_back(clientId);
  }
  for (const auto& [clientId, connection] : standby_) {
    if (connection.join == StandbyConnection::Join::paired && connection.pairingId == pairingId) toRevoke.push_back(clientId);
  }
  for (int clientId : toTell) hubs_.sendEvent(clientId, QStringLiteral("PairingClosed"), Json::array({pairingId.toStdString()}));
  for (int clientId : toRevoke) {
    hubs_.sendEvent(clientId, QStringLiteral("PairingRevoked"), Json::array({pairingId.toStdString()}));
  }
  for (int clientId : toClose) hubs_.dropClient(clientId);
}

// Members are plain callbacks kept beside the real standby connections; WakeStandbyDevice delivers
// to both.
void SimRelayHub::joinRoom(const QString& roomId, std::function<void(const QString& frame)> member) {
  rooms_[roomId].push_back(std::move(member));
}

const SimRelayPairing* SimRelayHub::pairing(const QString& id) const {
  const auto it = pairings_.find(id);
  return it == pairings_.end() ? nullptr : &it->second;
}

int SimRelayHub::masterConnections() const {
  int count = 0;
  for (const auto& [id, connection] : connections_) count += connection.master ? 1 : 0;
  return count;
}

int SimRelayHub::slaveConnections(const QString& pairingId) const {
  int count = 0;
  for (const auto& [id, connection] : connections_) count += !connection.master && connection.slavePairingId == pairingId;
  return count;
}

SimResponse SimRelayHub::openPairingOverRest(const SimRequest& request) {
  const QString owner = request.header(QStringLiteral("Authorization")).value_or(QString()).trimmed();
  const auto token = bearerToken(owner);
  if (!token || !SimSessions::of(server_).userOfToken(*token)) {
    return SimResponse::refusal(QStringLiteral("Error.Unauthorized"), 401, QStringLiteral("Yetkisiz istek."));
  }
  const Json body = request.json ? *request.json : Json(nullptr);
  const auto slave = textMember(body, "slaveDeviceId");
  const auto verifier = textMember(body, "verifier");
  const auto masterId = textMember(body, "masterId");
  const auto name = textMember(body, "slaveName");
  // `slaveName` has to be present but may be empty; the other three must hold text. An empty
  // verifier in particular would match an empty one in claim().
  if (!slave || slave->isEmpty() || !verifier || verifier->isEmpty() || !masterId || masterId->isEmpty() || !name) {
    refusals_ << QStringLiteral("OpenPairing Error.InvalidLinkedDevicePairing");
    return SimResponse::refusal(QStringLiteral("Error.InvalidLinkedDevicePairing"), 400, QStringLiteral("Eksik eşleşme bilgisi."));
  }
  // The master user comes from the session behind the token, never from the body, so a till can
  // open pairings only for its own user.
  const QString id = openPairing(*SimSessions::of(server_).userOfToken(*token), *masterId, *slave,
                                 *name, *verifier);
  return SimResponse::envelope(Json{{"pairingId", id.toStdString()}});
}

SimResponse SimRelayHub::removePairingOverRest(const SimRequest& request) {
  const QString owner = request.header(QStringLiteral("Authorization")).value_or(QString()).trimmed();
  const auto token = bearerToken(owner);
  if (!token || !SimSessions::of(server_).userOfToken(*token)) {
    return SimResponse::refusal(QStringLiteral("Error.Unauthorized"), 401, QStringLiteral("Yetkisiz istek."));
  }
  const auto param = request.pathParams.find(QStringLiteral("pairingId"));
  const QString id = param == request.pathParams.end() ? QString() : param->second;
  const auto it = pairings_.find(id);
  // A pairing of another user gets the same 404 as an unknown or already revoked one, so the
  // answer does not reveal that it exists.
  if (it == pairings_.end() || it->second.revoked || it->second.masterUser != SimSessions::of(server_).userOfToken(*token)) {
    refusals_ << QStringLiteral("RemovePairing Error.LinkedDevicePairingNotFound");
    return SimResponse::refusal(QStringLiteral("Error.LinkedDevicePairingNotFound"), 404, QStringLiteral("Eşleşme bulunamadı."));
  }
  // The proof is a DEVICE_REMOVED frame naming the pairing's slave device;
  // the back end cannot check its signature (only the two tills hold the
  // device key), but it refuses one for another device or of another kind.
  const Json body = request.json ? *request.json : Json(nullptr);
  const auto proof = textMember(body, "removalProof");
  if (!proof || proof->isEmpty()) {
    refusals_ << QStringLiteral("RemovePairing Error.InvalidLinkedDevicePairing");
    return SimResponse::refusal(QStringLiteral("Error.InvalidLinkedDevicePairing"), 400, QStringLiteral("Eksik kaldırma kanıtı."));
  }
  // Parsing without exceptions turns bad JSON into a discarded value. That is not an object, so
  // the textMember() calls below give none, and none differs from the expected type, which refuses
  // the proof.
  const Json envelope = Json::parse(proof->toStdString(), nullptr, false);
  if (textMember(envelope, "type") != QStringLiteral("DEVICE_REMOVED") ||
      textMember(envelope, "device_id") != it->second.slaveDeviceId || !textMember(envelope, "sig")) {
    refusals_ << QStringLiteral("RemovePairing Error.LinkedDeviceRemovalProofInvalid");
    return SimResponse::refusal(QStringLiteral("Error.LinkedDeviceRemovalProofInvalid"), 400,
                                QStringLiteral("Kaldırma kanıtı geçersiz."));
  }
  // Stored before revoke() pushes "PairingRevoked", so a slave that reacts by renewing its token
  // already finds the proof in the answer.
  removalProofs_[id] = *proof;
  revoke(id);
  return SimResponse::envelope(nullptr);
}

SimResponse SimRelayHub::slaveLoginOverRest(const SimRequest& request) {
  const Json body = request.json ? *request.json : Json(nullptr);
  const auto pairingId = textMember(body, "pairingId");
  const auto deviceId = textMember(body, "deviceId");
  const auto deviceKey = textMember(body, "deviceKey");
  if (!pairingId || pairingId->isEmpty() || !deviceId || deviceId->isEmpty() || !deviceKey || deviceKey->isEmpty()) {
    refusals_ << QStringLiteral("SlaveLogin Error.InvalidLinkedDevicePairing");
    return SimResponse::refusal(QStringLiteral("Error.InvalidLinkedDevicePairing"), 400,
                                QStringLiteral("Eksik eşleşme bilgisi."));
  }
  const QDateTime now = QDateTime::currentDateTimeUtc();
  std::vector<QDateTime>& recent = slaveLogins_[*pairingId];
  // A sliding window per pairing id: attempts 60 or more seconds old are forgotten. If the limit
  // is reached and the oldest remaining attempt is 45 seconds old, the caller is told to retry
  // after 60 - 45 = 15 seconds.
  std::erase_if(recent, [&](const QDateTime& at) { return at.secsTo(now) >= 60; });
  if (int(recent.size()) >= maxSlaveLoginsPerMinute) {
    refusals_ << QStringLiteral("SlaveLogin 429");
    const qint64 wait = std::max<qint64>(1, 60 - recent.front().secsTo(now));
    return SimResponse::refusal(QStringLiteral("Error.TooManyRequests"), 429, QStringLiteral("Çok fazla deneme."))
        .withHeader("Retry-After", QByteArray::number(wait));
  }
  // Counted before the credentials are checked, so failed and successful logins both use up the
  // limit. Attempts refused with 429 are not added and therefore do not prolong the wait.
  recent.push_back(now);
  const auto it = pairings_.find(*pairingId);
  // Tested ahead of the device key, so a removed slave learns that its pairing is gone rather than
  // that its key is wrong.
  if (it != pairings_.end() && it->second.revoked) {
    refusals_ << QStringLiteral("SlaveLogin Error.LinkedDevicePairingRevoked");
    return SimResponse::refusal(QStringLiteral("Error.LinkedDevicePairingRevoked"), 400,
                                QStringLiteral("Eşleşme kaldırıldı."));
  }
  if (it == pairings_.end() || !it->second.claimed || it->second.slaveDeviceId != *deviceId ||
      !sameSecret(it->second.deviceKey, *deviceKey)) {
    refusals_ << QStringLiteral("SlaveLogin Error.LinkedDeviceKeyInvalid");
    return SimResponse::refusal(QStringLiteral("Error.LinkedDeviceKeyInvalid"), 400,
                                QStringLiteral("Cihaz anahtarı geçersiz."));
  }
  SimSessions& sessions = SimSessions::of(server_);
  const SimUser* user = server_.data().findUser(it->second.masterUser);
  // A slave works under its master's user, so it can log in only while that user has a session of
  // its own.
  if (!user || !sessions.hasOwnSession(user->id)) {
    refusals_ << QStringLiteral("SlaveLogin Error.LinkedDeviceMasterSessionEnded");
    return SimResponse::refusal(QStringLiteral("Error.LinkedDeviceMasterSessionEnded"), 400,
                                QStringLiteral("Ana kasada oturum açık değil."));
  }
  // The session is tied to the pairing id, which is how revoke() finds it again through
  // endLinkedSessions().
  const SimUserSession session = sessions.issueLinkedSession(user->id, it->second.id);
  Json permissions = Json::array();
  for (const QString& key : user->permissions) permissions.push_back(toJson(key));
  Json result = Json::object();
  result["token"] = toJson(session.token);
  result["refreshToken"] = toJson(session.refreshToken);
  result["permissions"] = std::move(permissions);
  result["salesPointType"] = "Standalone";
  result["businessType"] = toJson(server_.data().salesPoint.businessType);
  result["userId"] = toJson(user->id);
  result["fullName"] = toJson(user->name);
  result["imageUrl"] = nullptr;
  return SimResponse::envelope(std::move(result));
}

// ------------------------------------------------------------------ hub

bool SimRelayHub::acceptsToken(const QString& token) const {
  return slaveTokens_.count(token) > 0 || SimSessions::of(server_).userOfToken(token).has_value();
}

// The token decides the role for the life of the connection. A relay token binds it to one
// pairing; any other token makes it a master, which starts with no joined pairing.
void SimRelayHub::connected(int clientId, const QString& owner) {
  Connection connection;
  connection.owner = owner;
  const QString token = bearerToken(owner).value_or(QString());
  if (const auto slave = slaveTokens_.find(token); slave != slaveTokens_.end()) {
    connection.slavePairingId = slave->second;
  } else {
    connection.master = true;
    connection.user = SimSessions::of(server_).userOfToken(token).value_or(QString());
  }
  connections_[clientId] = std::move(connection);
}

void SimRelayHub::disconnected(int clientId) { connections_.erase(clientId); }

void SimRelayHub::answer(const SimHubCall& call, Json result) { hubs_.completeCall(call, std::move(result)); }

// The refusal is noted as "<target> <code>", for example "RelaySend Error.InvalidRelayFrame", and
// the caller gets the code inside a hub error text. Outcomes such as "notFound" or "peerOffline"
// go through answer() instead, as normal results.
void SimRelayHub::fail(const SimHubCall& call, const QString& code) {
  refusals_ << call.target + QLatin1Char(' ') + code;
  hubs_.completeCall(call, nullptr,
                     QStringLiteral("An unexpected error occurred invoking '%1' on the server. HubException: %2").arg(call.target, code));
}

// A slave belongs to its pairing through its token, a master only after JoinPairing. Checking
// `revoked` here stops traffic on a pairing even for a connection that is still listed.
bool SimRelayHub::belongsTo(const Connection& connection, const QString& pairingId) const {
  const auto it = pairings_.find(pairingId);
  if (it == pairings_.end() || it->second.revoked) return false;
  return connection.master ? connection.joined.count(pairingId) > 0 : connection.slavePairingId == pairingId;
}

void SimRelayHub::invoke(const SimHubCall& call) {
  auto found = connections_.find(call.clientId);
  if (found == connections_.end()) {
    fail(call, QStringLiteral("Error.Unauthorized"));
    return;
  }
  Connection& connection = found->second;
  const QString& target = call.target;
  if (target == QLatin1String("JoinPairing")) {
    const auto id = textArg(call.arguments, 0);
    if (!connection.master || !id) {
      fail(call, QStringLiteral("Error.LinkedDeviceRelayForbidden"));
      return;
    }
    const auto it = pairings_.find(*id);
    // Another user's pairing is reported as "notFound", just like an id that does not exist.
    if (it == pairings_.end() || it->second.masterUser != connection.user) {
      refusals_ << QStringLiteral("JoinPairing notFound");
      answer(call, "notFound");
      return;
    }
    if (it->second.revoked) {
      refusals_ << QStringLiteral("JoinPairing revoked");
      answer(call, "revoked");
      return;
    }
    connection.joined.insert(*id);
    answer(call, "joined");
    return;
  }
  if (target == QLatin1String("RelaySend")) {
    relaySend(call, connection);
    return;
  }
  if (target == QLatin1String("SendDeviceMessage")) {
    if (connection.master || !call.arguments.is_array() || call.arguments.empty() || !call.arguments[0].is_object()) {
      fail(call, QStringLiteral("Error.LinkedDeviceRelayForbidden"));
      return;
    }
    // Recorded whether or not a master is listening; the slave gets the same empty answer in both
    // cases.
    slaveDeviceMessages_.push_back(call.arguments[0]);
    // The master's connections that joined the slave's pairing get it.
    std::vector<int> masters;
    for (const auto& [clientId, other] : connections_) {
      if (other.master && belongsTo(other, connection.slavePairingId)) masters.push_back(clientId);
    }
    answer(call, nullptr);
    for (int clientId : masters) {
      hubs_.sendEvent(clientId, QStringLiteral("ReceiveDeviceMessage"), Json::array({call.arguments[0]}));
    }
    return;
  }
  if (target == QLatin1String("SendMasterDeviceMessage")) {
    const auto id = textArg(call.arguments, 0);
    // Takes the pairing id first and the message object second. The master must have joined that
    // pairing, but a slave need not be online: with none connected the loop sends nothing and the
    // call still succeeds.
    if (!connection.master || !id || call.arguments.size() < 2 || !call.arguments[1].is_object() ||
        !belongsTo(connection, *id)) {
      fail(call, QStringLiteral("Error.LinkedDevicePairingNotJoined"));
      return;
    }
    for (const auto& [clientId, other] : connections_) {
      if (!other.master && other.slavePairingId == *id) {
        hubs_.sendEvent(clientId, QStringLiteral("ReceiveDeviceMessage"), Json::array({call.arguments[1]}));
      }
    }
    answer(call, nullptr);
    return;
  }
  if (target == QLatin1String("ConfirmReceipt")) {
    if (const auto id = textArg(call.arguments, 0)) confirmed_ << *id;
    answer(call, nullptr);
    return;
  }
  if (target == QLatin1String("WakeStandbyDevice")) {
    const Json request = call.arguments.is_array() && !call.arguments.empty() ? call.arguments[0] : Json(nullptr);
    const auto room = textMember(request, "roomId");
    const auto frame = textMember(request, "frame");
    if (!connection.master || !room || !frame) {
      fail(call, QStringLiteral("Error.LinkedDeviceRelayForbidden"));
      return;
    }
    // A room can be reached in two ways, through standby connections that joined it and through
    // callbacks added by joinRoom(). The wake is refused only when both are empty.
    std::vector<int> waiting;
    for (const auto& [clientId, standby] : standby_) {
      if (standby.join == StandbyConnection::Join::room && standby.roomId == *room) waiting.push_back(clientId);
    }
    const auto members = rooms_.find(*room);
    if ((members == rooms_.end() || members->second.empty()) && waiting.empty()) {
      refusals_ << QStringLiteral("WakeStandbyDevice roomNotFound");
      answer(call, "roomNotFound");
      return;
    }
    if (members != rooms_.end()) {
      // The callbacks run from a copy, because one that calls joinRoom() for the same room would
      // grow the vector being looped over.
      const auto copies = members->second;
      for (const auto& member : copies) member(*frame);
    }
    for (int clientId : waiting) hubs_.sendEvent(clientId, QStringLiteral("StandbyWake"), Json::array({frame->toStdString()}));
    answer(call, "delivered");
    return;
  }
  fail(call, QStringLiteral("Method does not exist."));
}

// Refuses in a fixed order: malformed request, sender not in the pairing, frame too large, nobody
// to receive it. Only the first is a hub error; the others are answers the sender can act on.
void SimRelayHub::relaySend(const SimHubCall& call, Connection& sender) {
  const Json request = call.arguments.is_array() && !call.arguments.empty() ? call.arguments[0] : Json(nullptr);
  const auto id = textMember(request, "pairingId");
  const auto frame = textMember(request, "frame");
  if (!id || !frame) {
    fail(call, QStringLiteral("Error.InvalidRelayFrame"));
    return;
  }
  auto refuse = [&](const char* answerText) {
    refusals_ << QStringLiteral("RelaySend ") + QLatin1String(answerText);
    answer(call, answerText);
  };
  if (!belongsTo(sender, *id)) {
    refuse("notPaired");
    return;
  }
  // The size counts UTF-16 units, not bytes, and a frame of exactly `maxFrameChars` still passes.
  if (frame->size() > maxFrameChars) {
    refuse("tooLarge");
    return;
  }
  std::vector<int> peers;
  for (const auto& [clientId, other] : connections_) {
    // Frames cross from one role to the other, so two masters joined to the same pairing don't see
    // each other's frames.
    if (clientId == call.clientId || other.master == sender.master) continue;
    if (belongsTo(other, *id)) peers.push_back(clientId);
  }
  if (peers.empty()) {
    refuse("peerOffline");
    return;
  }
  relayed_ << *id + QLatin1Char(' ') + *frame;
  // The answer first, as the real hub confirms the hand-off before pushing.
  answer(call, "delivered");
  for (int peer : peers) hubs_.sendEvent(peer, QStringLiteral("ReceiveFrame"), Json::array({id->toStdString(), frame->toStdString()}));
}


// ------------------------------------------------------------------ standby

void SimRelayHub::releaseStandbyTokens() {
  // The hold has to be lifted first, otherwise tokenMessage() would answer "waiting" again below.
  holdStandbyTokens = false;
  std::vector<std::pair<int, QString>> paired;
  for (const auto& [clientId, connection] : standby_) {
    if (connection.join == StandbyConnection::Join::paired) paired.emplace_back(clientId, connection.pairingId);
  }
  for (const auto& [clientId, pairingId] : paired) {
    hubs_.sendEvent(clientId, QStringLiteral("RelayToken"), Json::array({tokenMessage(pairingId)}));
  }
}

// Gives one of three states. "waiting" comes first, so while tokens are held even a revoked
// pairing is reported that way. "revoked" carries the removal proof when the master left one.
// "ready" mints a fresh token on each call.
Json SimRelayHub::tokenMessage(const QString& pairingId) {
  if (holdStandbyTokens) return Json{{"status", "waiting"}};
  const auto it = pairings_.find(pairingId);
  if (it == pairings_.end() || it->second.revoked) {
    Json revoked{{"status", "revoked"}};
    if (const auto proof = removalProofs_.find(pairingId); proof != removalProofs_.end()) {
      revoked["removalProof"] = proof->second.toStdString();
    }
    return revoked;
  }
  const QString token = QStringLiteral("relay-") + randomSecret();
  slaveTokens_[token] = pairingId;
  return Json{{"status", "ready"}, {"token", token.toStdString()}, {"expiresInSeconds", 3600}};
}

// Lets a revoked pairing through on purpose, leaving the decision to the caller: JoinPairedStandby
// may still have a removal proof to hand over. The pointer refers into `pairings_` and stays good
// because openPairing() erases only unclaimed entries, while this returns only claimed ones.
std::variant<SimRelayPairing*, QString> SimRelayHub::pairedBy(const Json& request) {
  const auto pairingId = textMember(request, "pairingId");
  const auto deviceId = textMember(request, "deviceId");
  const auto deviceKey = textMember(request, "deviceKey");
  if (!pairingId || !deviceId || !deviceKey || pairingId->isEmpty() || deviceId->isEmpty() || deviceKey->isEmpty()) {
    return QStringLiteral("Error.InvalidStandbyJoin");
  }
  const auto it = pairings_.find(*pairingId);
  if (it == pairings_.end() || !it->second.claimed || it->second.slaveDeviceId != *deviceId ||
      !sameSecret(it->second.deviceKey, *deviceKey)) {
    return QStringLiteral("Error.LinkedDeviceKeyInvalid");
  }
  return &it->second;
}

void SimRelayHub::standbyInvoke(const SimHubCall& call) {
  auto found = standby_.find(call.clientId);
  if (found == standby_.end()) {
    fail(call, QStringLiteral("Error.Unauthorized"));
    return;
  }
  StandbyConnection& connection = found->second;
  const QString& target = call.target;
  const Json request = call.arguments.is_array() && !call.arguments.empty() ? call.arguments[0] : Json(nullptr);
  if (target == QLatin1String("JoinRoom")) {
    const auto deviceId = textMember(request, "deviceId");
    const auto roomId = textMember(request, "roomId");
    // A standby connection joins once, either a room or a pairing; a second join of either kind is
    // refused.
    if (!deviceId || !roomId || deviceId->isEmpty() || roomId->isEmpty() || connection.join != StandbyConnection::Join::none) {
      fail(call, QStringLiteral("Error.InvalidStandbyJoin"));
      return;
    }
    connection.join = StandbyConnection::Join::room;
    connection.deviceId = *deviceId;
    connection.roomId = *roomId;
    answer(call, "joined");
    return;
  }
  if (target == QLatin1String("JoinPairedStandby")) {
    if (connection.join != StandbyConnection::Join::none) {
      fail(call, QStringLiteral("Error.InvalidStandbyJoin"));
      return;
    }
    auto paired = pairedBy(request);
    if (auto* code = std::get_if<QString>(&paired)) {
      fail(call, *code);
      return;
    }
    SimRelayPairing* pairing = std::get<SimRelayPairing*>(paired);
    // A revoked pairing with a stored proof may still join, and its answer is then the "revoked"
    // message with that proof. Without one, as after ForgetPairing, the slave gets only the error.
    if (pairing->revoked && !removalProofs_.count(pairing->id)) {
      fail(call, QStringLiteral("Error.LinkedDevicePairingRevoked"));
      return;
    }
    connection.join = StandbyConnection::Join::paired;
    connection.deviceId = pairing->slaveDeviceId;
    connection.pairingId = pairing->id;
    answer(call, tokenMessage(pairing->id));
    return;
  }
  if (target == QLatin1String("RenewRelayToken")) {
    if (connection.join != StandbyConnection::Join::paired) {
      fail(call, QStringLiteral("Error.LinkedDeviceStandbyNotJoined"));
      return;
    }
    const auto it = pairings_.find(connection.pairingId);
    if (it != pairings_.end() && it->second.revoked && !removalProofs_.count(it->first)) {
      fail(call, QStringLiteral("Error.LinkedDevicePairingRevoked"));
      return;
    }
    answer(call, tokenMessage(connection.pairingId));
    return;
  }
  if (target == QLatin1String("ClaimPairing")) {
    const auto deviceId = textMember(request, "deviceId");
    const auto verifier = textMember(request, "verifier");
    // The device id must be the one given in JoinRoom, so a connection can't claim for a different
    // device.
    if (connection.join != StandbyConnection::Join::room || !deviceId || *deviceId != connection.deviceId || !verifier) {
      fail(call, QStringLiteral("Error.LinkedDeviceStandbyNotJoined"));
      return;
    }
    // Failures are counted per device id, so reconnecting does not reset them. With a limit of 3,
    // the third wrong verifier is still answered as a rejected claim, and the fourth call is rate
    // limited even if its verifier is right.
    if (claimFailures_[*deviceId] >= maxClaimFailures) {
      fail(call, QStringLiteral("Error.LinkedDeviceStandbyRateLimited"));
      return;
    }
    const auto claimed = claim(*deviceId, *verifier);
    if (const auto* code = std::get_if<QString>(&claimed)) {
      ++claimFailures_[*deviceId];
      // Completed directly instead of through fail(), because claim() has already noted this
      // refusal and it would be listed twice.
      hubs_.completeCall(call, nullptr,
                         QStringLiteral("An unexpected error occurred invoking 'ClaimPairing' on the server. HubException: %1").arg(*code));
      return;
    }
    const auto& made = std::get<SimRelayClaim>(claimed);
    // The connection remains in its room after the claim. To wait as a paired device the slave has
    // to connect anew and call JoinPairedStandby with this key.
    answer(call, Json{{"pairingId", made.pairingId.toStdString()}, {"deviceKey", made.deviceKey.toStdString()}});
    return;
  }
  if (target == QLatin1String("ForgetPairing")) {
    auto paired = pairedBy(request);
    if (auto* code = std::get_if<QString>(&paired)) {
      fail(call, *code);
      return;
    }
    // Needs no earlier join, since the device key shows whose pairing it is. If this connection is
    // itself joined to the pairing, it is sent "PairingRevoked" before the answer below.
    revoke(std::get<SimRelayPairing*>(paired)->id);
    answer(call, nullptr);
    return;
  }
  fail(call, QStringLiteral("Method does not exist."));
}

}  // namespace oklavo::sim

#include "moc_sim_relay_hub.cpp"
