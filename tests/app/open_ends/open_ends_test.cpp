// The open-ends ledger: the application started as the host starts it (its
// registry, its root and its screens) leaves no declared port, hook, link,
// sink, factory or handler empty unless scripts/open_ends.txt names it with
// the capability that will fill it. See core/config/open_ends.h.

#include <gtest/gtest.h>

#include <QFile>
#include <QRegularExpression>
#include <map>

#include "core/config/open_ends.h"
#include "core/payment_flow/payment_handler_service.h"
#include "tests/support/running_app.h"

namespace oklavo {
namespace {

using namespace std::chrono_literals;

// One line of the ledger: "<name> — <capability>".
struct LedgerLine {
  // One-based row in the whole text, blank and comment rows included, so the number in a message
  // is the one an editor shows.
  int number = 0;
  QString name;
  QString capability;
};

// A row ends up in exactly one of the two lists or, if blank or a comment, in neither. The test of
// the running program starts its own report from problems, so an unreadable row fails it too.
struct Ledger {
  std::vector<LedgerLine> lines;
  QStringList problems;  // lines that cannot be read
};

// Blank lines and lines starting with "#" are comments. The name and the
// capability are separated by " — " (an em dash between blanks); " - " is
// taken too.
Ledger readLedger(const QString& text) {
  Ledger ledger;
  // Blanks are required on both sides, so a hyphen inside a name does not split it. Only the first
  // match is used; a later dash stays part of the capability. A row ending in a bare dash has lost
  // its trailing blank to trimmed(), does not match, and is reported as having no capability.
  static const QRegularExpression separator(QStringLiteral("\\s+(—|-)\\s+"));
  std::map<QString, int> seen;
  const QStringList rows = text.split(QLatin1Char('\n'));
  for (int i = 0; i < rows.size(); ++i) {
    const QString row = rows[i].trimmed();
    if (row.isEmpty() || row.startsWith(QLatin1Char('#'))) continue;
    const auto match = separator.match(row);
    // The name starts as the whole row, so that a row without a separator can still be quoted in
    // the message below.
    LedgerLine line{i + 1, row, QString()};
    if (match.hasMatch()) {
      line.name = row.left(match.capturedStart()).trimmed();
      line.capability = row.mid(match.capturedEnd()).trimmed();
    }
    if (line.capability.isEmpty()) {
      // The row and the name go in through one arg call, which fills both places in a single pass;
      // a "%3" inside the row would otherwise be replaced as well.
      ledger.problems << QStringLiteral("line %1 \"%2\": name the capability that will fill it: \"%3 — <capability>\"")
                             .arg(line.number)
                             .arg(row, line.name);
      continue;
    }
    // The first line of a name wins. Only accepted lines enter seen, so a line refused for its
    // missing capability does not block a later, complete line of the same name.
    if (const auto earlier = seen.find(line.name); earlier != seen.end()) {
      ledger.problems << QStringLiteral("line %1: \"%2\" is already on line %3; keep one of them")
                             .arg(line.number)
                             .arg(line.name)
                             .arg(earlier->second);
      continue;
    }
    seen[line.name] = line.number;
    ledger.lines.push_back(line);
  }
  return ledger;
}

// A file that cannot be opened and an empty file both give an empty string; the caller has to
// treat that as a failure.
QString ledgerText() {
  QFile file(QCoreApplication::applicationDirPath() + QStringLiteral("/data/" OKLAVO_TEST_DATA_DIR "/open_ends.txt"));
  if (!file.open(QIODevice::ReadOnly)) return QString();
  return QString::fromUtf8(file.readAll());
}

// The rows count as 1 comment, 2 blank, 3 pavo, 4 errorReport, 5 a sink without capability, 6 the
// same sink with one, 7 errorReport again. Rows 3, 4 and 6 are kept; 5 and 7 become the problems.
TEST(OpenEndsLedgerFile, LinesNameAnEndAndItsCapability) {
  const Ledger ledger = readLedger(QStringLiteral(
      "# comment\n\nPaymentDeviceGatewayFactory pavo — card terminals (PAVO)\n"
      "KitServices.errorReport - error reports\nErrorReportSink\nErrorReportSink — again\n"
      "KitServices.errorReport — twice\n"));
  ASSERT_EQ(ledger.lines.size(), 3u);
  EXPECT_EQ(ledger.lines[0].name, QStringLiteral("PaymentDeviceGatewayFactory pavo"));
  EXPECT_EQ(ledger.lines[0].capability, QStringLiteral("card terminals (PAVO)"));
  EXPECT_EQ(ledger.lines[1].capability, QStringLiteral("error reports"));
  EXPECT_EQ(ledger.lines[2].name, QStringLiteral("ErrorReportSink"));
  ASSERT_EQ(ledger.problems.size(), 2);
  EXPECT_TRUE(ledger.problems[0].contains(QStringLiteral("line 5"))) << ledger.problems[0].toStdString();
  EXPECT_TRUE(ledger.problems[1].contains(QStringLiteral("already on line 4"))) << ledger.problems[1].toStdString();
}

class OpenEndsLedger : public testing::RunningAppSuite {};

// Compares in both directions: each empty end needs a ledger line, and each ledger line needs an
// end that is declared and still empty. A line must therefore go as soon as its end is filled.
TEST_F(OpenEndsLedger, EveryEmptyEndIsNamedWithTheCapabilityThatWillFillIt) {
  const QString text = ledgerText();
  ASSERT_FALSE(text.isEmpty()) << "scripts/open_ends.txt was not copied next to the test (re-run cmake)";
  const Ledger ledger = readLedger(text);

  testing::startApp(*backend_, false);
  ASSERT_TRUE(testing::waitUntil([] { return testing::topRoute() == QLatin1String("PointOfSaleLoginRoute"); }, 10s))
      << testing::topRoute().toStdString();
  // The take-payment service is built on its first use; build it, so that
  // its hooks are known.
  ASSERT_TRUE(Locator::instance().get<PaymentHandlerService>());

  QStringList declared;
  for (const OpenEnds::End& end : OpenEnds::all()) declared << end.name;
  // With nothing declared, nothing could be unfilled either, and a ledger of comments alone would
  // pass without having checked anything.
  ASSERT_FALSE(declared.isEmpty());
  const QStringList unfilled = OpenEnds::unfilled();

  QStringList problems = ledger.problems;
  // The pointers lead into ledger.lines, which is const and outlives the map, so they stay valid.
  std::map<QString, const LedgerLine*> listed;
  for (const LedgerLine& line : ledger.lines) listed[line.name] = &line;
  for (const QString& name : unfilled) {
    if (!listed.count(name)) {
      problems << QStringLiteral("\"%1\" is empty in the running program: install it in app/composition/, or add "
                                 "the line \"%1 — <the capability that will fill it>\" to scripts/open_ends.txt")
                      .arg(name);
    }
  }
  for (const LedgerLine& line : ledger.lines) {
    // This has to be asked first: a misspelt name is not in unfilled either and would be reported
    // as filled.
    if (!declared.contains(line.name)) {
      problems << QStringLiteral("line %1: \"%2\" is no open end the code declares (see OKLAVO_OPEN_END in "
                                 "core/config/open_ends.h); fix the name or remove the line from scripts/open_ends.txt")
                      .arg(line.number)
                      .arg(line.name);
    } else if (!unfilled.contains(line.name)) {
      problems << QStringLiteral("line %1: \"%2\" is filled now (%3): remove the line from scripts/open_ends.txt")
                      .arg(line.number)
                      .arg(line.name, line.capability);
    }
  }
  // All differences are gathered and shown in one failure, so the ledger can be corrected in one
  // go.
  EXPECT_TRUE(problems.isEmpty()) << "The open-ends ledger (scripts/open_ends.txt) does not match the program:\n  "
                                  << problems.join(QStringLiteral("\n  ")).toStdString();
}

}  // namespace
}  // namespace oklavo
