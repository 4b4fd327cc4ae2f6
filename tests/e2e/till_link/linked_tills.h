#pragma once
// Two tills of this build as child processes (link_till_child) against one
// simulated back-end in the test: a master (the developer option that makes
// it one, its listener on a port of its own) and a linked till, each on a
// profile of its own, each ended with SIGKILL where a test says. A linked
// till that is only a protocol peer (tests/core/till_link/master) pairs with
// the master through the master cashier's scan of its code.

#include <QTcpServer>
#include <QTemporaryDir>

#include "core/till_link/pairing_qr_payload.h"
#include "core/till_link/pairing_token_cipher.h"
#include "testing/backend/login_endpoints.h"
#include "testing/backend/sale_endpoints.h"
#include "testing/backend/sales_point_endpoints.h"
#include "tests/core/till_link/master/master_test_peers.h"
#include "tests/e2e/partner_kill/kill_test_till.h"

namespace oklavo::testing {

// A loopback port nobody listens on now.
inline int freeLoopbackPort() {
  QTcpServer probe;
  if (!probe.listen(QHostAddress::LocalHost, 0)) return 0;
  const int port = probe.serverPort();
  probe.close();
  return port;
}

class LinkedTillsWorld {
 public:
  LinkedTillsWorld() {
    master.program = QStringLiteral("link_till_child");
    linked.program = QStringLiteral("link_till_child");
  }

  // The back-end (PAVO as the sales point's terminal when `pavo`), both
  // profiles pointed at it, the user token both cashiers sign in with.
  void setUp(bool pavo) {
    ASSERT_TRUE(profiles.isValid());
    ASSERT_TRUE(server.listen());
    if (pavo) server.data().salesPoint.posIntegrationType = 2;
    sim::registerLoginEndpoints(server);
    sim::registerSalesPointEndpoints(server);
    book = sim::registerBasketEndpoints(server);
    ledger = sim::registerSaleEndpoints(server);
    sim::linkSalesToBaskets(ledger, book);
    token = prepareProfile(server, settingsOf(masterProfile()));
    prepareProfile(server, settingsOf(linkedProfile()));
    owner = QStringLiteral("Bearer ") + token;
    posToken = sim::SimSessions::of(server).issueTillToken(server.data().salesPoint.number);
    // The master forwards its linked tills' calls to the same back-end.
    FileKeyValueStore settings(settingsOf(masterProfile()));
    ASSERT_TRUE(settings.setString(QStringLiteral("local_network_master_api_base_url"), server.baseUrl()));
    masterPort = freeLoopbackPort();
    ASSERT_GT(masterPort, 0);
    master.logFile = profiles.path() + QStringLiteral("/master.log");
    master.environment[QStringLiteral("OKLAVO_LINK_MASTER")] = QStringLiteral("1");
    master.environment[QStringLiteral("OKLAVO_LINK_MASTER_PORT")] = QString::number(masterPort);
    linked.environment[QStringLiteral("OKLAVO_LINK_MASTER_ADDRESS")] = QStringLiteral("127.0.0.1:%1").arg(masterPort);
    if (pavo) {
      const QString program = besideTests(QStringLiteral("../testing/pavo_terminal/oklavo_pavo_terminal_sim"));
      ASSERT_TRUE(QFileInfo(program).isExecutable()) << program.toStdString();
      master.environment[QStringLiteral("OKLAVO_PAVO_TERMINAL_PROGRAM")] = program;
    }
    pavo_ = pavo;
  }

  QString masterProfile() const { return profiles.path() + QStringLiteral("/master"); }
  QString linkedProfile() const { return profiles.path() + QStringLiteral("/linked"); }
  static QString settingsOf(const QString& profile) { return profile + QStringLiteral("/Oklavo/settings.json"); }
  QString terminalFolder() const { return profiles.path() + QStringLiteral("/terminal"); }
  MasterAddress masterAddress() const { return {QStringLiteral("127.0.0.1"), masterPort}; }

