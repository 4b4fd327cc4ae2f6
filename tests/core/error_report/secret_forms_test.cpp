// Secrets as people, servers and payment terminals write them (the forms in
// secret_forms.tsv) never leave the till: not in an error report's note or
// server message, not in a client-diagnostics event, not in the relay
// diagnostics file, and not in any file of the profile (the queue's
// database and its write-ahead log included). Ordinary texts stay readable.

#include <gtest/gtest.h>

#include <QDirIterator>
#include <QFile>
#include <QRegularExpression>
#include <nlohmann/json.hpp>

#include "core/config/diagnostic_switches.h"
#include "core/config/locator.h"
#include "core/diagnostics/client_diagnostic_uploads.h"
#include "core/diagnostics/relay_file_log.h"
#include "core/error_report/error_report_recorder.h"
#include "core/error_report/error_report_service.h"
#include "core/http/http_types.h"
#include "core/service/rest_client.h"
#include "core/utils/app_directories.h"
#include "core/utils/project_logger.h"
#include "testing/backend/diagnostics_endpoints.h"
#include "tests/support/sim_session.h"

namespace oklavo {
namespace {

using namespace std::chrono_literals;
using testing::awaitTask;
using testing::waitUntil;

struct SecretForm {
  QString where;  // note, server, log, header or keep
  QString text;
  QStringList parts;  // secrets that must not leave; for keep, what must stay
};

std::vector<SecretForm> secretForms() {
  QFile file(QCoreApplication::applicationDirPath() + QStringLiteral("/data/" OKLAVO_TEST_DATA_DIR "/secret_forms.tsv"));
  EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << file.fileName().toStdString();
  std::vector<SecretForm> forms;
  for (const QString& line : QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'))) {
    if (line.trimmed().isEmpty() || line.startsWith(QLatin1Char('#'))) continue;
    QStringList cells = line.split(QLatin1Char('\t'));
    EXPECT_GE(cells.size(), 3) << line.toStdString();
    if (cells.size() < 3) continue;
    SecretForm form{cells.takeFirst(), cells.takeFirst().replace(QStringLiteral("\\n"), QStringLiteral("\n")), cells};
    forms.push_back(std::move(form));
  }
  return forms;
}

std::vector<SecretForm> formsWritten(bool secret) {
  std::vector<SecretForm> out;
  for (SecretForm& form : secretForms()) {
    if ((form.where != QLatin1String("keep")) == secret) out.push_back(std::move(form));
  }
  return out;
}

TEST(SecretFormsScrub, EveryFormIsMaskedAndOrdinaryTextStays) {
  const std::vector<SecretForm> secrets = formsWritten(true);
  ASSERT_GE(secrets.size(), 40u);
  for (const SecretForm& form : secrets) {
    const QString clean = ProjectLogger::scrub(form.text);
    for (const QString& part : form.parts) {
      EXPECT_FALSE(clean.contains(part)) << part.toStdString() << " left in: " << clean.toStdString();
    }
    EXPECT_TRUE(clean.contains(QStringLiteral("***"))) << clean.toStdString();
  }
  const std::vector<SecretForm> ordinary = formsWritten(false);
  ASSERT_GE(ordinary.size(), 10u);
  for (const SecretForm& form : ordinary) {
    EXPECT_EQ(ProjectLogger::scrub(form.text), form.text);
  }
  // A masked card keeps its last four digits, the scheme of a header stays.
  EXPECT_EQ(ProjectLogger::scrub(QStringLiteral("kart 4111 1111 1111 1111 ile")), QStringLiteral("kart ***1111 ile"));
  EXPECT_EQ(ProjectLogger::scrub(QStringLiteral("Authorization: Basic a2FzYTpzaWZyZTEyMw==\nAccept: */*")),
            QStringLiteral("Authorization: Basic ***\nAccept: */*"));
}

// The running till's own registry against the simulated back-end.
class SecretFormsEndToEnd : public testing::SimSessionTest {
 protected:
  void SetUp() override {
    SimSessionTest::SetUp();
    inbox = sim::registerDiagnosticsEndpoints(server);
    auto& sessions = sim::SimSessions::of(server);
    storeSessionTokens(sessions.issueUserSession(server.data().users.front().id),
                       sessions.issueTillToken(server.data().salesPoint.number));
    relayWasOn = DiagnosticSwitches::relayFileLog();
    RelayFileLog::setFolder(AppDirectories::applicationSupport());
    DiagnosticSwitches::setRelayFileLog(true);
  }
  void TearDown() override {
    DiagnosticSwitches::setRelayFileLog(relayWasOn);
    RelayFileLog::setFolder(std::nullopt);
    SimSessionTest::TearDown();
  }
  // Every byte of every file of the profile.
  static QByteArray profileBytes() {
    QByteArray all;
    QDirIterator it(AppDirectories::applicationSupport(), QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext()) {
      QFile f(it.next());
      if (f.open(QIODevice::ReadOnly)) all += f.readAll();
    }
    return all;
  }

