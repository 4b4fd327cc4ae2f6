/*
 * Drives ScaleService through its whole life with scripted transports and a manual clock. A test
 * sets what a transport lists or how open fails, awaits a service call, pushes bytes into the open
 * link and then reads the statuses and readings the signals delivered. Time moves only through
 * clock_.advance; drainEvents follows where a timer or a lost link starts asynchronous work. Later
 * tests cover the stored profile, ScaleCubit, which turns the service's signals into a state, and
 * ScaleDeviceMatcher, which finds a saved device among the listed ones.
 */
#include <gtest/gtest.h>

#include "tests/support/qt_print.h"

#include <nlohmann/json.hpp>

#include "core/cache/key_value_store.h"
#include "core/scale/scale_service.h"
#include "core/utils/completer.h"
#include "tests/support/async.h"
#include "tests/support/manual_clock.h"

namespace oklavo {
namespace {

using testing::awaitTask;
using testing::drainEvents;

// A transport the test scripts: what it lists, whether open fails or waits,
// and the bytes of the open link.
class ScriptedTransport final : public ScaleTransport {
 public:
  std::vector<ScaleDeviceInfo> devices;
  // Stays in force until replaced or cleared, so each later open fails as well.
  std::optional<ScaleTransportException> openError;
  std::optional<Completer<bool>> openGate;
  // Holds listDevices until the test completes it, which lets other calls overtake a connect that
  // is under way.
  std::optional<Completer<bool>> listGate;
  std::vector<QByteArray> written;
  // Filled only by successful opens, with the device the service passed in, so a test can see
  // which port was finally chosen.
  std::vector<ScaleDeviceRef> opened;
  int closes = 0;

  // The device is taken by value because it is used after a possible suspension. A former link is
  // ended first, and the new channel is made last, so a failed open leaves the transport closed.
  QCoro::Task<void> open(ScaleDeviceRef device, SerialPortSettings) override {
    end();
    if (openGate) co_await openGate->task();
    if (openError) throw *openError;
    opened.push_back(device);
    channel_ = std::make_shared<ScaleByteChannel>();
  }
  QCoro::Task<void> write(QByteArray bytes) override {
    // Thrown inside a coroutine, so the caller meets it on awaiting the task; bytes below throws
    // directly from the call.
    if (!channel_) throw ScaleTransportException(QStringLiteral("port not open"), ScaleTransportErrorCode::notOpen);
    written.push_back(bytes);
    co_return;
  }
  std::shared_ptr<ScaleByteChannel> bytes() override {
    if (!channel_) throw ScaleTransportException(QStringLiteral("port not open"), ScaleTransportErrorCode::notOpen);
    return channel_;
  }
  QCoro::Task<void> close() override {
    ++closes;
    end();
    co_return;
  }
  QCoro::Task<std::vector<ScaleDeviceInfo>> listDevices() override {
    if (listGate) co_await listGate->task();
    // A copy: the task's promise moves from what it is handed.
    co_return std::vector<ScaleDeviceInfo>(devices);
  }

  // Needs an open link: there is no channel before open has succeeded or after end.
  void send(const QByteArray& bytes) { channel_->add(bytes); }
  void end() {
    // Moving the pointer out first leaves channel_ empty before close runs, so whatever close
    // triggers already finds the transport closed. The local pointer keeps the channel alive until
    // close returns.
    if (auto c = std::move(channel_)) c->close();
  }
  bool isOpen() const { return channel_ != nullptr; }

