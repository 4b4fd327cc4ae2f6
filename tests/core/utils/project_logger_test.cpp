#include "core/utils/project_logger.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

#include "core/config/diagnostic_switches.h"
#include "core/config/locator.h"
#include "core/diagnostics/client_diagnostic_logger.h"
#include "core/diagnostics/relay_file_log.h"
#include "core/utils/log_text.h"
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
    RelayFileLog::flushPending();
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

namespace oklavo {
namespace {

// Text from the network reaches the logs cut and escaped: no line of its own,
// no reordered or overwritten console, no unbounded line.
TEST(DeviceReplyLogText, OneLineCutWithTheWholeLengthNamed) {
  EXPECT_EQ(deviceReplyLogText(QStringLiteral("a\r\nb\tc"), 10), QStringLiteral("a\\r\\nb\tc"));
  EXPECT_EQ(deviceReplyLogText(QStringLiteral("abcdef"), 4), QStringLiteral("abcd…(6 characters)"));
  EXPECT_EQ(deviceReplyLogText(QString(kMaxDeviceReplyLogChars, QLatin1Char('x'))).size(), kMaxDeviceReplyLogChars);
  EXPECT_EQ(boolText(true) + boolText(false), QStringLiteral("truefalse"));
  EXPECT_EQ(orNullText(std::nullopt), QStringLiteral("null"));
  EXPECT_EQ(orNullText(QString()), QString());
}

TEST_F(ProjectLoggerTest, NetworkTextIsCutAndEscapedAndEveryLineIsBounded) {
  const QString longName = QString(100000, QLatin1Char('m'));
  struct Row {
    const char* name;
    QString in;
    QString out;
  };
  const std::vector<Row> network = {
      {"plain text stays", QStringLiteral("SendDeviceMessage"), QStringLiteral("SendDeviceMessage")},
      {"Turkish letters and emoji stay", QStringLiteral("Ödeme ✅ çğış 🙂"), QStringLiteral("Ödeme ✅ çğış 🙂")},
      {"line breaks cannot start a forged line", QStringLiteral("x\nSalesPersistentHub: connected\r"),
       QStringLiteral("x\\nSalesPersistentHub: connected\\r")},
      {"bidirectional controls are shown, not obeyed", QStringLiteral("a\u202Egnp.exe\u2066b\u200F"),
       QStringLiteral("a\\u202Egnp.exe\\u2066b\\u200F")},
      {"other controls", QStringLiteral("bell\a esc\x1b[2J del\x7f nbsp-ok\u00a0 \u0085"),
       QStringLiteral("bell\\x07 esc\\x1B[2J del\\x7F nbsp-ok\u00a0 \\x85")},
      {"cut with the rest counted", longName,
       QString(kMaxNetworkLogTextChars, QLatin1Char('m')) +
           QStringLiteral("…(+%1)").arg(100000 - kMaxNetworkLogTextChars)},
  };
  for (const Row& row : network) {
    SCOPED_TRACE(row.name);
    EXPECT_EQ(networkLogText(row.in), row.out);
  }
  // A surrogate pair is never split by the cut.
  const QString smiles = QString(400, QLatin1Char('x')).replace(QLatin1Char('x'), QStringLiteral("🙂"));
  EXPECT_TRUE(networkLogText(smiles, 3).startsWith(QStringLiteral("🙂🙂🙂…")));

  // Every line, whatever its caller forgot: bounded, line feeds and tabs of
  // the line kept, everything else escaped.
  DiagnosticSwitches::setRelayFileLog(true);
  ProjectLogger::error(QStringLiteral("RelayHub: closed: ") + longName);
  ProjectLogger::error(QStringLiteral("RelayHub: \u202Eevil\tname\x1b"));
  ASSERT_EQ(sink_->reports.size(), 2u);
  EXPECT_EQ(sink_->reports[0].message.size(),
            kMaxLogLineChars + QStringLiteral("…(+%1)").arg(100018 - kMaxLogLineChars).size());
  EXPECT_EQ(sink_->reports[1].message, QStringLiteral("RelayHub: \\u202Eevil\tname\\x1B"));
  const QStringList lines = fileLines();
  ASSERT_EQ(lines.size(), 2);
  EXPECT_LE(lines[0].size(), kMaxLogLineChars + 16);
  EXPECT_EQ(lines[1], QStringLiteral("RelayHub: \\u202Eevil\tname\\x1B"));
}

}  // namespace
}  // namespace oklavo
