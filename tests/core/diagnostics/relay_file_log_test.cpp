/*
 * Tests a log that takes lines from the relay and payment code, stamps them and appends them to
 * one text file. The folder and the on/off switch are static state shared by the whole process, so
 * the fixture points the log at a temporary folder before each test and resets both afterwards.
 * write() only queues a line. The file is therefore worth reading only after the event loop has
 * run, which fileLines() sees to.
 */
#include "core/diagnostics/relay_file_log.h"

#include <gtest/gtest.h>

#include <QDateTime>
#include <QFile>
#include <QStandardPaths>
#include <QTemporaryDir>

#include "core/config/diagnostic_switches.h"
#include "tests/support/async.h"

namespace oklavo {
namespace {

class RelayFileLogTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(dir_.isValid());
    RelayFileLog::setFolder(dir_.path());
  }
  // Runs before dir_ is destroyed, so the static folder setting no longer names the temporary
  // folder when that is removed.
  void TearDown() override {
    RelayFileLog::setFolder(std::nullopt);
    DiagnosticSwitches::setAllOff();
  }
  // What is in the file once the event loop has written the queued lines.
  QStringList fileLines() const {
    testing::drainEvents();
    QFile file(RelayFileLog::filePath());
    // A file that cannot be opened gives an empty list, while an existing one gives at least one
    // element: "a\n" splits into "a" and an empty text.
    if (!file.open(QIODevice::ReadOnly)) return {};
    return QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'));
  }
  QTemporaryDir dir_;
};

TEST_F(RelayFileLogTest, AcceptsOnlyTheComponentPrefixesWhileSwitchedOn) {
  // The match is case-sensitive and starts at the first character, so a leading blank or emoji is
  // enough to fail. No colon is needed: "Payment" alone passes.
  const std::pair<const char*, bool> cases[] = {
      {"RelayHub: connected", true},   {"RelayDiag: x", true},      {"Payment", true},
      {"SlaveLink: up", true},         {"MasterPayment: y", true},  {"LocalMaster: z", true},
      {"Standby: w", true},            {"relayHub: lower", false},  {"✅ RelayHub: emoji first", false},
      {" RelayHub: blank first", false}, {"SalesPersistentHub: x", false}, {"[PavoDecision] x", false},
      {"", false},
  };
  for (const auto& [line, accepted] : cases) {
    EXPECT_FALSE(RelayFileLog::accepts(QString::fromUtf8(line))) << line << " (switch off)";
  }
  DiagnosticSwitches::setRelayFileLog(true);
  for (const auto& [line, accepted] : cases) {
    EXPECT_EQ(RelayFileLog::accepts(QString::fromUtf8(line)), accepted) << line;
  }
}

TEST_F(RelayFileLogTest, AppendsTimeStampedLinesInCallOrder) {
  const QDateTime before = QDateTime::currentDateTime().addSecs(-1);
  RelayFileLog::write(QStringLiteral("RelayHub: first"));
  RelayFileLog::write(QStringLiteral("Payment: ikinci ğüşiöç"));
  const QStringList lines = fileLines();
  ASSERT_EQ(lines.size(), 3);  // two entries and the empty text after the last line break
  EXPECT_TRUE(lines[2].isEmpty());
  const QStringList expected = {QStringLiteral("RelayHub: first"), QStringLiteral("Payment: ikinci ğüşiöç")};
  for (int i = 0; i < 2; ++i) {
    // The ISO stamp holds no blank, so the first one ends it. In "2024-01-02T03:04:05.678
    // RelayHub: first" the blank is at 23 and the message starts at 24.
    const int blank = lines[i].indexOf(QLatin1Char(' '));
    ASSERT_GT(blank, 0) << lines[i].toStdString();
    const QDateTime stamp = QDateTime::fromString(lines[i].left(blank), Qt::ISODateWithMs);
    ASSERT_TRUE(stamp.isValid()) << lines[i].toStdString();
    // Text without an offset parses as local time; a trailing "Z" would give UTC here.
    EXPECT_EQ(stamp.timeSpec(), Qt::LocalTime);
    EXPECT_GE(stamp, before);
    EXPECT_EQ(lines[i].mid(blank + 1), expected[i]);
  }
}

TEST_F(RelayFileLogTest, FileOverTheLimitIsReplacedByTheNewLine) {
  {
    QFile file(RelayFileLog::filePath());
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // One run of x with no line break, so the next entry joins it on the same line and the split
    // still gives two elements.
    file.write(QByteArray(RelayFileLog::kMaxFileBytes, 'x'));
  }
  RelayFileLog::write(QStringLiteral("RelayHub: at the limit"));
  EXPECT_EQ(fileLines().size(), 2);  // exactly at the limit: appended to the old content
  EXPECT_GT(QFile(RelayFileLog::filePath()).size(), RelayFileLog::kMaxFileBytes);

  // The size is judged before the new line is added. The previous write took the file past the
  // limit, so this one starts it afresh; appending would have given three elements.
  RelayFileLog::write(QStringLiteral("RelayHub: over the limit"));
  const QStringList lines = fileLines();
  ASSERT_EQ(lines.size(), 2);
  EXPECT_TRUE(lines[0].endsWith(QStringLiteral(" RelayHub: over the limit")));
}

TEST_F(RelayFileLogTest, WriteFailuresAreSwallowed) {
  // The folder is a plain file: the log file cannot be created.
  const QString blocker = dir_.filePath(QStringLiteral("blocker"));
  QFile file(blocker);
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  file.close();
  RelayFileLog::setFolder(blocker);
  EXPECT_NO_THROW(RelayFileLog::write(QStringLiteral("RelayHub: lost")));
  // Lets the failing write run before the folder is changed back and the next line is queued.
  testing::drainEvents();
  EXPECT_FALSE(QFile::exists(RelayFileLog::filePath()));
  // The chain goes on: the next line, to a folder that works, is written.
  RelayFileLog::setFolder(dir_.path());
  RelayFileLog::write(QStringLiteral("RelayHub: kept"));
  ASSERT_EQ(fileLines().size(), 2);
}

TEST_F(RelayFileLogTest, TheCallerNeverWaitsForTheDisk) {
  for (int i = 0; i < 200; ++i) RelayFileLog::write(QStringLiteral("RelayHub: %1").arg(i));
  // Nothing has run the event loop since the first write, so a file here would mean that a line
  // had not waited for it.
  EXPECT_FALSE(QFile::exists(RelayFileLog::filePath()));  // queued, not yet written
  const QStringList lines = fileLines();
  ASSERT_EQ(lines.size(), 201);
  for (int i = 0; i < 200; ++i) EXPECT_TRUE(lines[i].endsWith(QStringLiteral(" RelayHub: %1").arg(i))) << i;
}

TEST_F(RelayFileLogTest, DefaultsToTheDocumentsFolder) {
  RelayFileLog::setFolder(std::nullopt);
  EXPECT_EQ(RelayFileLog::filePath(),
            QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation) + QStringLiteral("/relay_diag.txt"));
}

}  // namespace
}  // namespace oklavo