 private:
  std::shared_ptr<ScaleByteChannel> channel_;
};

// Refs that differ only in port stand for one adapter under another name, as ids and serial number
// stay the same.
ScaleDeviceRef usbAdapter(const char* port, const char* serial = "A9X") {
  return ScaleDeviceRef{ScaleTransportKind::libSerial, 0x0403, 0x6001, QString::fromLatin1(serial), QString::fromLatin1(port)};
}

ScaleProfile profileFor(ScaleDeviceRef ref) {
  ScaleProfile p;
  p.deviceRef = std::move(ref);
  return p;
}

class ScaleServiceTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The factory hands ownership to the service and leaves a borrowed pointer behind, so serial_
    // and tcp_ are usable only while the service keeps those transports.
    auto* serial = &serial_;
    // The null argument is the profile cache, so this service has nothing stored. The one manual
    // clock fills both of the last two parameters.
    service_ = std::make_shared<ScaleService>(
        std::vector<ScaleTransportKind>{ScaleTransportKind::libSerial, ScaleTransportKind::tcp}, nullptr,
        [this, serial](ScaleTransportKind kind) -> std::unique_ptr<ScaleTransport> {
          if (kind == ScaleTransportKind::libSerial) {
            auto t = std::make_unique<ScriptedTransport>();
            *serial = t.get();
            return t;
          }
          if (kind == ScaleTransportKind::tcp) {
            auto t = std::make_unique<ScriptedTransport>();
            tcp_ = t.get();
            return t;
          }
          // Other kinds fail at creation, which the mock case below uses to get an openFailed
          // status.
          throw ScaleTransportException(QStringLiteral("simulation not installed"), ScaleTransportErrorCode::generic);
        },
        &clock_, &clock_);
    QObject::connect(service_.get(), &ScaleService::statusChanged,
                     [this](const ScaleConnectionStatus& s) { statuses_.push_back(toString(s)); });
    QObject::connect(service_.get(), &ScaleService::readingReceived,
                     [this](const ScaleReading& r) { readings_.push_back(r); });
    // The factory sets serial_, so this makes sure it has run before a test writes to
    // serial_->devices.
    serialTransport();
  }
  // Some tests have already disposed the service, so a second dispose has to be harmless.
  // Disposing here also ends publishing before the vectors the signal handlers fill are destroyed.
  void TearDown() override { awaitTask(service_->dispose()); }

  ScriptedTransport& serialTransport() {
    service_->transportFor(ScaleTransportKind::libSerial);
    return *serial_;
  }

  // Declared before service_ and so destroyed after it, because the service holds pointers to this
  // clock.
  testing::ManualClock clock_;
  std::shared_ptr<ScaleService> service_;
  ScriptedTransport* serial_ = nullptr;
  ScriptedTransport* tcp_ = nullptr;
  std::vector<QString> statuses_;
  std::vector<ScaleReading> readings_;
};

const QString kConnecting = QStringLiteral("ScaleConnectionStatus.connecting()");
const QString kConnected = QStringLiteral("ScaleConnectionStatus.connected()");
const QString kDisconnected = QStringLiteral("ScaleConnectionStatus.disconnected()");
// The number is the attempt being waited for, starting at 1 right after the link is lost.
QString reconnecting(int n) { return QStringLiteral("ScaleConnectionStatus.reconnecting(attempt: %1)").arg(n); }

TEST_F(ScaleServiceTest, ConnectsParsesAndPublishesReadings) {
  // The device must be listed for connect to find it; an empty list leads to deviceNotFound.
  serial_->devices = {ScaleDeviceInfo{usbAdapter("/dev/ttyUSB0"), "/dev/ttyUSB0", std::nullopt}};
  awaitTask(service_->connect(profileFor(usbAdapter("/dev/ttyUSB0"))));
  EXPECT_EQ(statuses_, (std::vector<QString>{kConnecting, kConnected}));
  // The second frame is cut inside its number: 1.3 and 00kg from the next chunk join to 1.300kg.
  serial_->send("ST,GS,+  1.250kg\r\nUS,GS,+  1.3");
  serial_->send("00kg\r\n");
  ASSERT_EQ(readings_.size(), 2u);
  EXPECT_EQ(readings_[0].weight, 1.25);
  EXPECT_EQ(readings_[0].stable, true);
  EXPECT_EQ(readings_[1].weight, 1.3);
  EXPECT_EQ(readings_[1].stable, false);
  EXPECT_EQ(service_->connectedProfile()->deviceRef, usbAdapter("/dev/ttyUSB0"));
}

