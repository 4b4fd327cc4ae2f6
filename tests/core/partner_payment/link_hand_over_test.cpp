// The hand-over socket of a running till: the arguments of a later start
// arrive whole and answered; anything else is refused without delivering.

#include <gtest/gtest.h>

#include <QLocalSocket>
#include <QSignalSpy>
#include <QUuid>

#include "core/utils/deep_link_source.h"
#include "core/utils/link_hand_over.h"
#include "tests/support/async.h"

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
  for (const QByteArray message : {QByteArray("not json\n"), QByteArray("{\"a\":1}\n"), QByteArray("[1,2]\n")}) {
    SCOPED_TRACE(message.toStdString());
    EXPECT_NE(exchange(name, message), "ok\n");
  }
  EXPECT_EQ(exchange(name, QByteArray(LinkHandOverServer::kMaxMessageBytes + 10, 'x')), "");
  EXPECT_EQ(received.count(), 0);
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
