#include "testing/backend/sim_relay_hub.h"

#include <QUuid>

#include "testing/backend/sim_sessions.h"

namespace oklavo::sim {

namespace {

QString randomId() { return QUuid::createUuid().toString(QUuid::WithoutBraces); }

QString randomSecret() {
  return QString::fromLatin1((QUuid::createUuid().toRfc4122() + QUuid::createUuid().toRfc4122())
                                 .toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals));
}

std::optional<QString> textArg(const Json& args, std::size_t index) {
  if (!args.is_array() || args.size() <= index || !args[index].is_string()) return std::nullopt;
  return QString::fromStdString(args[index].get<std::string>());
}

std::optional<QString> textMember(const Json& object, const char* name) {
  if (!object.is_object()) return std::nullopt;
  const auto it = object.find(name);
  if (it == object.end() || !it->is_string()) return std::nullopt;
  return QString::fromStdString(it->get<std::string>());
}

}  // namespace

SimRelayHub& SimRelayHub::of(SimHubs& hubs) {
  if (auto* hub = hubs.findChild<SimRelayHub*>(QString(), Qt::FindDirectChildrenOnly)) return *hub;
  throw std::logic_error("no relay hub on these hubs");
}

SimRelayHub& SimRelayHub::registerOn(BackendServer& server, SimHubs& hubs) {
  if (auto* existing = hubs.findChild<SimRelayHub*>(QString(), Qt::FindDirectChildrenOnly)) return *existing;
  auto* hub = new SimRelayHub(server, hubs);
  hubs.setHandler(SimHub::relay, hub);
  return *hub;
}

SimRelayHub::SimRelayHub(BackendServer& server, SimHubs& hubs) : QObject(&hubs), server_(server), hubs_(hubs) {
  server_.route(QStringLiteral("POST"), QStringLiteral("/App/SalesPoint/LinkedDevice/OpenPairing"),
                [this](const SimRequest& request) { return openPairingOverRest(request); });
  server_.route(QStringLiteral("POST"), QStringLiteral("/App/SalesPoint/LinkedDevice/RemovePairing/{pairingId}"),
                [this](const SimRequest& request) { return removePairingOverRest(request); });
}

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
  const QString id = pairing.id;
  pairings_[id] = std::move(pairing);
  return id;
}

std::variant<SimRelayClaim, QString> SimRelayHub::claim(const QString& slaveDeviceId, const QString& verifier) {
  for (auto& [id, pairing] : pairings_) {
    if (pairing.slaveDeviceId != slaveDeviceId || pairing.revoked || pairing.claimed) continue;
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
  if (it == pairings_.end() || !it->second.claimed || it->second.revoked || it->second.slaveDeviceId != slaveDeviceId ||
      !sameSecret(it->second.deviceKey, deviceKey)) {
    refusals_ << QStringLiteral("RelayToken Error.LinkedDeviceKeyInvalid");
    return std::nullopt;
  }
  const QString token = QStringLiteral("relay-") + randomSecret();
  slaveTokens_[token] = pairingId;
  return token;
}

void SimRelayHub::revoke(const QString& pairingId) {
  auto it = pairings_.find(pairingId);
  if (it == pairings_.end()) return;
  it->second.revoked = true;
  for (auto token = slaveTokens_.begin(); token != slaveTokens_.end();) {
    token = token->second == pairingId ? slaveTokens_.erase(token) : std::next(token);
  }
  std::vector<int> toClose;
  std::vector<int> toTell;
  for (auto& [clientId, connection] : connections_) {
    if (connection.master && connection.joined.erase(pairingId)) toTell.push_back(clientId);
    if (!connection.master && connection.slavePairingId == pairingId) toClose.push_back(clientId);
  }
  for (int clientId : toTell) hubs_.sendEvent(clientId, QStringLiteral("PairingClosed"), Json::array({pairingId.toStdString()}));
  for (int clientId : toClose) hubs_.dropClient(clientId);
}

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
  if (!slave || slave->isEmpty() || !verifier || verifier->isEmpty() || !masterId || masterId->isEmpty()) {
    return SimResponse::refusal(QStringLiteral("Error.InvalidLinkedDevicePairing"), 400, QStringLiteral("Eksik eşleşme bilgisi."));
  }
  const QString id = openPairing(*SimSessions::of(server_).userOfToken(*token), *masterId, *slave,
                                 textMember(body, "slaveName").value_or(QString()), *verifier);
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
  if (it == pairings_.end() || it->second.revoked || it->second.masterUser != SimSessions::of(server_).userOfToken(*token)) {
    return SimResponse::refusal(QStringLiteral("Error.LinkedDevicePairingNotFound"), 404, QStringLiteral("Eşleşme bulunamadı."));
  }
  revoke(id);
  return SimResponse::envelope(nullptr);
}

// ------------------------------------------------------------------ hub

bool SimRelayHub::acceptsToken(const QString& token) const {
  return slaveTokens_.count(token) > 0 || SimSessions::of(server_).userOfToken(token).has_value();
}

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

void SimRelayHub::fail(const SimHubCall& call, const QString& code) {
  refusals_ << call.target + QLatin1Char(' ') + code;
  hubs_.completeCall(call, nullptr,
                     QStringLiteral("An unexpected error occurred invoking '%1' on the server. HubException: %2").arg(call.target, code));
}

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
    slaveDeviceMessages_.push_back(call.arguments[0]);
    answer(call, nullptr);
    return;
  }
  if (target == QLatin1String("SendMasterDeviceMessage")) {
    const auto id = textArg(call.arguments, 0);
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
    const auto members = rooms_.find(*room);
    if (members == rooms_.end() || members->second.empty()) {
      refusals_ << QStringLiteral("WakeStandbyDevice roomNotFound");
      answer(call, "roomNotFound");
      return;
    }
    const auto copies = members->second;
    for (const auto& member : copies) member(*frame);
    answer(call, "delivered");
    return;
  }
  fail(call, QStringLiteral("Method does not exist."));
}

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
  if (frame->size() > maxFrameChars) {
    refuse("tooLarge");
    return;
  }
  std::vector<int> peers;
  for (const auto& [clientId, other] : connections_) {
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

}  // namespace oklavo::sim

#include "moc_sim_relay_hub.cpp"