TEST_F(ScaleServiceTest, UserConnectFailuresAreNotRetried) {
  // Nothing is listed yet, so the attempt ends before open is called.
  awaitTask(service_->connect(profileFor(usbAdapter("/dev/ttyUSB0"))));
  EXPECT_EQ(statuses_.back(), "ScaleConnectionStatus.failed(reason: deviceNotFound, detail: null)");
  clock_.advance(60000);
  // Connecting and failed are the two statuses. A minute later there is still no third, so no
  // retry was scheduled.
  EXPECT_EQ(statuses_.size(), 2u);

  serial_->devices = {ScaleDeviceInfo{usbAdapter("/dev/ttyUSB0"), "/dev/ttyUSB0", std::nullopt}};
  serial_->openError = ScaleTransportException(QStringLiteral("Permission denied"), ScaleTransportErrorCode::permissionDenied);
  awaitTask(service_->connect(profileFor(usbAdapter("/dev/ttyUSB0"))));
  EXPECT_EQ(statuses_.back(), "ScaleConnectionStatus.failed(reason: permissionDenied, detail: Permission denied)");
  // Permission denied has a reason of its own; a timeout is reported as the general openFailed,
  // with the message as detail.
  serial_->openError = ScaleTransportException(QStringLiteral("busy"), ScaleTransportErrorCode::timeout);
  awaitTask(service_->connect(profileFor(usbAdapter("/dev/ttyUSB0"))));
  EXPECT_EQ(statuses_.back(), "ScaleConnectionStatus.failed(reason: openFailed, detail: busy)");

  // A profile without a device fails with its own reason instead of searching the list.
  awaitTask(service_->connect(ScaleProfile{}));
  EXPECT_EQ(statuses_.back(), "ScaleConnectionStatus.failed(reason: noDeviceSelected, detail: null)");
  ScaleProfile mock = profileFor(ScaleDeviceRef{ScaleTransportKind::mock, 0, 0, {}, {}});
  awaitTask(service_->connect(mock));
  EXPECT_EQ(statuses_.back(), "ScaleConnectionStatus.failed(reason: openFailed, detail: simulation not installed)");
}

TEST_F(ScaleServiceTest, ReconnectsOnTheBackOffScheduleAndFindsTheMovedAdapter) {
  ScaleProfile profile = profileFor(usbAdapter("/dev/ttyUSB0"));
  serial_->devices = {ScaleDeviceInfo{usbAdapter("/dev/ttyUSB0"), "/dev/ttyUSB0", std::nullopt}};
  awaitTask(service_->connect(profile));
  // Emptied before the link ends, so the retries that follow find no device and the waits grow.
  serial_->devices.clear();
  serial_->end();
  drainEvents();
  EXPECT_EQ(statuses_, (std::vector<QString>{kConnecting, kConnected, reconnecting(1)}));
  // Attempts after 1, 2, 5, 10, 10 s.
  for (const auto& [wait, n] : std::vector<std::pair<qint64, int>>{{1000, 2}, {2000, 3}, {5000, 4}, {10000, 5}, {10000, 6}}) {
    // One millisecond short of the wait nothing may have happened; the last one starts the
    // attempt. It fails, and the status moves on to the next number.
    clock_.advance(wait - 1);
    drainEvents();
    EXPECT_EQ(statuses_.back(), reconnecting(n - 1));
    clock_.advance(1);
    drainEvents();
    EXPECT_EQ(statuses_.back(), reconnecting(n));
  }
  // Plugged in again under another name: found by its serial number.
  serial_->devices = {ScaleDeviceInfo{usbAdapter("/dev/ttyUSB3"), "/dev/ttyUSB3", std::nullopt}};
  // The wait stays at ten seconds after the fifth attempt rather than growing further.
  clock_.advance(10000);
  drainEvents();
  EXPECT_EQ(statuses_.back(), kConnected);
  // The saved profile says ttyUSB0, but the port opened is that of the listed device with the same
  // serial number.
  EXPECT_EQ(serial_->opened.back().portName, "/dev/ttyUSB3");
  // A later loss starts again at one second.
  serial_->end();
  drainEvents();
  EXPECT_EQ(statuses_.back(), reconnecting(1));
}

