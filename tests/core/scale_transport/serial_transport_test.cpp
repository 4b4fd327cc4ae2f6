/*
 * Exercises LibSerialTransport against two kinds of port backend: a pseudo-terminal wired to a
 * simulated scale, for real bytes and unplugging, and a scripted backend whose port names and
 * write results the test sets. Where a link is needed, a test opens it through a ScaleDeviceRef,
 * takes the byte channel with bytes() once open has finished, and connects its signals before
 * provoking traffic. Tests of polling hand a ManualClock to the transport, so the list of ports is
 * looked at again only as the test advances time.
 */
#include <gtest/gtest.h>

#include "tests/support/qt_print.h"

#include "core/scale/lib_serial_transport.h"
#include "testing/scale_sim/simulated_scale.h"
#include "tests/support/async.h"
#include "tests/support/manual_clock.h"

namespace oklavo {
namespace {

using testing::awaitTask;
using testing::waitUntil;

const SerialPortDescriptor kFtdi{0x0403, 0x6001, QStringLiteral("A9X1"), QStringLiteral("USB Serial"), QStringLiteral("FTDI")};

// The ids are 0 and the serial number is absent, so the port name is all the transport has to go
// by.
ScaleDeviceRef portRef(const QString& name) {
  return ScaleDeviceRef{ScaleTransportKind::libSerial, 0, 0, std::nullopt, name};
}

TEST(LibSerialTransportTest, ReadsAScaleOnAPseudoTerminalAndEndsWhenItIsUnplugged) {
  scale_sim::SimulatedScale scale;
  // The comparison with a single frame below holds only if the scale answers the poll byte and
  // sends nothing on its own.
  scale.setInterval(0);
  scale.setWeight(0.75);
  auto ports = std::make_shared<scale_sim::PtySerialBackend>(scale);
  const QString name = ports->plug(kFtdi);
  ASSERT_FALSE(name.isEmpty());
  LibSerialTransport transport(ports);

  const auto listed = awaitTask(transport.listDevices());
  ASSERT_EQ(listed.size(), 1u);
  EXPECT_EQ(listed[0].ref, (ScaleDeviceRef{ScaleTransportKind::libSerial, 0x0403, 0x6001, QStringLiteral("A9X1"), name}));
  EXPECT_EQ(listed[0].description, "USB Serial - FTDI");

  awaitTask(transport.open(listed[0].ref, SerialPortSettings{}));
  QByteArray received;
  auto channel = transport.bytes();
  bool done = false;
  // Chunks are joined because a frame may arrive in pieces; the wait below therefore looks for the
  // closing CR LF and not for a number of chunks.
  QObject::connect(channel.get(), &ScaleByteChannel::chunkReceived, [&](const QByteArray& c) { received += c; });
  QObject::connect(channel.get(), &ScaleByteChannel::done, [&] { done = true; });
  awaitTask(transport.write("\x05"));
  ASSERT_TRUE(waitUntil([&] { return received.endsWith("\r\n"); }));
  EXPECT_EQ(received, "ST,GS,+  0.750kg\r\n");
  EXPECT_EQ(scale.receivedBytes(), "\x05");

  ports->unplug(name);
  // The loss of the port is noticed through the event loop, hence the wait of up to five seconds.
  // Once done has fired, bytes() throws instead of handing out the ended channel.
  ASSERT_TRUE(waitUntil([&] { return done; }, std::chrono::seconds(5)));
  EXPECT_THROW(transport.bytes(), ScaleTransportException);
}

TEST(LibSerialTransportTest, OpeningAgainClosesTheFirstLinkOnly) {
  scale_sim::SimulatedScale scale;
  scale.setInterval(0);
  auto ports = std::make_shared<scale_sim::PtySerialBackend>(scale);
  const QString a = ports->plug(kFtdi);
  const QString b = ports->plug(SerialPortDescriptor{});
  LibSerialTransport transport(ports);
  awaitTask(transport.open(portRef(a), {}));
  auto first = transport.bytes();
  bool firstDone = false;
  QObject::connect(first.get(), &ScaleByteChannel::done, [&] { firstDone = true; });
  awaitTask(transport.open(portRef(b), {}));
  // The first channel must already be done when the second open returns; no events are processed
  // in between to help it along.
  EXPECT_TRUE(firstDone);
  auto second = transport.bytes();
  EXPECT_NE(first, second);
  ports->unplug(a);
  // Pulling the first port now must not reach the second link. Draining the event loop gives a
  // late notice from the old port its chance to arrive before the check.
  testing::drainEvents();
  EXPECT_FALSE(second->isClosed());
  QByteArray received;
  QObject::connect(second.get(), &ScaleByteChannel::chunkReceived, [&](const QByteArray& c) { received += c; });
  awaitTask(transport.write("\x05"));
  EXPECT_TRUE(waitUntil([&] { return received.endsWith("\r\n"); }));
  awaitTask(transport.close());
  // Closing a transport that is already closed is allowed and must not throw.
  awaitTask(transport.close());
  EXPECT_TRUE(second->isClosed());
}

TEST(LibSerialTransportTest, OpenFailures) {
  scale_sim::SimulatedScale scale;
  LibSerialTransport transport(std::make_shared<scale_sim::PtySerialBackend>(scale));
  // Returns message and code of the exception as a pair, so that one expectation can compare both.
  auto failure = [&](const ScaleDeviceRef& ref) {
    try {
      awaitTask(transport.open(ref, {}));
    } catch (const ScaleTransportException& e) {
      return std::make_pair(e.message(), e.code());
    }
    return std::make_pair(QString(), ScaleTransportErrorCode::generic);
  };
  EXPECT_EQ(failure(portRef(QString())), std::make_pair(QStringLiteral("port name missing"), ScaleTransportErrorCode::deviceNotFound));
  EXPECT_EQ(failure(ScaleDeviceRef{ScaleTransportKind::libSerial, 0, 0, {}, {}}).second, ScaleTransportErrorCode::deviceNotFound);
  EXPECT_EQ(failure(portRef(QStringLiteral("/dev/pts/none"))).second, ScaleTransportErrorCode::generic);
  try {
    awaitTask(transport.write("x"));
    ADD_FAILURE();
  } catch (const ScaleTransportException& e) {
    EXPECT_EQ(e.message(), "port not open");
    EXPECT_EQ(e.code(), ScaleTransportErrorCode::notOpen);
  }
}

// A port whose writes the test scripts.
class ScriptedPort final : public SerialPortHandle {
 public:
  explicit ScriptedPort(std::vector<qint64> results) : results_(std::move(results)) {}
  // Gives out the scripted results one per call, then 0 once they are used up. Only the accepted
  // part of the bytes is recorded: with results 4 and 6, the first call keeps 0123, and the second
  // must be handed the remaining six digits for the text to come out whole.
  qint64 write(const QByteArray& bytes, int) override {
    const qint64 n = next_ < results_.size() ? results_[next_++] : 0;
    written.append(bytes.left(qsizetype(n)));
    return n;
  }
  bool isOpen() const override { return true; }
  void close() override {}
  QByteArray written;

