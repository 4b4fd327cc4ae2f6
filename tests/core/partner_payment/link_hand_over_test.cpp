// The hand-over socket of a running till: the arguments of a later start
// arrive whole and answered; anything else is refused without delivering.

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSysInfo>
#include <QLocalSocket>
#include <QProcess>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QUuid>
#include <memory>
#include <vector>

#include "core/utils/deep_link_source.h"
#include "core/utils/link_hand_over.h"
#include "core/utils/till_instance_lock.h"
#include "tests/support/async.h"
#include "tests/support/manual_clock.h"

#ifdef Q_OS_UNIX
#include <grp.h>
#include <unistd.h>
#endif

namespace oklavo {
namespace {

using namespace std::chrono_literals;
using testing::waitUntil;

QString uniqueName() { return QStringLiteral("oklavo-test-") + QUuid::createUuid().toString(QUuid::Id128).left(12); }

// Writes `message` the way a second start does, without blocking the loop
// the server runs on; answers what the server wrote back.
QByteArray exchange(const QString& name, const QByteArray& message) {
  QLocalSocket socket;
  socket.connectToServer(name);
  if (!waitUntil([&] { return socket.state() == QLocalSocket::ConnectedState; }, 5s)) return "not connected";
  socket.write(message);
  QByteArray answer;
  waitUntil(
      [&] {
        answer += socket.readAll();
        return answer.endsWith('\n') || socket.state() == QLocalSocket::UnconnectedState;
      },
      5s);
  return answer;
}

TEST(LinkHandOver, TheArgumentsOfASecondStartArriveAndAreAnswered) {
  LinkHandOverServer server;
  const QString name = uniqueName();
  ASSERT_TRUE(server.start(name));
  QSignalSpy received(&server, &LinkHandOverServer::argumentsReceived);
  const QByteArray answer =
      exchange(name, R"(["--flag","https://oklavo.app/tesvo_gateway?result=true&basketReferenceCode=Ş-1"])" "\n");
  EXPECT_EQ(answer, "ok\n");
  ASSERT_EQ(received.count(), 1);
  EXPECT_EQ(received.at(0).at(0).toStringList(),
            (QStringList{QStringLiteral("--flag"),
                         QStringLiteral("https://oklavo.app/tesvo_gateway?result=true&basketReferenceCode=Ş-1")}));
}

TEST(LinkHandOver, AnythingButAListOfTextsIsRefused) {
  LinkHandOverServer server;
  const QString name = uniqueName();
  ASSERT_TRUE(server.start(name));
  QSignalSpy received(&server, &LinkHandOverServer::argumentsReceived);
  for (const QByteArray& message : {QByteArray("not json\n"), QByteArray("{\"a\":1}\n"), QByteArray("[1,2]\n")}) {
    SCOPED_TRACE(message.toStdString());
    EXPECT_NE(exchange(name, message), "ok\n");
  }
  EXPECT_EQ(exchange(name, QByteArray(LinkHandOverServer::kMaxMessageBytes + 10, 'x')), "");
  EXPECT_EQ(received.count(), 0);
}

// A till that does not run while a second start hands over (stopped, or
// busy): the hand-over says it went unanswered, not that it failed, and the
// till takes the link once it runs again.
TEST(LinkHandOver, ATillThatDoesNotAnswerInTimeStillGetsTheLinkLater) {
  LinkHandOverServer server;
  const QString name = uniqueName();
  ASSERT_TRUE(server.start(name));
  QSignalSpy received(&server, &LinkHandOverServer::argumentsReceived);
  // The call blocks this thread, so the till's side does not run meanwhile.
  const QString link = QStringLiteral("https://oklavo.app/tesvo_gateway?result=true&basketReferenceCode=s-9");
  EXPECT_EQ(LinkHandOverServer::handOver({link}, 300, name), LinkHandOverServer::HandOver::Unanswered);
  EXPECT_EQ(received.count(), 0);
  ASSERT_TRUE(waitUntil([&] { return received.count() == 1; }, 5s));
  EXPECT_EQ(received.at(0).at(0).toStringList(), QStringList{link});
}

TEST(LinkHandOver, AStaleSocketOfAnEndedTillIsTakenOverAndNoTillMeansNoHandOver) {
  const QString name = uniqueName();
  EXPECT_FALSE(LinkHandOverServer::sendToRunningInstance({QStringLiteral("x")}, 200, name));
  {
    LinkHandOverServer first;
    ASSERT_TRUE(first.start(name));
  }
  LinkHandOverServer second;
  EXPECT_TRUE(second.start(name));
}

TEST(LinkHandOver, IdleConnectionsTimeOutAndTheNewestAlwaysGetsIn) {
  testing::ManualClock clock;
  LinkHandOverServer server(nullptr, &clock);
  const QString name = uniqueName();
  ASSERT_TRUE(server.start(name));
  QSignalSpy received(&server, &LinkHandOverServer::argumentsReceived);
  std::vector<std::unique_ptr<QLocalSocket>> idle;
  for (int i = 0; i < LinkHandOverServer::kMaxConnections + 20; ++i) {
    idle.push_back(std::make_unique<QLocalSocket>());
    idle.back()->connectToServer(name);
  }
  ASSERT_TRUE(waitUntil([&] { return server.openConnections() == LinkHandOverServer::kMaxConnections; }, 10s))
      << server.openConnections();
  // The oldest were closed to make room; a real hand-over still gets in.
  EXPECT_TRUE(waitUntil([&] { return idle.front()->state() == QLocalSocket::UnconnectedState; }, 5s));
  EXPECT_EQ(exchange(name, R"(["https://oklavo.app/a"])" "\n"), "ok\n");
  EXPECT_EQ(received.count(), 1);
  // Those left idle are closed once their time is up, not before.
  // (The hand-over took the place of the oldest, and is done.)
  clock.advance(LinkHandOverServer::kIdleTimeout - 1ms);
  EXPECT_EQ(server.openConnections(), LinkHandOverServer::kMaxConnections - 1);
  clock.advance(1ms);
  EXPECT_EQ(server.openConnections(), 0);
  EXPECT_TRUE(waitUntil([&] { return idle.back()->state() == QLocalSocket::UnconnectedState; }, 5s));
}

TEST(LinkHandOver, TheSocketFolderIsTheUsersOwnAndClosedToOthers) {
  QTemporaryDir root;
  ASSERT_TRUE(root.isValid());
  const QByteArray saved = qgetenv("XDG_RUNTIME_DIR");
  const QString open = root.path() + QStringLiteral("/open");
  const QString closed = root.path() + QStringLiteral("/closed");
  ASSERT_TRUE(QDir().mkpath(open) && QDir().mkpath(closed));
  QFile::setPermissions(open, QFile::Permissions::fromInt(0x7777));
  QFile::setPermissions(closed, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
  qputenv("XDG_RUNTIME_DIR", closed.toUtf8());
  EXPECT_EQ(LinkHandOverServer::socketFolder(), closed);
  EXPECT_TRUE(LinkHandOverServer::serverName().startsWith(closed + QStringLiteral("/oklavo-")));
  // A runtime folder others may enter is not used: the profile's own is.
  qputenv("XDG_RUNTIME_DIR", open.toUtf8());
  const QString own = LinkHandOverServer::socketFolder();
  EXPECT_NE(own, open);
  EXPECT_TRUE(own.endsWith(QStringLiteral("/run")));
  EXPECT_EQ(QFileInfo(own).permissions() & (QFileDevice::ReadGroup | QFileDevice::WriteGroup | QFileDevice::ExeGroup |
                                             QFileDevice::ReadOther | QFileDevice::WriteOther | QFileDevice::ExeOther),
            QFileDevice::Permissions());
  qputenv("XDG_RUNTIME_DIR", saved);
}

#ifdef Q_OS_UNIX
// A listener of another user at the place a second start talks to gets
// nothing: the sender checks who listens before it writes.
TEST(LinkHandOver, AListenerOfAnotherUserIsRefused) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs to start a listener as another user";
  const QString python = QStringLiteral("/usr/bin/python3");
  if (!QFileInfo(python).isExecutable()) GTEST_SKIP() << "needs /usr/bin/python3";
  // In the system's shared temporary folder: the other user must reach it
  // (the test's own temporary folder is closed to others).
  QTemporaryDir root(QStringLiteral("/tmp/oklavo-squat-XXXXXX"));
  ASSERT_TRUE(root.isValid());
  QFile::setPermissions(root.path(), QFile::Permissions::fromInt(0x7777));
  const QString path = root.path() + QStringLiteral("/squat");
  const QString got = root.path() + QStringLiteral("/got");
  QProcess squatter;
  // The listener runs as "nobody" (a program another user can run: not a
  // shim in root's home).
  squatter.setChildProcessModifier([] {
    if (::setgroups(0, nullptr) != 0 || ::setgid(65534) != 0 || ::setuid(65534) != 0) ::_exit(3);
  });
  squatter.start(python,
                 {QStringLiteral("-c"),
                  QStringLiteral("import socket,sys\n"
                                 "s=socket.socket(socket.AF_UNIX);s.bind(sys.argv[1]);s.listen(8)\n"
                                 "while True:\n"
                                 "  c,_=s.accept();d=c.recv(65536)\n"
                                 "  if d: open(sys.argv[2],'ab').write(d)\n"
                                 "  c.close()\n"),
                  path, got});
  ASSERT_TRUE(squatter.waitForStarted(10000));
  ASSERT_TRUE(waitUntil([&] { return QFileInfo::exists(path) || squatter.state() == QProcess::NotRunning; }, 10s));
  ASSERT_TRUE(QFileInfo::exists(path)) << squatter.readAllStandardError().toStdString();
  EXPECT_EQ(LinkHandOverServer::handOver({QStringLiteral("https://oklavo.app/secret")}, 2000, path),
            LinkHandOverServer::HandOver::Refused);
  squatter.kill();
  squatter.waitForFinished(5000);
  EXPECT_FALSE(QFileInfo::exists(got)) << "nothing was written to the other user's listener";
}
#endif

TEST(TillInstanceLock, OneHolderPerProfileAndAGoneHoldersLockIsTakenOver) {
  QTemporaryDir root;
  ASSERT_TRUE(root.isValid());
  const QString path = root.path() + QStringLiteral("/profile/oklavo.lock");
  {
    TillInstanceLock first(path);
    ASSERT_TRUE(first.tryLock());
    TillInstanceLock second(path);
    EXPECT_FALSE(second.tryLock());
    EXPECT_TRUE(second.heldByAnother());
  }
  // A lock file left by a process that is gone does not hold the profile.
  QProcess gone;
  gone.start(QStringLiteral("sleep"), {QStringLiteral("0.2")});
  ASSERT_TRUE(gone.waitForStarted(10000));
  const qint64 pid = gone.processId();
  ASSERT_TRUE(gone.waitForFinished(10000));
  QFile stale(path);
  ASSERT_TRUE(stale.open(QIODevice::WriteOnly));
  stale.write(QByteArray::number(pid) + "\nOklavo\n" + QSysInfo::machineHostName().toUtf8() + "\n");
  stale.close();
  TillInstanceLock next(path);
  EXPECT_TRUE(next.tryLock());
}

TEST(DeepLinks, TheFirstAddressArgumentIsTheInitialLinkAndOverlongOnesAreDropped) {
  DeepLinkSource& source = DeepLinkSource::instance();
  source.setInitialArguments({QStringLiteral("--platform"), QStringLiteral("https://oklavo.app/a"), QStringLiteral("b://c")});
  EXPECT_EQ(source.initialLink(), QStringLiteral("https://oklavo.app/a"));
  // Before anyone listens the links wait.
  source.deliver(QStringLiteral("https://oklavo.app/early"));
  EXPECT_EQ(source.takeWaiting(), QStringList{QStringLiteral("https://oklavo.app/early")});
  QSignalSpy links(&source, &DeepLinkSource::linkReceived);
  source.deliverArguments({QStringLiteral("plain"), QStringLiteral("https://oklavo.app/b"),
                           QStringLiteral("https://oklavo.app/") + QString(DeepLinkSource::kMaxLinkLength, QLatin1Char('x'))});
  ASSERT_EQ(links.count(), 1);
  EXPECT_EQ(links.at(0).at(0).toString(), QStringLiteral("https://oklavo.app/b"));
  source.resetForTesting();
  EXPECT_FALSE(source.initialLink());
}

}  // namespace
}  // namespace oklavo