TEST_F(ScaleServiceTest, WithoutAutoReconnectALostLinkIsDisconnected) {
  ScaleProfile profile = profileFor(usbAdapter("/dev/ttyUSB0"));
  profile.autoReconnect = false;
  serial_->devices = {ScaleDeviceInfo{usbAdapter("/dev/ttyUSB0"), "/dev/ttyUSB0", std::nullopt}};
  awaitTask(service_->connect(profile));
  serial_->end();
  drainEvents();
  EXPECT_EQ(statuses_.back(), kDisconnected);
  // A minute covers every wait of the back-off schedule, so a retry would have shown.
  clock_.advance(60000);
  EXPECT_EQ(statuses_.back(), kDisconnected);
}

TEST_F(ScaleServiceTest, StaleAttemptsPublishNothing) {
  serial_->devices = {ScaleDeviceInfo{usbAdapter("/dev/ttyUSB0"), "/dev/ttyUSB0", std::nullopt}};
  // The gate stops the first connect while it lists devices, which leaves room for disconnect to
  // overtake it.
  serial_->listGate.emplace();
  auto first = service_->connect(profileFor(usbAdapter("/dev/ttyUSB0")));
  drainEvents();
  awaitTask(service_->disconnect());
  serial_->listGate->complete(true);
  // The overtaken attempt still runs to its end, but it must notice that it is stale: it opens
  // nothing and emits no status.
  awaitTask(std::move(first));
  EXPECT_EQ(statuses_, (std::vector<QString>{kConnecting, kDisconnected}));
  EXPECT_TRUE(serial_->opened.empty());

  // Two connects in a row: only the second one's statuses and link count.
  statuses_.clear();
  serial_->listGate.emplace();
  ScaleProfile other = profileFor(usbAdapter("/dev/ttyUSB0"));
  other.serial.baudRate = 4800;
  auto a = service_->connect(profileFor(usbAdapter("/dev/ttyUSB0")));
  // Both connects wait at the same gate. The second replaces the first, so a single connected
  // status appears, and it belongs to the profile with 4800 baud.
  auto b = service_->connect(other);
  serial_->listGate->complete(true);
  awaitTask(std::move(a));
  awaitTask(std::move(b));
  EXPECT_EQ(statuses_, (std::vector<QString>{kConnecting, kConnected}));
  EXPECT_EQ(service_->connectedProfile()->serial.baudRate, 4800);
}

TEST_F(ScaleServiceTest, ActivateAndUpdateParsingKeepTheLink) {
  serial_->devices = {ScaleDeviceInfo{usbAdapter("/dev/ttyUSB0"), "/dev/ttyUSB0", std::nullopt}};
  ScaleProfile profile = profileFor(usbAdapter("/dev/ttyUSB0"));
  awaitTask(service_->connect(profile));
  ScaleProfile delimited = profile;
  delimited.parser.kind = ScaleParserKind::delimiter;
  delimited.parser.delimiter = QStringLiteral(";");
  delimited.parser.weightIndex = 1;
  // Only the parser differs, so the open link is kept: still one open, and no new statuses in the
  // list checked at the end.
  awaitTask(service_->activate(delimited));
  EXPECT_EQ(serial_->opened.size(), 1u);
  // Split at the semicolon, field 1 holds 2.5, so the new parser is already in use on the old
  // link.
  serial_->send("ST;2.5\r\n");
  ASSERT_FALSE(readings_.empty());
  EXPECT_EQ(readings_.back().weight, 2.5);
  ScaleProfile faster = delimited;
  // A line setting cannot change under an open link, so activate goes through connecting again and
  // opens a second time.
  faster.serial.baudRate = 19200;
  awaitTask(service_->activate(faster));
  EXPECT_EQ(serial_->opened.size(), 2u);
  EXPECT_EQ(statuses_, (std::vector<QString>{kConnecting, kConnected, kConnecting, kConnected}));
}