  std::shared_ptr<sim::SimDiagnosticsInbox> inbox;
  bool relayWasOn = false;
};

TEST_F(SecretFormsEndToEnd, NoFormReachesTheBackEndOrAFileOfTheProfile) {
  const std::vector<SecretForm> forms = formsWritten(true);
  auto reports = Locator::instance().get<ErrorReportService>();
  ASSERT_TRUE(reports->canReport());
  auto rest = Locator::instance().get<RestClient>();
  ErrorReportRecorder& recorder = ErrorReportRecorder::instance();
  std::size_t sentReports = 0;
  int loggedLines = 0;
  for (const SecretForm& form : forms) {
    SCOPED_TRACE(form.text.toStdString());
    if (form.where == QLatin1String("note")) {
      // Typed into the note of a report about an ordinary message.
      const ErrorReportContext context = recorder.capture(QStringLiteral("Ödeme alınamadı"), std::nullopt, std::nullopt,
                                                          std::nullopt, Json::object());
      awaitTask(reports->submit(context, form.text), 20s);
      ++sentReports;
    } else if (form.where == QLatin1String("server")) {
      // The back-end fails a call with it as its message: the till records
      // the failure, shows it, logs it, and the cashier reports it.
      server.script(RestClient::kErrorReportContactPath,
                    sim::ScriptedReply::respond(sim::SimResponse::json(
                        500, Json{{"meta", {{"errorCode", "Error.Upstream"},
                                            {"messages", {{{"type", 3}, {"message", form.text.toStdString()}}}}}}})));
      std::optional<ErrorReportContext> context;
      try {
        (void)awaitTask(rest->getErrorReportContact(), 20s);
      } catch (const http::HttpFailure& failure) {
        const ErrorReportDetails details = ErrorReportExtractor::fromHttpException(failure);
        ASSERT_TRUE(details.message);
        context = recorder.captureError(failure, *details.message, Json::object());
        ProjectLogger::error(QStringLiteral("ErrorReport: contact failed: ") + *details.message);
        ++loggedLines;
      }
      ASSERT_TRUE(context) << "the scripted failure came back as an answer";
      awaitTask(reports->submit(*context, QString()), 20s);
      ++sentReports;
    } else {
      // A line of the till's log: an error line (queued and uploaded) and an
      // info line (the relay diagnostics file).
      ProjectLogger::error(QStringLiteral("PaymentDevice: ") + form.text, QStringLiteral("at oklavo::pay\n") + form.text);
      ProjectLogger::info(QStringLiteral("PaymentDevice: ") + form.text);
      ++loggedLines;
    }
  }
  ASSERT_EQ(inbox->errorReports.size(), sentReports);
  // Every error line is uploaded (what came while an upload ran goes with a
  // later one).
  auto diagnostics = Locator::instance().get<QueuedClientDiagnosticLogger>();
  for (int pass = 0; pass < 20 && int(inbox->activities.size()) < loggedLines; ++pass) {
    awaitTask(diagnostics->flush(), 20s);
    waitUntil([&] { return !diagnostics->isFlushing(); }, 20s);
  }
  ASSERT_EQ(int(inbox->activities.size()), loggedLines);
  RelayFileLog::flushPending();

  QString received;
  for (const sim::SimRequest& request : server.requests()) received += QString::fromUtf8(request.body);
  QString reportsText;
  for (const auto& report : inbox->errorReports) reportsText += QString::fromStdString(report.body.dump());
  for (const Json& activity : inbox->activities) reportsText += QString::fromStdString(activity.dump());
  const QByteArray onDisk = profileBytes();
  ASSERT_TRUE(onDisk.contains("PaymentDevice: ")) << "the relay file and the queue were read";
  ASSERT_TRUE(reportsText.contains(QStringLiteral("Ödeme alınamadı")));
  const QString onDiskText = QString::fromUtf8(onDisk);
  for (const SecretForm& form : forms) {
    for (const QString& part : form.parts) {
      // As a whole word, so that "4321" inside an id or "123456" inside a
      // longer reference number that is no secret does not count; and in
      // its JSON-escaped form.
      const QString asJson = QString::fromStdString(Json(part.toStdString()).dump()).mid(1).chopped(1);
      const QRegularExpression word(QStringLiteral("(?<![0-9A-Za-z-])(?:%1|%2)(?![0-9A-Za-z-])")
                                        .arg(QRegularExpression::escape(part), QRegularExpression::escape(asJson)));
      EXPECT_FALSE(received.contains(word)) << part.toStdString() << " was sent";
      EXPECT_FALSE(reportsText.contains(word)) << part.toStdString() << " reached the back-end";
      EXPECT_FALSE(onDiskText.contains(word)) << part.toStdString() << " in a file of the profile";
    }
  }
}

}  // namespace
}  // namespace oklavo