  // The master, signed in, its listener up.
  void startMaster() {
    QStringList args{QStringLiteral("--token"), token, QStringLiteral("--pos-token"), posToken};
    if (pavo_) args << QStringLiteral("--pavo");
    master.start(masterProfile(), server.baseUrl(), std::nullopt, args);
    ASSERT_TRUE(master.waitFor(QStringLiteral("STEP ready")));
    ASSERT_TRUE(master.waitFor(QStringLiteral("STEP master %1").arg(masterPort)));
  }
  // The linked till, signed in.
  void startLinked() {
    linked.start(linkedProfile(), server.baseUrl(), std::nullopt,
                 {QStringLiteral("--token"), token, QStringLiteral("--pos-token"), posToken});
    ASSERT_TRUE(linked.waitFor(QStringLiteral("STEP ready")));
  }

  // The terminal takes its first sale at once and answers `holdMs` later
  // (paid), or, when `released`, once releaseTerminal() is called and
  // `holdMs` at most; every later sale is paid at once.
  void scriptTerminal(int holdMs, bool released = false) {
    nlohmann::json first = {{"answer", "success"}};
    if (holdMs > 0) first["delayMs"] = holdMs;
    if (released) first["releasedBy"] = terminalRelease().toStdString();
    scriptTerminalStandIn(master, QStringLiteral("OKLAVO_PAVO_TERMINAL_"), terminalFolder(), "completeSale", first);
  }
  QString terminalRelease() const { return profiles.path() + QStringLiteral("/terminal-release"); }
  void releaseTerminal() {
    QFile file(terminalRelease());
    EXPECT_TRUE(file.open(QIODevice::WriteOnly));
  }
  // Whether the master's log holds `text` so far.
  bool masterLogged(const QString& text) const {
    QFile file(master.logFile);
    return file.open(QIODevice::ReadOnly) && QString::fromUtf8(file.readAll()).contains(text);
  }
  // How many sales the terminal has taken.
  int terminalSales() const {
    const nlohmann::json state = readJson(terminalFolder() + QStringLiteral("/state.json"));
    if (!state.is_object() || !state.contains("consumed")) return 0;
    return state["consumed"].value("completeSale", 0);
  }

  // A basket of one product for the cashiers' user: its id and total.
  std::pair<QString, double> fillBasket() {
    addOneProduct(*book, owner);
    const sim::SimBasket& basket = book->activeBasketOf(owner);
    return {basket.id, double(book->totals(basket).total) / 100.0};
  }

  QTemporaryDir profiles;
  sim::BackendServer server;
  std::shared_ptr<sim::SimBasketBook> book;
  std::shared_ptr<sim::SimSalesLedger> ledger;
  QString token, owner, posToken;
  int masterPort = 0;
  Till master;
  Till linked;

 private:
  bool pavo_ = false;
};

// A linked till as a protocol peer: its code, scanned by the master's
// cashier, then PAIR over the LAN; the signing key of the token it was given.
struct PeerPairing {
  PairingQrPayload qr;
  std::string masterId;
  LinkKey key{};
};
inline std::optional<PeerPairing> pairPeerWithMaster(LinkedTillsWorld& world, const std::string& deviceId) {
  PeerPairing pairing;
  pairing.qr = PairingQrPayload{deviceId, "Kasa 2", std::string(43, 'q')};
  world.master.tell("scan " + QByteArray::fromStdString(pairing.qr.encode()));
  if (!world.master.waitFor(QStringLiteral("STEP scan waiting"))) return std::nullopt;
  TestSlave pairer(deviceId, MessageSigner::derivePairingKey(deviceId, pairing.qr.secret));
  pairer.connect(world.masterAddress());
  pairer.send(LocalMessageType::pair, Json::object(), "pair-" + deviceId);
  const auto ok = pairer.next(std::chrono::seconds(30));
  if (!ok || ok->type != LocalMessageType::pairOk) {
    ADD_FAILURE() << "the master did not grant the pairing; it closed with " << pairer.closedWith().value_or(0);
    return std::nullopt;
  }
  pairing.masterId = ok->payload.value("master_id", std::string());
  const auto token = awaitTask(PairingTokenCipher::decrypt(
      deviceId, ok->payload.value("token_enc", std::string()),
      MessageSigner::derivePairingEncryptionKey(deviceId, pairing.qr.secret), "pair-" + deviceId));
  if (!token) {
    ADD_FAILURE() << "the granted token did not decrypt: " << ok->payload.dump();
    return std::nullopt;
  }
  pairing.key = MessageSigner::deriveKey(deviceId, pairing.masterId, *token);
  return pairing;
}

}  // namespace oklavo::testing
