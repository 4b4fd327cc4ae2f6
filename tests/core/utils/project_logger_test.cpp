#include "core/utils/project_logger.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

#include "core/config/diagnostic_switches.h"
#include "core/config/locator.h"
#include "core/diagnostics/client_diagnostic_logger.h"
#include "core/diagnostics/relay_file_log.h"
#include "tests/support/async.h"

namespace oklavo {
namespace {

struct Report {
  QString message;
  std::optional<QString> stackTrace;
  bool operator==(const Report&) const = default;
};

class FakeClientDiagnostics : public ClientDiagnosticLogger {
 public:
  void log(const QString&, ClientDiagnosticStage, qint64) override {}
  void logError(const QString& message, const std::optional<QString>& stackTrace) override {
    reports.push_back({message, stackTrace});
    if (throwOnLog) throw std::runtime_error("queue broken");
    if (logBack) ProjectLogger::error(QStringLiteral("queue: could not store ") + message);
  }
  std::vector<Report> reports;
  bool throwOnLog = false;
  bool logBack = false;
};

class ProjectLoggerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(dir_.isValid());
    DiagnosticSwitches::setAllOff();
    RelayFileLog::setFolder(dir_.path());
    sink_ = std::make_shared<FakeClientDiagnostics>();
    Locator::instance().registerSingleton<ClientDiagnosticLogger>([sink = sink_] { return sink; });
  }
  void TearDown() override {
    Locator::instance().unregister<ClientDiagnosticLogger>();
    RelayFileLog::setFolder(std::nullopt);
    DiagnosticSwitches::setAllOff();
  }
  // The logged texts of the relay file, time stamps removed.
  QStringList fileLines() const {
    QFile file(RelayFileLog::filePath());
    if (!file.open(QIODevice::ReadOnly)) return {};
    QStringList out;
    for (const QString& entry : QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
      out << entry.mid(entry.indexOf(QLatin1Char(' ')) + 1);
    }
    return out;
  }
  QTemporaryDir dir_;
  std::shared_ptr<FakeClientDiagnostics> sink_;
};

TEST_F(ProjectLoggerTest, WithBothSwitchesOffOnlyErrorsLeaveTheProcess) {
  ProjectLogger::info(QStringLiteral("RelayHub: info"));
  ProjectLogger::diagnostic(QStringLiteral("RelayHub: diagnostic"));
  ProjectLogger::error(QStringLiteral("RelayHub: error"));
  EXPECT_EQ(sink_->reports, (std::vector<Report>{{QStringLiteral("RelayHub: error"), std::nullopt}}));
  EXPECT_FALSE(QFile::exists(RelayFileLog::filePath()));
}

TEST_F(ProjectLoggerTest, ErrorHandsOverTheStackTrace) {
  ProjectLogger::error(QStringLiteral("❌ failed"), QStringLiteral("#0 main\n#1 start"));
  EXPECT_EQ(sink_->reports, (std::vector<Report>{{QStringLiteral("❌ failed"), QStringLiteral("#0 main\n#1 start")}}));
}

TEST_F(ProjectLoggerTest, ForwardingSwitchSendsDiagnosticsWithoutTrace) {
  DiagnosticSwitches::setDiagnosticForwarding(true);
  ProjectLogger::diagnostic(QStringLiteral("SlaveLink: wake attempt"));
  ProjectLogger::info(QStringLiteral("SlaveLink: info stays local"));
  EXPECT_EQ(sink_->reports, (std::vector<Report>{{QStringLiteral("SlaveLink: wake attempt"), std::nullopt}}));
  EXPECT_FALSE(QFile::exists(RelayFileLog::filePath()));
}

