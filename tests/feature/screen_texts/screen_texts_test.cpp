// The screens' text singletons for QML (`HistoryTexts.text("title")` and the
// like): a key gives its text, and an unknown key gives what each singleton
// promises, the key itself or an empty text.

#include <gtest/gtest.h>

#include <QDirIterator>
#include <QFile>
#include <QRegularExpression>
#include <functional>
#include <map>

#include "feature/customer_detail/view/customer_detail_texts.h"
#include "feature/customers/view/customer_texts.h"
#include "feature/dashboard/view/dashboard_texts.h"
#include "feature/history/view/history_texts.h"
#include "feature/home/view/home_texts.h"
#include "feature/receipt_park/view/receipt_park_texts.h"
#include "feature/sales/view/payment/payment_screen_texts.h"
#include "l10n/customer_detail_texts_tr.h"
#include "l10n/customer_texts_tr.h"
#include "l10n/history_texts_tr.h"
#include "l10n/home_texts_tr.h"
#include "l10n/payment_screen_texts_tr.h"
#include "l10n/receipt_park_texts_tr.h"

namespace oklavo {
namespace {

template <typename Texts>
QString screenTextOf(const QString& key) {
  const Texts texts;
  return texts.text(key);
}

struct ScreenTextCase {
  const char* singleton;
  std::function<QString(const QString&)> text;
  const char* key;
  QString expected;
  // What `text` gives for a key it does not know: the key, or else empty.
  bool unknownGivesKey;
};

const std::vector<ScreenTextCase>& screenTextCases() {
  static const std::vector<ScreenTextCase> cases{
      {"HistoryTexts", screenTextOf<HistoryTexts>, "title", texts::history::title(), false},
      {"HistoryTexts", screenTextOf<HistoryTexts>, "invoiceUnpaid", texts::history::invoiceUnpaid(), false},
      {"HistoryTexts", screenTextOf<HistoryTexts>, "loadFailedWrongShape", texts::history::loadFailedWrongShape(),
       false},
      {"ReceiptParkTexts", screenTextOf<ReceiptParkTexts>, "screenTitle", texts::receipt_park::screenTitle(), true},
      {"ReceiptParkTexts", screenTextOf<ReceiptParkTexts>, "categoryNameHint", texts::receipt_park::categoryNameHint(),
       true},
      {"CustomerTexts", screenTextOf<CustomerTexts>, "operationFailed", customer_texts::operationFailed(), true},
      {"CustomerTexts", screenTextOf<CustomerTexts>, "listTitle", customer_texts::listTitle(), true},
      {"CustomerDetailTexts", screenTextOf<CustomerDetailTexts>, "collect", texts::customer_detail::collect(), true},
      {"CustomerDetailTexts", screenTextOf<CustomerDetailTexts>, "unknownPayment",
       texts::customer_detail::unknownPayment(), true},
      {"HomeTexts", screenTextOf<HomeTexts>, "salesModule", home_texts::salesModule(), true},
      {"HomeTexts", screenTextOf<HomeTexts>, "productName", home_texts::productName(), true},
      {"DashboardTexts", screenTextOf<DashboardTexts>, "dashboardSection", home_texts::dashboardModule(), true},
      {"DashboardTexts", screenTextOf<DashboardTexts>, "transactionsSection", home_texts::transactionsModule(), true},
      {"DashboardTexts", screenTextOf<DashboardTexts>, "customersSection", home_texts::customersModule(), true},
      {"PaymentTexts", screenTextOf<PaymentScreenTexts>, "complete", texts::payment_screen::complete(), false},
      {"PaymentTexts", screenTextOf<PaymentScreenTexts>, "selected", texts::payment_screen::selected(), false},
  };
  return cases;
}

TEST(ScreenTexts, AKeyGivesItsText) {
  for (const ScreenTextCase& c : screenTextCases()) {
    EXPECT_EQ(c.text(QString::fromLatin1(c.key)), c.expected) << c.singleton << " " << c.key;
    EXPECT_FALSE(c.expected.isEmpty()) << c.singleton << " " << c.key;
  }
}

TEST(ScreenTexts, AnUnknownKeyGivesTheKeyOrNothingAsEachSingletonSays) {
  for (const ScreenTextCase& c : screenTextCases()) {
    const QString unknown = QStringLiteral("noSuchKey");
    EXPECT_EQ(c.text(unknown), c.unknownGivesKey ? unknown : QString()) << c.singleton;
    EXPECT_EQ(c.text(QString()), QString()) << c.singleton;
  }
}

// The key is matched as written: another case is an unknown key.
TEST(ScreenTexts, KeysAreMatchedCaseSensitively) {
  for (const ScreenTextCase& c : screenTextCases()) {
    const QString upper = QString::fromLatin1(c.key).toUpper();
    EXPECT_EQ(c.text(upper), c.unknownGivesKey ? upper : QString()) << c.singleton << " " << c.key;
  }
}

// The keys the compiled screens ask each singleton for as written
// (`HistoryTexts.text("title")`), from the QML files in the resources.
std::map<QString, QStringList> literalKeysOfTheScreens() {
  static const QRegularExpression call(QStringLiteral(R"re(\b(\w+Texts)\.text\("([^"]*)"\))re"));
  std::map<QString, QStringList> keys;
  QDirIterator files(QStringLiteral(":/Oklavo"), {QStringLiteral("*.qml")}, QDir::Files,
                     QDirIterator::Subdirectories);
  while (files.hasNext()) {
    QFile file(files.next());
    if (!file.open(QIODevice::ReadOnly)) continue;
    const QString source = QString::fromUtf8(file.readAll());
    for (auto match = call.globalMatch(source); match.hasNext();) {
      const auto found = match.next();
      keys[found.captured(1)].append(found.captured(2));
    }
  }
  return keys;
}

// A key mistyped in a screen would show the key or nothing: every key a
// screen names has a text of its own.
TEST(ScreenTexts, EveryKeyTheScreensNameHasItsText) {
  const std::map<QString, QStringList> keys = literalKeysOfTheScreens();
  QStringList checked;
  for (const ScreenTextCase& c : screenTextCases()) {
    if (checked.contains(QString::fromLatin1(c.singleton))) continue;
    checked.append(QString::fromLatin1(c.singleton));
    const auto it = keys.find(QString::fromLatin1(c.singleton));
    ASSERT_NE(it, keys.end()) << c.singleton;
    EXPECT_FALSE(it->second.isEmpty()) << c.singleton;
    for (const QString& key : it->second) {
      const QString text = c.text(key);
      EXPECT_FALSE(text.isEmpty()) << c.singleton << " " << key.toStdString();
      EXPECT_NE(text, key) << c.singleton << " " << key.toStdString();
    }
  }
}

}  // namespace
}  // namespace oklavo
