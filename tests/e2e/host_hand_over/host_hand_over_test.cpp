// The host program on one profile: exactly one till runs on it. A second
// start hands its command line to the running till and ends at once; one
// whose hand-over cannot go through ends too, and a socket at the till's
// place that the till did not open is replaced, never trusted.

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocalServer>
#include <QLocalSocket>
#include <QProcess>
#include <QTemporaryDir>
#include <memory>
#include <vector>

#include "tests/support/async.h"

namespace oklavo {
namespace {

using namespace std::chrono_literals;
using testing::waitUntil;

// One profile (its data folder and a runtime folder of its own) and the till
// started on it.
class HostHandOver : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(QFileInfo(host()).isExecutable()) << host().toStdString();
    ASSERT_TRUE(profile_.isValid());
    runtime_ = profile_.path() + QStringLiteral("/runtime");
    ASSERT_TRUE(QDir().mkpath(runtime_));
    QFile::setPermissions(runtime_, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    env_ = QProcessEnvironment::systemEnvironment();
    env_.insert(QStringLiteral("XDG_DATA_HOME"), profile_.path());
    env_.insert(QStringLiteral("XDG_CONFIG_HOME"), profile_.path() + QStringLiteral("/config"));
    env_.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime_);
    env_.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    env_.insert(QStringLiteral("OKLAVO_LOG_CONSOLE"), QStringLiteral("1"));
  }

  void TearDown() override {
    if (till_.state() != QProcess::NotRunning) {
      till_.kill();
      till_.waitForFinished(10000);
    }
  }

  static QString host() {
    return QFileInfo(QCoreApplication::applicationDirPath() + QStringLiteral("/../Oklavo")).absoluteFilePath();
  }

  // Where the till of this profile listens.
  QString socketPath() const {
    const QByteArray digest =
        QCryptographicHash::hash((profile_.path() + QStringLiteral("/Oklavo")).toUtf8(), QCryptographicHash::Sha256)
            .toHex()
            .left(16);
    return runtime_ + QStringLiteral("/oklavo-") + QString::fromLatin1(digest);
  }

  void startTill() {
    till_.setProcessEnvironment(env_);
    till_.setProcessChannelMode(QProcess::MergedChannels);
    QObject::connect(&till_, &QProcess::readyRead, &till_, [this] { output_ += till_.readAll(); });
    till_.start(host(), {});
    ASSERT_TRUE(till_.waitForStarted(60000));
    // The hand-over socket opens before start-up runs.
    ASSERT_TRUE(waitUntil([&] { return output_.contains("Application initialization completed"); }, 180s))
        << output_.toStdString();
  }

  // A later start with `arguments`; its exit code, and its output in `said`.
  int secondStart(const QStringList& arguments, QByteArray* said = nullptr) {
    QProcess second;
    second.setProcessEnvironment(env_);
    second.setProcessChannelMode(QProcess::MergedChannels);
    second.start(host(), arguments);
    // Waited for in the event loop: the running till is another process,
    // but the test's own sockets must keep being served.
    const bool ended = waitUntil([&] { return second.state() == QProcess::NotRunning; }, 120s);
    if (!ended) {
      second.kill();
      second.waitForFinished(10000);
      ADD_FAILURE() << "a second start must not open a second till";
    }
    if (said) *said = second.readAll();
    return second.exitStatus() == QProcess::NormalExit ? second.exitCode() : -1;
  }

  QTemporaryDir profile_;
  QString runtime_;
  QProcessEnvironment env_;
  QProcess till_;
  QByteArray output_;
};

TEST_F(HostHandOver, ASecondStartHandsItsLinkToTheRunningTill) {
  ASSERT_NO_FATAL_FAILURE(startTill());
  const QString link = QStringLiteral("https://oklavo.app/tesvo_gateway?result=false&basketReferenceCode=hand-over-1");
  EXPECT_EQ(secondStart({link}), 0);
  EXPECT_TRUE(waitUntil([&] { return output_.contains("hand-over-1"); }, 120s)) << output_.toStdString();
  EXPECT_TRUE(output_.contains("DEEPLINK (stream)")) << output_.toStdString();
  EXPECT_EQ(till_.state(), QProcess::Running) << "the running till stays";
}

TEST_F(HostHandOver, ASocketTheTillDidNotOpenIsReplacedAndGetsNoLink) {
  // Something listens at the till's place before it starts and would answer
  // every hand-over.
  QLocalServer squatter;
  ASSERT_TRUE(squatter.listen(socketPath())) << squatter.errorString().toStdString();
  int squatted = 0;
  QObject::connect(&squatter, &QLocalServer::newConnection, &squatter, [&] {
    while (QLocalSocket* socket = squatter.nextPendingConnection()) {
      ++squatted;
      socket->write("ok\n");
    }
  });
  ASSERT_NO_FATAL_FAILURE(startTill());
  const QString link = QStringLiteral("https://oklavo.app/tesvo_gateway?result=false&basketReferenceCode=squat-1");
  EXPECT_EQ(secondStart({link}), 0);
  EXPECT_TRUE(waitUntil([&] { return output_.contains("squat-1"); }, 120s)) << output_.toStdString();
  EXPECT_EQ(squatted, 0);
}

TEST_F(HostHandOver, AnOverlongHandOverIsRefusedAndStartsNoSecondTill) {
  ASSERT_NO_FATAL_FAILURE(startTill());
  const QString marker = QStringLiteral("https://oklavo.app/tesvo_gateway?basketReferenceCode=long-");
  QByteArray said;
  const int code = secondStart({marker + QString(100 * 1024, QLatin1Char('x'))}, &said);
  EXPECT_NE(code, 0);
  EXPECT_TRUE(said.contains("Bağlantı devri çok uzun")) << said.left(2000).toStdString();
  EXPECT_TRUE(said.contains("ikinci kasa açılmadı")) << said.left(2000).toStdString();
  EXPECT_FALSE(said.contains("Application initialization")) << "no second till starts";
  EXPECT_FALSE(output_.contains("long-"));
  EXPECT_EQ(till_.state(), QProcess::Running);
}

TEST_F(HostHandOver, TenThousandIdleConnectionsDoNotKeepARealHandOverOut) {
  ASSERT_NO_FATAL_FAILURE(startTill());
  std::vector<std::unique_ptr<QLocalSocket>> idle;
  idle.reserve(10000);
  for (int i = 0; i < 10000; ++i) {
    auto socket = std::make_unique<QLocalSocket>();
    socket->connectToServer(socketPath());
    idle.push_back(std::move(socket));
  }
  // Let the till see them (it closes the oldest as new ones come).
  int connected = 0;
  waitUntil(
      [&] {
        connected = 0;
        for (const auto& socket : idle) connected += socket->state() != QLocalSocket::ConnectingState ? 1 : 0;
        return connected == int(idle.size());
      },
      30s);
  const QString link = QStringLiteral("https://oklavo.app/tesvo_gateway?result=false&basketReferenceCode=after-flood");
  EXPECT_EQ(secondStart({link}), 0);
  EXPECT_TRUE(waitUntil([&] { return output_.contains("after-flood"); }, 10s)) << output_.right(3000).toStdString();
  EXPECT_EQ(till_.state(), QProcess::Running);
}

}  // namespace
}  // namespace oklavo