TEST_F(ProjectLoggerTest, RelaySwitchMirrorsAcceptedLinesOfEveryLevel) {
  DiagnosticSwitches::setRelayFileLog(true);
  ProjectLogger::info(QStringLiteral("RelayHub: a"));
  ProjectLogger::info(QStringLiteral("✅ RelayHub: b"));
  ProjectLogger::diagnostic(QStringLiteral("relay c"));
  ProjectLogger::diagnostic(QStringLiteral("Payment d"));
  ProjectLogger::error(QStringLiteral("SalesPersistentHub: e"));
  ProjectLogger::error(QStringLiteral("Master f"), QStringLiteral("trace"));
  EXPECT_EQ(fileLines(), (QStringList{QStringLiteral("RelayHub: a"), QStringLiteral("Payment d"),
                                      QStringLiteral("Master f")}));
  // The trace goes to the queue only; diagnostics stay out of it.
  EXPECT_EQ(sink_->reports, (std::vector<Report>{{QStringLiteral("SalesPersistentHub: e"), std::nullopt},
                                                 {QStringLiteral("Master f"), QStringLiteral("trace")}}));
}

TEST_F(ProjectLoggerTest, ReportingFailuresAreSwallowed) {
  DiagnosticSwitches::setRelayFileLog(true);
  sink_->throwOnLog = true;
  EXPECT_NO_THROW(ProjectLogger::error(QStringLiteral("RelayHub: x")));
  EXPECT_EQ(sink_->reports.size(), 1u);

  Locator::instance().unregister<ClientDiagnosticLogger>();
  EXPECT_NO_THROW(ProjectLogger::error(QStringLiteral("RelayHub: y")));
  EXPECT_EQ(sink_->reports.size(), 1u);
  // The file path still works without a queue.
  EXPECT_EQ(fileLines(), (QStringList{QStringLiteral("RelayHub: x"), QStringLiteral("RelayHub: y")}));

  // A registered factory that fails to build is a lookup failure.
  Locator::instance().registerFactory<ClientDiagnosticLogger>(
      []() -> std::shared_ptr<ClientDiagnosticLogger> { throw std::runtime_error("cannot build"); });
  EXPECT_NO_THROW(ProjectLogger::error(QStringLiteral("z")));
}

TEST_F(ProjectLoggerTest, AnErrorLoggedByTheQueueDoesNotLoopBack) {
  sink_->logBack = true;
  ProjectLogger::error(QStringLiteral("first"));
  EXPECT_EQ(sink_->reports, (std::vector<Report>{{QStringLiteral("first"), std::nullopt}}));
  ProjectLogger::error(QStringLiteral("second"));  // the guard is released again
  EXPECT_EQ(sink_->reports.size(), 2u);
}

TEST_F(ProjectLoggerTest, CredentialsAreMaskedBeforeAnySink) {
  const QString jwt = QStringLiteral("eyJhbGciOiJIUzI1NiJ9.eyJzdWIiOiIxMjMifQ.dBjftJeZ4CVP-mB92K27uhbUJU1p1r_wW1gFWFOEjXk");
  const std::pair<QString, QString> cases[] = {
      {QStringLiteral("Authorization: Bearer abc.DEF-123_~+/=="), QStringLiteral("Authorization: Bearer ***")},
      {QStringLiteral("header=bearer  ") + jwt + QStringLiteral(" sent"), QStringLiteral("header=bearer *** sent")},
      {QStringLiteral("token=") + jwt, QStringLiteral("token=***")},
      {QStringLiteral("refresh ") + jwt + QStringLiteral(", user ") + jwt, QStringLiteral("refresh ***, user ***")},
      {QStringLiteral("unsigned eyJhbGciOiJub25lIn0.eyJzdWIiOiIxIn0."), QStringLiteral("unsigned ***")},
      {QStringLiteral("version 1.0.11 api.oklavo.app"), QStringLiteral("version 1.0.11 api.oklavo.app")},
      {QStringLiteral("Bearer"), QStringLiteral("Bearer")},
      {QStringLiteral("🔐 token present: true"), QStringLiteral("🔐 token present: true")},
  };
  for (const auto& [raw, masked] : cases) EXPECT_EQ(ProjectLogger::scrub(raw), masked) << raw.toStdString();

  DiagnosticSwitches::setRelayFileLog(true);
  ProjectLogger::error(QStringLiteral("RelayHub: Bearer secret123"), QStringLiteral("at ") + jwt);
  EXPECT_EQ(sink_->reports, (std::vector<Report>{{QStringLiteral("RelayHub: Bearer ***"), QStringLiteral("at ***")}}));
  EXPECT_EQ(fileLines(), QStringList{QStringLiteral("RelayHub: Bearer ***")});
}

