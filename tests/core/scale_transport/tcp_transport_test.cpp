/*
 * Drives TcpTransport through the connect function it is given. Some tests pass the real socket
 * connection and talk over loopback, while others pass a coroutine that counts calls or returns a
 * HeldConnection, so the test decides when an attempt finishes and which signals the connection
 * emits. The path under test runs from checking the endpoint text, through a connection attempt
 * with a time limit, to a byte channel that ends when the peer closes or the socket fails. A
 * connection that arrives too late has to be closed and never adopted.
 */
#include <gtest/gtest.h>

#include "tests/support/qt_print.h"

#include <QTcpServer>

#include "core/scale/tcp_transport.h"
#include "core/utils/completer.h"
#include "testing/scale_sim/simulated_scale.h"
#include "tests/support/async.h"
#include "tests/support/manual_clock.h"

namespace oklavo {
namespace {

using testing::awaitTask;
using testing::waitUntil;

// For this kind of transport the port name field carries the host and port as one text.
ScaleDeviceRef endpoint(const QString& text) {
  return ScaleDeviceRef{ScaleTransportKind::tcp, 0, 0, std::nullopt, text};
}

ScaleTransportException openFailure(ScaleTransport& transport, const QString& text) {
  try {
    awaitTask(transport.open(endpoint(text), {}));
  } catch (const ScaleTransportException& e) {
    return e;
  }
  // A fatal assertion cannot be used in a function that returns a value, so an unexpected success
  // is recorded here and an empty exception goes back to the caller.
  ADD_FAILURE() << "open of " << text.toStdString() << " did not fail";
  return ScaleTransportException({}, ScaleTransportErrorCode::generic);
}

TcpTransport socketTransport() {
  // Returned directly, the transport is built in the caller's variable. It is a QObject, which can
  // be neither copied nor moved, so returning a named local would not compile.
  return TcpTransport(&SocketTcpConnection::connect, ScaleTcpEndpoint{QStringLiteral("192.0.2.50"), 5000});
}

TEST(TcpTransportTest, StreamsFramesAndWritesPollsToALoopbackScale) {
  scale_sim::SimulatedScale scale;
  scale.setInterval(0);
  scale.setWeight(2.5);
  scale_sim::TcpScaleServer server(scale);
  ASSERT_TRUE(server.listen());
  TcpTransport transport = socketTransport();
  // The endpoint is built from the port the server reports, so listen() has to come first.
  awaitTask(transport.open(endpoint(QStringLiteral("127.0.0.1:%1").arg(server.port())), {}));
  QByteArray received;
  auto channel = transport.bytes();
  QObject::connect(channel.get(), &ScaleByteChannel::chunkReceived, [&](const QByteArray& c) { received += c; });
  awaitTask(transport.write("\x05"));
  // Receiving is asynchronous: write() finishing says nothing yet about the answer, so the test
  // waits for a line end before comparing.
  ASSERT_TRUE(waitUntil([&] { return received.contains("\r\n"); }));
  EXPECT_EQ(received, "ST,GS,+  2.500kg\r\n");
  EXPECT_EQ(scale.receivedBytes(), "\x05");

  // The peer closing ends the stream without an error.
  bool failed = false;
  bool done = false;
  QObject::connect(channel.get(), &ScaleByteChannel::failed, [&] { failed = true; });
  QObject::connect(channel.get(), &ScaleByteChannel::done, [&] { done = true; });
  server.dropClients();
  ASSERT_TRUE(waitUntil([&] { return done; }));
  EXPECT_FALSE(failed);
  EXPECT_FALSE(transport.isOpen());
  EXPECT_THROW(transport.bytes(), ScaleTransportException);
  // The transport lets go of the link by itself when the peer closes. Until a new open, both
  // bytes() and write() refuse with an exception.
  try {
    awaitTask(transport.write("\x05"));
    ADD_FAILURE();
  } catch (const ScaleTransportException& e) {
    EXPECT_EQ(e.message(), "connection not open");
    EXPECT_EQ(e.code(), ScaleTransportErrorCode::notOpen);
  }
}

TEST(TcpTransportTest, APeerThatAcceptsAndNeverSendsKeepsALinkWithoutData) {
  scale_sim::SimulatedScale scale;
  scale_sim::TcpScaleServer server(scale);
  server.setSilent(true);
  ASSERT_TRUE(server.listen());
  TcpTransport transport = socketTransport();
  awaitTask(transport.open(endpoint(QStringLiteral("127.0.0.1:%1").arg(server.port())), {}));
  int chunks = 0;
  QObject::connect(transport.bytes().get(), &ScaleByteChannel::chunkReceived, [&] { ++chunks; });
  awaitTask(transport.write("\x05"));
  // This wait is meant to run out: 300 ms without a chunk is the passing result, so the test takes
  // at least that long.
  EXPECT_FALSE(waitUntil([&] { return chunks > 0; }, std::chrono::milliseconds(300)));
  awaitTask(transport.close());
  EXPECT_FALSE(transport.isOpen());
}

TEST(TcpTransportTest, RejectsBadEndpointsBeforeConnecting) {
  int calls = 0;
  TcpTransport transport(
      [&calls](QString, int) -> QCoro::Task<std::shared_ptr<TcpConnection>> {
        // Counting here shows whether an endpoint got past the check; the null connection is never
        // used, as the count must stay 0.
        ++calls;
        co_return std::shared_ptr<TcpConnection>();
      },
      ScaleTcpEndpoint{QStringLiteral("192.0.2.50"), 5000});
  // In turn: no port, port 0, one above the highest port 65535, a space in the host, and nothing
  // at all.
  for (const char* text : {"127.0.0.1", "127.0.0.1:0", "127.0.0.1:65536", "my host:4001", ""}) {
    const auto e = openFailure(transport, QString::fromLatin1(text));
    EXPECT_EQ(e.message(), "invalid tcp endpoint") << text;
    EXPECT_EQ(e.code(), ScaleTransportErrorCode::deviceNotFound);
  }
  EXPECT_EQ(calls, 0);
  // Listing yields a single entry made from the endpoint given to the constructor, not from the
  // ones tried above.
  const auto listed = awaitTask(transport.listDevices());
  ASSERT_EQ(listed.size(), 1u);
  EXPECT_EQ(listed[0].name, "TCP");
  EXPECT_EQ(listed[0].ref.portName, "192.0.2.50:5000");
}

TEST(TcpTransportTest, ARefusedConnectionNamesTheEndpoint) {
  // Listening briefly and closing again yields a port number on which nothing listens, so the
  // connection is refused at once and no time limit has to pass.
  QTcpServer probe;
  ASSERT_TRUE(probe.listen(QHostAddress::LocalHost));
  const quint16 port = probe.serverPort();
  probe.close();
  TcpTransport transport = socketTransport();
  const QString text = QStringLiteral("127.0.0.1:%1").arg(port);
  const auto e = openFailure(transport, text);
  // Only the start is compared, up to the opening bracket; the reason inside the brackets is left
  // open.
  EXPECT_TRUE(e.message().startsWith(QStringLiteral("connection failed: ") + text + " (")) << e.message().toStdString();
  EXPECT_EQ(e.code(), ScaleTransportErrorCode::connectionFailed);
}

// A connection the test hands out when it likes.
class HeldConnection final : public TcpConnection {
 public:
  // Lets a test see that the transport let go of the connection.
  bool closed = false;
  QCoro::Task<void> send(QByteArray) override { co_return; }
  void close() override { closed = true; }
};

// A transport whose connection attempt waits for `arrive`, then hands out
// `connection`.
TcpTransport heldTransport(Completer<bool>& arrive, std::shared_ptr<HeldConnection> connection,
                           testing::ManualClock& clock) {
  // The completer is captured by reference and must outlive the attempt. Captures live in the
  // lambda object and not in the coroutine frame, so that object too has to stay alive while an
  // attempt is suspended.
  return TcpTransport(
      [&arrive, connection](QString, int) -> QCoro::Task<std::shared_ptr<TcpConnection>> {
        co_await arrive.task();
        co_return std::shared_ptr<TcpConnection>(connection);
      },
      ScaleTcpEndpoint{QStringLiteral("192.0.2.50"), 5000}, &clock);
}

TEST(TcpTransportTest, TimeOutAndSupersededAttempts) {
  testing::ManualClock clock;
  Completer<bool> arrive;
  auto late = std::make_shared<HeldConnection>();
  TcpTransport transport = heldTransport(arrive, late, clock);
  std::optional<ScaleTransportException> error;
  // Stores the exception instead of letting it escape, so an attempt can be left hanging while the
  // test moves the clock. Waiting on the task directly would block before the clock could be
  // advanced.
  auto run = [&](QCoro::Task<void> t) -> QCoro::Task<void> {
    try {
      co_await std::move(t);
    } catch (const ScaleTransportException& e) {
      error = e;
    }
  };
  auto opening = run(transport.open(endpoint(QStringLiteral("192.0.2.9:4001")), {}));
  testing::drainEvents();
  // The limit is 5000 ms: nothing may happen at 4999, and one more millisecond ends the attempt.
  clock.advance(4999);
  testing::drainEvents();
  EXPECT_FALSE(error);
  clock.advance(1);
  ASSERT_TRUE(waitUntil([&] { return error.has_value(); }));
  EXPECT_EQ(error->message(), "connection timed out: 192.0.2.9:4001");
  EXPECT_EQ(error->code(), ScaleTransportErrorCode::timeout);
  // The connection turns up after the time limit. It must be closed, and the transport must not
  // become open through it.
  arrive.complete(true);
  ASSERT_TRUE(waitUntil([&] { return late->closed; }));
  EXPECT_FALSE(transport.isOpen());

  // close while connecting: the attempt is overtaken.
  Completer<bool> second;
  auto overtaken = std::make_shared<HeldConnection>();
  TcpTransport other = heldTransport(second, overtaken, clock);
  // Without the reset, the wait below would be satisfied at once by the timeout of the first
  // attempt.
  error.reset();
  auto pending = run(other.open(endpoint(QStringLiteral("192.0.2.9:4001")), {}));
  testing::drainEvents();
  // close() has to finish although the attempt is still waiting for its connection. When that
  // arrives afterwards, the pending open reports that it was superseded.
  awaitTask(other.close());
  second.complete(true);
  ASSERT_TRUE(waitUntil([&] { return error.has_value(); }));
  EXPECT_EQ(error->message(), "connection superseded");
  EXPECT_EQ(error->code(), ScaleTransportErrorCode::notOpen);
  EXPECT_TRUE(overtaken->closed);
  EXPECT_FALSE(other.isOpen());
}

TEST(TcpTransportTest, ASocketErrorIsReportedOnceThenTheStreamEnds) {
  auto connection = std::make_shared<HeldConnection>();
  TcpTransport transport([&](QString, int) -> QCoro::Task<std::shared_ptr<TcpConnection>> {
    co_return std::shared_ptr<TcpConnection>(connection);
  },
                         ScaleTcpEndpoint{QStringLiteral("192.0.2.50"), 5000});
  awaitTask(transport.open(endpoint(QStringLiteral("192.0.2.9:4001")), {}));
  auto channel = transport.bytes();
  std::vector<QString> events;
  QObject::connect(channel.get(), &ScaleByteChannel::failed, [&](const QString& m, int) { events.push_back(m); });
  QObject::connect(channel.get(), &ScaleByteChannel::done, [&] { events.push_back(QStringLiteral("done")); });
  // Signals emitted on the same thread reach their slots directly, so the events can be compared
  // below without waiting.
  Q_EMIT connection->chunkReceived("x");
  Q_EMIT connection->failed(QStringLiteral("Connection reset by peer"));
  Q_EMIT connection->failed(QStringLiteral("again"));
  // The channel reports its own wording and not the socket's text. The second failure adds
  // nothing, because the first one already ended the stream.
  EXPECT_EQ(events, (std::vector<QString>{"connection lost", "done"}));
  EXPECT_TRUE(connection->closed);
}

}  // namespace
}  // namespace oklavo