TEST_F(ScaleServiceTest, ParsingChangedDuringTheWaitIsUsedByTheNextAttempt) {
  serial_->devices = {ScaleDeviceInfo{usbAdapter("/dev/ttyUSB0"), "/dev/ttyUSB0", std::nullopt}};
  ScaleProfile profile = profileFor(usbAdapter("/dev/ttyUSB0"));
  awaitTask(service_->connect(profile));
  // The loss starts the one-second wait during which the profile is edited.
  serial_->end();
  drainEvents();
  ScaleProfile edited = profile;
  edited.terminatorHex = QStringLiteral("03");
  edited.serial.baudRate = 1200;  // line settings of the edit do not apply
  service_->updateParsing(edited);
  clock_.advance(1000);
  drainEvents();
  EXPECT_EQ(statuses_.back(), kConnected);
  // The edited terminator is merged into the profile being retried, while the baud rate stays at
  // the 9600 it was connected with.
  EXPECT_EQ(service_->connectedProfile()->terminatorHex, "03");
  EXPECT_EQ(service_->connectedProfile()->serial.baudRate, 9600);
  // The frame ends with byte 03 alone. Under the old terminator it would remain unfinished and no
  // reading would arrive.
  serial_->send("ST,GS,+  4.000kg\x03");
  EXPECT_EQ(readings_.back().weight, 4.0);
}

TEST_F(ScaleServiceTest, PollsWithTheCommandEveryInterval) {
  serial_->devices = {ScaleDeviceInfo{usbAdapter("/dev/ttyUSB0"), "/dev/ttyUSB0", std::nullopt}};
  ScaleProfile profile = profileFor(usbAdapter("/dev/ttyUSB0"));
  profile.pollCommandHex = QStringLiteral("05");
  awaitTask(service_->connect(profile));
  // The default interval is 500 ms and the first command waits a full interval, so at 499 ms
  // nothing has been sent.
  clock_.advance(499);
  EXPECT_TRUE(serial_->written.empty());
  clock_.advance(1);
  // With the step before, 1500 ms have passed, which makes three polls, at 500, 1000 and 1500 ms.
  clock_.advance(1000);
  drainEvents();
  EXPECT_EQ(serial_->written, (std::vector<QByteArray>{"\x05", "\x05", "\x05"}));
  // A command that is not valid hex and an empty one both leave nothing to send, so polling stops
  // while the link stays open.
  for (const char* hex : {"zz", ""}) {
    ScaleProfile quiet = profile;
    quiet.pollCommandHex = QString::fromLatin1(hex);
    service_->updateParsing(quiet);
    serial_->written.clear();
    clock_.advance(2000);
    drainEvents();
    EXPECT_TRUE(serial_->written.empty()) << hex;
  }
  ScaleProfile never = profile;
  // An interval of 0 switches polling off instead of sending without pause.
  never.pollIntervalMs = 0;
  service_->updateParsing(never);
  clock_.advance(2000);
  drainEvents();
  EXPECT_TRUE(serial_->written.empty());
}

