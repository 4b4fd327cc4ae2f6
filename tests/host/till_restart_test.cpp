// The till's restart request ("oklavo/app_restart") answered by the program
// that started it: the profile is given up, the program is started again
// with the same arguments, and this till's event loop ends with 0. The
// whole road runs in a child process, since it ends that process's loop.

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>
#include <QTimer>

#include "app/root/host_restart.h"
#include "core/utils/method_channel.h"
#include "core/utils/till_instance_lock.h"
#include "core/utils/unawaited.h"
#include "host/till_host.h"
#include "kit/platform/desktop_platform.h"
#include "tests/support/async.h"

namespace oklavo {
namespace {

using namespace std::chrono_literals;
using testing::waitUntil;

constexpr char kChildVariable[] = "OKLAVO_RESTART_CHILD_DIR";

// A stand-in of the program: notes whether the profile was free and its
// arguments, one a line.
void writeStandIn(const QString& path, const QString& lock, const QString& record) {
  QFile file(path);
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  file.write("#!/bin/sh\nif [ -e \"" + lock.toUtf8() + "\" ]; then echo held > \"" + record.toUtf8() +
             "\"; else echo free > \"" + record.toUtf8() + "\"; fi\nprintf '%s\\n' \"$@\" >> \"" + record.toUtf8() +
             "\"\n");
  file.close();
  ASSERT_TRUE(QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner));
}

QByteArray readAll(const QString& path) {
  QFile file(path);
  return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

TEST(TillRestart, TheRequestStartsTheTillAgainWithItsArgumentsAndEndsThisOneWithZero) {
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  QProcess child;
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.insert(QString::fromLatin1(kChildVariable), dir.path());
  child.setProcessEnvironment(env);
  child.setProcessChannelMode(QProcess::MergedChannels);
  child.start(QCoreApplication::applicationFilePath(),
              {QStringLiteral("--gtest_filter=TillRestartChild.*"), QStringLiteral("--gtest_also_run_disabled_tests")});
  ASSERT_TRUE(child.waitForStarted(30000));
  ASSERT_TRUE(waitUntil([&] { return child.state() == QProcess::NotRunning; }, 120s)) << child.readAll().toStdString();
  const QByteArray output = child.readAll();
  EXPECT_EQ(child.exitStatus(), QProcess::NormalExit);
  EXPECT_EQ(child.exitCode(), 0) << output.toStdString();
  const QString record = dir.filePath(QStringLiteral("record.txt"));
  ASSERT_TRUE(waitUntil([&] { return readAll(record).count('\n') == 4; }, 10s)) << output.toStdString();
  EXPECT_EQ(readAll(record), QByteArray("free\n--kiosk\nfirma adı\nü\n"));
}

TEST(TillRestartChild, DISABLED_AnswersTheRestartRequest) {
  const QString dir = qEnvironmentVariable(kChildVariable);
  if (dir.isEmpty()) GTEST_SKIP() << "run by TillRestart only";
  host::TillHost host(QStringLiteral("no-library-needed.so"));
  ASSERT_FALSE(host.start({QStringLiteral("--kiosk"), QStringLiteral("firma adı"), QStringLiteral("ü")}));
  const QString lock = TillInstanceLock::defaultPath();
  ASSERT_TRUE(QFileInfo::exists(lock));
  const QString standIn = dir + QStringLiteral("/Oklavo");
  writeStandIn(standIn, lock, dir + QStringLiteral("/record.txt"));
  host.setRelaunchProgram(standIn);
  // What the till's entry installs with the host's start record.
  host_restart::install(&host::TillHost::relaunchHost, &host);
  QTimer::singleShot(0, [] { unawaited(AppRestarter::restartAndExit()); });
  QTimer::singleShot(60000, [] { QCoreApplication::exit(3); });
  const int code = QCoreApplication::exec();
  std::fflush(stdout);
  std::_Exit(code);
}

TEST(TillRestartFailure, AProgramThatCannotStartKeepsTheTillRunningOnItsProfile) {
  QTemporaryDir dir;
  host::TillHost host(QStringLiteral("no-library-needed.so"));
  ASSERT_FALSE(host.start({QStringLiteral("--kiosk")}));
  host.setRelaunchProgram(dir.filePath(QStringLiteral("missing-program")));
  host_restart::install(&host::TillHost::relaunchHost, &host);
  // The native side reports the failure; the request only logs it.
  EXPECT_NO_THROW(testing::awaitTask(AppRestarter::restartAndExit()));
  // The profile is this till's again: a second lock on it fails.
  TillInstanceLock other;
  EXPECT_FALSE(other.tryLock());
  EXPECT_TRUE(other.heldByAnother());
  MethodChannelRegistry::instance().removeHandler(QString::fromLatin1(AppRestarter::kChannel));
}

}  // namespace
}  // namespace oklavo