TEST_F(ProjectLoggerTest, ConsoleEchoWritesToStderrOnlyWhenOn) {
  const bool initial = ProjectLogger::consoleEcho();
  EXPECT_EQ(initial, qEnvironmentVariable("OKLAVO_LOG_CONSOLE") == QLatin1String("1"));

  ProjectLogger::setConsoleEcho(false);
  ::testing::internal::CaptureStderr();
  ProjectLogger::info(QStringLiteral("quiet"));
  EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");

  ProjectLogger::setConsoleEcho(true);
  ::testing::internal::CaptureStderr();
  ProjectLogger::info(QStringLiteral("Bearer abc"));
  ProjectLogger::error(QStringLiteral("❌ hata"), QStringLiteral("#0 main"));
  ProjectLogger::diagnostic(lcBasket(), QStringLiteral("sepet"));
  EXPECT_EQ(::testing::internal::GetCapturedStderr(),
            "[info] oklavo: Bearer ***\n[error] oklavo: ❌ hata\n#0 main\n[diagnostic] oklavo.basket: sepet\n");
  ProjectLogger::setConsoleEcho(initial);
}

// Switching an area's levels off with the Qt logging rules silences that area
// only; its errors still go out, scrubbed like every line.
TEST_F(ProjectLoggerTest, AnAreaSwitchedOffDropsItsDetailButNeverItsErrors) {
  DiagnosticSwitches::setRelayFileLog(true);
  DiagnosticSwitches::setDiagnosticForwarding(true);
  QLoggingCategory::setFilterRules(QStringLiteral("oklavo.basket.info=false\noklavo.basket.debug=false"));
  ProjectLogger::info(lcBasket(), QStringLiteral("Payment: sepet bilgisi"));
  ProjectLogger::diagnostic(lcBasket(), QStringLiteral("Payment: sepet tanısı"));
  ProjectLogger::error(lcBasket(), QStringLiteral("Payment: sepet hatası Bearer abc"));
  ProjectLogger::info(lcLogin(), QStringLiteral("Payment: giriş bilgisi"));
  ProjectLogger::diagnostic(lcLogin(), QStringLiteral("Payment: giriş tanısı"));
  QLoggingCategory::setFilterRules(QString());
  ProjectLogger::info(lcBasket(), QStringLiteral("Payment: sepet yine açık"));

  EXPECT_EQ(fileLines(), (QStringList{QStringLiteral("Payment: sepet hatası Bearer ***"),
                                      QStringLiteral("Payment: giriş bilgisi"), QStringLiteral("Payment: giriş tanısı"),
                                      QStringLiteral("Payment: sepet yine açık")}));
  EXPECT_EQ(sink_->reports, (std::vector<Report>{{QStringLiteral("Payment: sepet hatası Bearer ***"), std::nullopt},
                                                 {QStringLiteral("Payment: giriş tanısı"), std::nullopt}}));
}

TEST(LogAreas, EveryAreaIsOnByDefaultAndNamedUnderOklavo) {
  for (const QLoggingCategory* area : {&lcGeneral(), &lcBootstrap(), &lcUi(), &lcPlatform(), &lcStorage(), &lcConfig(),
                                       &lcRegistry(), &lcAuth(), &lcNavigation(), &lcDevice(), &lcHubs(), &lcPayments(),
                                       &lcSession(), &lcErrors(), &lcBasket(), &lcEnvironment(), &lcLogin(),
                                       &lcTillLogin(), &lcSplash()}) {
    SCOPED_TRACE(area->categoryName());
    EXPECT_TRUE(QByteArray(area->categoryName()).startsWith("oklavo"));
    EXPECT_TRUE(area->isDebugEnabled());
    EXPECT_TRUE(area->isInfoEnabled());
  }
}

TEST(SplashDebugLogger, CompletesAtOnce) {
  EXPECT_NO_THROW(testing::awaitTask(SplashDebugLogger::log(QStringLiteral("splash")), std::chrono::seconds(1)));
}

}  // namespace
}  // namespace oklavo