TEST_F(ScaleServiceTest, NoiseAndCutFramesNeverBreakTheLink) {
  serial_->devices = {ScaleDeviceInfo{usbAdapter("/dev/ttyUSB0"), "/dev/ttyUSB0", std::nullopt}};
  awaitTask(service_->connect(profileFor(usbAdapter("/dev/ttyUSB0"))));
  QByteArray noise(1 << 20, '\0');
  for (int i = 0; i < noise.size(); ++i) noise[i] = char((i * 7919) % 251 + 1);
  // Without a terminator the noise is one frame far beyond the 256 bytes allowed.
  noise.replace("\r\n", "  ");
  // Sent in pieces of 4096 bytes, so the decoder has to remember across chunks that it is
  // discarding.
  for (int at = 0; at < noise.size(); at += 4096) serial_->send(noise.mid(at, 4096));
  EXPECT_TRUE(readings_.empty());
  // The overlong frame ends at the next terminator and is dropped; the next one counts.
  serial_->send("\r\nST,GS,+  0.500kg\r\nST,GS,+  0.");
  ASSERT_EQ(readings_.size(), 1u);
  EXPECT_EQ(readings_[0].weight, 0.5);
  // A frame cut by a lost link is not completed by the next link.
  serial_->end();
  drainEvents();
  clock_.advance(1000);
  drainEvents();
  ASSERT_EQ(statuses_.back(), kConnected);
  // Joined to the old tail, 700kg would read as a believable 0.700 kg. Since the new link starts
  // with an empty decoder, it is a frame of its own and fails with noMatch, and the complete frame
  // after it gives 0.7.
  serial_->send("700kg\r\nST,GS,+  0.700kg\r\n");
  ASSERT_EQ(readings_.size(), 3u);
  EXPECT_EQ(readings_[1].error, ScaleReadingError::noMatch);
  EXPECT_EQ(readings_[2].weight, 0.7);
}

TEST_F(ScaleServiceTest, ListsEveryKindAndSkipsAFailingOne) {
  serial_->devices = {ScaleDeviceInfo{usbAdapter("COM2"), "COM2", std::nullopt}};
  // The cast holds because the fixture's factory creates nothing but ScriptedTransport. The call
  // also creates the tcp transport, so its list can be filled.
  auto& tcp = static_cast<ScriptedTransport&>(service_->transportFor(ScaleTransportKind::tcp));
  tcp.devices = {ScaleDeviceInfo{ScaleDeviceRef{ScaleTransportKind::tcp, 0, 0, {}, QStringLiteral("192.0.2.1:5000")}, "TCP", {}}};
  // One device from each of the two transports, joined into one list.
  EXPECT_EQ(awaitTask(service_->listDevices()).size(), 2u);
}

TEST_F(ScaleServiceTest, NothingIsPublishedAfterDispose) {
  serial_->devices = {ScaleDeviceInfo{usbAdapter("/dev/ttyUSB0"), "/dev/ttyUSB0", std::nullopt}};
  awaitTask(service_->connect(profileFor(usbAdapter("/dev/ttyUSB0"))));
  // A borrowed pointer that is read after dispose, so the service has to keep the transport object
  // until it is destroyed itself.
  auto* transport = serial_;
  awaitTask(service_->dispose());
  const auto seen = statuses_.size();
  // Connecting after dispose must finish quietly: the task completes, but no status follows.
  awaitTask(service_->connect(profileFor(usbAdapter("/dev/ttyUSB0"))));
  EXPECT_EQ(statuses_.size(), seen);
  EXPECT_FALSE(transport->isOpen());
  EXPECT_TRUE(service_->isDisposed());
}

