#include "testing/connectivity/scripted_connectivity.h"
#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>

#include <QCoroTask>
#include <QHostAddress>
#include <QUrl>

#include "core/config/app_environment.h"
#include "core/diagnostics/network_status_cubit.h"
#include "tests/support/qml_warning_gate.h"

int main(int argc, char** argv) {
  if (qgetenv("QT_QPA_PLATFORM").isEmpty()) qputenv("QT_QPA_PLATFORM", "offscreen");
  // Every test program gets a home folder of its own, so programs running in
  // parallel (or two checkouts at once) never share settings, secrets or
  // persisted state, and nothing touches the real user folders.
  QTemporaryDir home(QDir::tempPath() + QStringLiteral("/oklavo-test-home-XXXXXX"));
  if (home.isValid()) {
    qputenv("HOME", QFile::encodeName(home.path()));
    // The temporary folder too (the image cache lives there): a picture a
    // program before this one cached under the same loopback address must
    // not answer for this one.
    const QString temp = home.path() + QStringLiteral("/tmp");
    if (QDir().mkpath(temp)) qputenv("TMPDIR", QFile::encodeName(temp));
  }
  // Tests talk to loopback only: the self-update check a till makes after its
  // splash asks a port of this machine where nothing listens.
  if (qgetenv("OKLAVO_UPDATE_HOST").isEmpty()) qputenv("OKLAVO_UPDATE_HOST", "https://127.0.0.1:9");
  qunsetenv("XDG_DATA_HOME");
  qunsetenv("XDG_CONFIG_HOME");
  qunsetenv("XDG_CACHE_HOME");
  QStandardPaths::setTestModeEnabled(true);
  QGuiApplication app(argc, argv);
  // A QML runtime warning fails the test it arrives in.
  oklavo::testing::QmlWarningGate::install();
  QCoreApplication::setApplicationName(QFileInfo(QString::fromLocal8Bit(argv[0])).fileName());
  // Tests talk to loopback only: the network-status holder looks the
  // back-end's host up only when it is a loopback address, and counts any
  // other back-end (the production default) as reachable.
  oklavo::NetworkStatusCubit::setDefaultProbe([]() -> QCoro::Task<bool> {
    const QString base = oklavo::AppEnvironment::isSet() ? oklavo::AppEnvironment::current().baseUrl() : QString();
    const QString host = QUrl(base).host();
    const QHostAddress address(host);
    if (host == QLatin1String("localhost") || (!address.isNull() && address.isLoopback())) {
      co_return co_await oklavo::NetworkStatusCubit::dnsProbe()();
    }
    co_return true;
  });
  // Nor does the machine's own network decide a test: the till's
  // connectivity platform is a stand-in with a wired connection, which a
  // test scripts (and puts back as it found it).
  oklavo::ConnectivityPlatform::setCurrent(std::make_shared<oklavo::testing::ScriptedConnectivity>(
      oklavo::ConnectionKinds{oklavo::ConnectionKind::ethernet}));
  ::testing::InitGoogleTest(&argc, argv);
  const int result = RUN_ALL_TESTS();
  // The verdict is in. What the tests left behind (registry singletons,
  // Qt's own threads and statics) is not torn down: the order of that
  // teardown at exit differs from run to run and is no part of what a test
  // checks, and a fault there would fail a run whose tests all passed. The
  // program's own shutdown is the till's, not a test program's.
  home.remove();
  std::fflush(stdout);
  std::fflush(stderr);
  std::_Exit(result);
}
