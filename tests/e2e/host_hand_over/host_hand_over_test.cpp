// The host program on one profile: a second start hands its command line to
// the running till and ends at once; the running till takes the link up.

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>

#include "tests/support/async.h"

namespace oklavo {
namespace {

using namespace std::chrono_literals;
using testing::waitUntil;

TEST(HostHandOver, ASecondStartHandsItsLinkToTheRunningTill) {
  const QString host = QFileInfo(QCoreApplication::applicationDirPath() + QStringLiteral("/../Oklavo")).absoluteFilePath();
  ASSERT_TRUE(QFileInfo(host).isExecutable()) << host.toStdString();
  QTemporaryDir profile;
  ASSERT_TRUE(profile.isValid());
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.insert(QStringLiteral("XDG_DATA_HOME"), profile.path());
  env.insert(QStringLiteral("XDG_CONFIG_HOME"), profile.path() + QStringLiteral("/config"));
  env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
  env.insert(QStringLiteral("OKLAVO_LOG_CONSOLE"), QStringLiteral("1"));

  QProcess first;
  first.setProcessEnvironment(env);
  first.setProcessChannelMode(QProcess::MergedChannels);
  QByteArray output;
  QObject::connect(&first, &QProcess::readyRead, &first, [&] { output += first.readAll(); });
  first.start(host, {});
  ASSERT_TRUE(first.waitForStarted(10000));
  // The hand-over socket opens before start-up runs.
  ASSERT_TRUE(waitUntil([&] { return output.contains("Application initialization completed"); }, 30s))
      << output.toStdString();

  const QString link = QStringLiteral("https://oklavo.app/tesvo_gateway?result=false&basketReferenceCode=hand-over-1");
  QProcess second;
  second.setProcessEnvironment(env);
  second.start(host, {link});
  ASSERT_TRUE(second.waitForFinished(15000)) << "a second start must not open a second till";
  EXPECT_EQ(second.exitCode(), 0);
  EXPECT_TRUE(waitUntil([&] { return output.contains("hand-over-1"); }, 10s)) << output.toStdString();
  EXPECT_TRUE(output.contains("DEEPLINK (stream)")) << output.toStdString();
  EXPECT_EQ(first.state(), QProcess::Running) << "the running till stays";
  first.kill();
  first.waitForFinished(10000);
}

}  // namespace
}  // namespace oklavo