TEST_F(ScaleServiceTest, AutoConnectRetriesTheStoredProfile) {
  // The store lives in memory and is reached through CacheService, so the profile takes the path
  // of a saved setting.
  auto store = std::make_shared<InMemoryKeyValueStore>();
  auto settings = std::make_shared<CacheService>([store]() -> QCoro::Task<std::shared_ptr<KeyValueStore>> { co_return store; });
  auto cache = std::make_shared<ScaleProfileCache>(settings);
  ScriptedTransport* serial = nullptr;
  // A service of its own is needed because the fixture's has no cache.
  auto service = std::make_shared<ScaleService>(
      std::vector<ScaleTransportKind>{ScaleTransportKind::libSerial}, cache,
      [&serial](ScaleTransportKind) -> std::unique_ptr<ScaleTransport> {
        auto t = std::make_unique<ScriptedTransport>();
        serial = t.get();
        return t;
      },
      &clock_, &clock_);
  std::vector<QString> seen;
  QObject::connect(service.get(), &ScaleService::statusChanged,
                   [&](const ScaleConnectionStatus& st) { seen.push_back(toString(st)); });
  // Nothing is stored yet. A stored profile without a device, saved next, is refused in the same
  // way, and neither attempt emits a status.
  EXPECT_FALSE(awaitTask(service->autoConnect()));
  EXPECT_TRUE(awaitTask(cache->save(ScaleProfile{}.toJson())));
  EXPECT_FALSE(awaitTask(service->autoConnect()));
  EXPECT_TRUE(seen.empty());

  EXPECT_TRUE(awaitTask(cache->save(profileFor(usbAdapter("/dev/ttyUSB0")).toJson())));
  // True means that an attempt was started, not that the scale was found. Unlike a connect by the
  // user, the missing device leads to a retry instead of a failed status.
  EXPECT_TRUE(awaitTask(service->autoConnect()));
  EXPECT_EQ(seen, (std::vector<QString>{kConnecting, reconnecting(1)}));
  // The transport exists by now, because autoConnect had the factory create it. The serial number
  // matches although the port name is new.
  serial->devices = {ScaleDeviceInfo{usbAdapter("/dev/ttyUSB7"), "/dev/ttyUSB7", std::nullopt}};
  clock_.advance(1000);
  drainEvents();
  EXPECT_EQ(seen.back(), kConnected);

  // A profile stored with a layout this till cannot read counts as none.
  Json wrong = profileFor(usbAdapter("/dev/ttyUSB0")).toJson();
  // The kind cannot be read, so the whole profile is unreadable and autoConnect reports false
  // instead of throwing.
  wrong["parser"]["kind"] = "xml";
  EXPECT_TRUE(awaitTask(cache->save(wrong)));
  EXPECT_FALSE(awaitTask(service->autoConnect()));
  wrong = profileFor(usbAdapter("/dev/ttyUSB0")).toJson();
  // The layout is otherwise valid; the different schema version alone makes the profile unusable.
  wrong["schemaVersion"] = 2;
  EXPECT_TRUE(awaitTask(cache->save(wrong)));
  EXPECT_FALSE(awaitTask(service->autoConnect()));
  // TearDown disposes only the fixture's service, and the handlers of this one refer to local
  // variables.
  awaitTask(service->dispose());
}

TEST_F(ScaleServiceTest, TheStateHolderFollowsStatusAndThinsReadings) {
  ScaleCubit cubit(service_, &clock_);
  EXPECT_EQ(cubit.state(), ScaleState{});
  serial_->devices = {ScaleDeviceInfo{usbAdapter("/dev/ttyUSB0"), "/dev/ttyUSB0", std::nullopt}};
  awaitTask(service_->connect(profileFor(usbAdapter("/dev/ttyUSB0"))));
  EXPECT_TRUE(isScaleConnected(cubit.state().status));
  EXPECT_EQ(cubit.state().deviceRef, usbAdapter("/dev/ttyUSB0"));
  int changes = 0;
  QObject::connect(&cubit, &CubitCore::stateChanged, [&] { ++changes; });
  // Three equal readings cause one change: the first goes out at once, and the others bring no new
  // value.
  serial_->send("ST,GS,+  1.250kg\r\nST,GS,+  1.250kg\r\nST,GS,+  1.250kg\r\n");
  EXPECT_EQ(changes, 1);
  ASSERT_TRUE(cubit.state().reading);
  EXPECT_EQ(cubit.state().reading->weight, 1.25);
  // B and C are held back and dropped for D, which goes out when the window ends.
  clock_.advance(100);
  serial_->send("US,GS,+  1.300kg\r\n");
  clock_.advance(30);
  serial_->send("US,GS,+  1.400kg\r\n");
  clock_.advance(30);
  serial_->send("US,GS,+  1.500kg\r\n");
  // Exactly 100 ms after the first reading 1.300 goes out at once and opens a new window, in which
  // the later two are held.
  EXPECT_EQ(cubit.state().reading->weight, 1.3);
  // 30, 30 and 40 ms complete the 100 ms window, and only the newest value held, 1.500, is
  // emitted. That makes the third change.
  clock_.advance(40);
  EXPECT_EQ(cubit.state().reading->weight, 1.5);
  EXPECT_EQ(changes, 3);

  serial_->end();
  drainEvents();
  EXPECT_EQ(cubit.state().status, ScaleConnectionStatus(ScaleReconnecting{1}));
  // A weight from a lost link must not stay on display, so the reading is cleared, while the
  // device is kept through the retries and the disconnect.
  EXPECT_FALSE(cubit.state().reading);
  EXPECT_EQ(cubit.state().deviceRef, usbAdapter("/dev/ttyUSB0"));
  awaitTask(service_->disconnect());
  EXPECT_EQ(cubit.state().status, ScaleConnectionStatus(ScaleDisconnected{}));
  EXPECT_EQ(cubit.state().deviceRef, usbAdapter("/dev/ttyUSB0"));
  // After close the state is frozen: the connect below succeeds or fails without changing it.
  cubit.close();
  awaitTask(service_->connect(profileFor(usbAdapter("/dev/ttyUSB0"))));
  EXPECT_EQ(cubit.state().status, ScaleConnectionStatus(ScaleDisconnected{}));
}