 private:
  std::vector<qint64> results_;
  std::size_t next_ = 0;
};

class ScriptedPorts final : public SerialPortBackend {
 public:
  QStringList names{QStringLiteral("COM10"), QStringLiteral("COM2"), QStringLiteral("COM1"), QStringLiteral("ttyS"),
                    QStringLiteral("COMA")};
  std::vector<qint64> writes;
  // Not owned: open() passes the port to its caller, so this pointer is good only while the
  // transport keeps that port.
  ScriptedPort* last = nullptr;
  QStringList portNames() override { return names; }
  SerialPortDescriptor describe(const QString& name) override {
    // COM2 fails to describe itself, yet the listing test still expects it by name, so one port's
    // failure must not spoil the list.
    if (name == QLatin1String("COM2")) throw std::runtime_error("busy");
    return {};
  }
  std::unique_ptr<SerialPortHandle> open(const QString&, const SerialPortSettings&) override {
    auto port = std::make_unique<ScriptedPort>(writes);
    last = port.get();
    return port;
  }
};

TEST(LibSerialTransportTest, WritesRetryUntilThreeEmptyCallsInARow) {
  struct Case {
    std::vector<qint64> results;
    bool ok;
  };
  // The third script has four empty calls but never more than two in a row: 0, 0, 3 bytes, 0, 0, 7
  // bytes. It succeeds only if progress resets the count of empty calls.
  for (const Case& c : {Case{{4, 6}, true}, Case{{0, 0, 0}, false}, Case{{0, 0, 3, 0, 0, 7}, true}}) {
    auto backend = std::make_shared<ScriptedPorts>();
    backend->writes = c.results;
    LibSerialTransport transport(backend);
    awaitTask(transport.open(portRef(QStringLiteral("COM1")), {}));
    bool ok = true;
    try {
      awaitTask(transport.write("0123456789"));
    } catch (const ScaleTransportException& e) {
      ok = false;
      EXPECT_EQ(e.message(), "write failed");
    }
    EXPECT_EQ(ok, c.ok);
    if (c.ok) {
      EXPECT_EQ(backend->last->written, "0123456789");
    }
  }
}

TEST(LibSerialTransportTest, ListsInNaturalOrderAndReportsChangesWhileWatched) {
  testing::ManualClock clock;
  auto backend = std::make_shared<ScriptedPorts>();
  LibSerialTransport transport(backend, &clock);
  QStringList names;
  for (const auto& d : awaitTask(transport.listDevices())) {
    names << d.name;
    EXPECT_EQ(d.ref.vendorId, 0);
    EXPECT_FALSE(d.ref.serialNumber);
    EXPECT_FALSE(d.description);
  }
  // Digits compare as numbers, so COM2 comes before COM10, which a plain text comparison would
  // reverse.
  EXPECT_EQ(names, (QStringList{"COM1", "COM2", "COM10", "COMA", "ttyS"}));

  int events = 0;
  QObject::connect(&transport, &ScaleTransport::deviceListMayHaveChanged, [&] { ++events; });
  backend->names << QStringLiteral("COM3");
  clock.advance(4000);
  EXPECT_EQ(events, 0);  // nobody watches
  transport.watchDevices();
  clock.advance(4000);
  // COM3 was added before watching began, so it belongs to the starting list and is no change.
  EXPECT_EQ(events, 0);
  backend->names << QStringLiteral("COM4");
  clock.advance(2000);
  EXPECT_EQ(events, 1);
  clock.advance(6000);
  // One changed list gives one event; later polls that find the same names stay quiet.
  EXPECT_EQ(events, 1);
  transport.unwatchDevices();
  backend->names.removeLast();
  clock.advance(6000);
  EXPECT_EQ(events, 1);
}

TEST(LibSerialTransportTest, TheWatchdogEndsALinkWhosePortLeftTheList) {
  testing::ManualClock clock;
  auto backend = std::make_shared<ScriptedPorts>();
  LibSerialTransport transport(backend, &clock);
  awaitTask(transport.open(portRef(QStringLiteral("COM2")), {}));
  auto channel = transport.bytes();
  backend->names.removeAll(QStringLiteral("COM2"));
  // The scripted port keeps saying it is open, so only its absence from the list can end the link.
  // The check falls 2000 ms after opening and runs although watchDevices() was not called.
  clock.advance(1999);
  EXPECT_FALSE(channel->isClosed());
  clock.advance(1);
  EXPECT_TRUE(channel->isClosed());
}

}  // namespace
}  // namespace oklavo