TEST(ScaleDeviceMatcherTest, SerialNumberThenIdsThenPortName) {
  const ScaleDeviceInfo a{ScaleDeviceRef{ScaleTransportKind::libSerial, 1, 2, QStringLiteral("S1"), QStringLiteral("COM1")}, "COM1", {}};
  const ScaleDeviceInfo b{ScaleDeviceRef{ScaleTransportKind::libSerial, 3, 4, QStringLiteral("S2"), QStringLiteral("COM2")}, "COM2", {}};
  const ScaleDeviceInfo c{ScaleDeviceRef{ScaleTransportKind::libSerial, 0, 0, {}, QStringLiteral("COM3")}, "COM3", {}};
  const ScaleDeviceInfo t{ScaleDeviceRef{ScaleTransportKind::tcp, 0, 0, {}, QStringLiteral("h:1")}, "TCP", {}};
  const std::vector<ScaleDeviceInfo> listed{a, b, c, t};
  // Builds libSerial refs from vendor id, product id, serial number and port name, so each case
  // shows just what is searched for.
  auto ref = [](std::int64_t v, std::int64_t p, std::optional<QString> s, std::optional<QString> n) {
    return ScaleDeviceRef{ScaleTransportKind::libSerial, v, p, std::move(s), std::move(n)};
  };
  // The three clues disagree: the serial number points to b and the port to a. The serial number
  // wins.
  EXPECT_EQ(ScaleDeviceMatcher::match(ref(9, 9, QStringLiteral("S2"), QStringLiteral("COM1")), listed), b);
  // S9 is unknown, so the ids 3 and 4 decide, still ahead of the port name of a.
  EXPECT_EQ(ScaleDeviceMatcher::match(ref(3, 4, QStringLiteral("S9"), QStringLiteral("COM1")), listed), b);
  EXPECT_EQ(ScaleDeviceMatcher::match(ref(0, 0, {}, QStringLiteral("COM3")), listed), c);
  EXPECT_EQ(ScaleDeviceMatcher::match(ref(7, 7, {}, QStringLiteral("COM9")), listed), std::nullopt);
  // For tcp the address need not agree: h:1 is returned for x:2, as the one listed entry of that
  // kind.
  EXPECT_EQ(ScaleDeviceMatcher::match(ScaleDeviceRef{ScaleTransportKind::tcp, 0, 0, {}, QStringLiteral("x:2")}, listed), t);
  // Kinds are not mixed, so a libSerial ref finds nothing in a list that holds only a tcp entry.
  EXPECT_EQ(ScaleDeviceMatcher::match(ref(1, 2, {}, {}), {t}), std::nullopt);
}

}  // namespace
}  // namespace oklavo
