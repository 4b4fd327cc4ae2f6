// The screens' text singletons for QML (`HistoryTexts.text("title")` and the
// like): a key gives its text, and an unknown key gives what each singleton
// promises, the key itself or an empty text.

#include <gtest/gtest.h>

#include <QDirIterator>
#include <QFile>
#include <QRegularExpression>
#include <functional>
#include <map>
#include <stdexcept>
#include <vector>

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

// One of the singletons, as QML sees it.
struct ScreenTextsSingleton {
  // Must be spelled as QML spells the singleton, not as the C++ class: literal keys collected from
  // the screens are looked up by this name, so the class PaymentScreenTexts is listed as
  // "PaymentTexts".
  const char* name;
  std::function<QString(const QString&)> text;
  std::function<QStringList()> keys;
  // What `text` gives for a key it does not know: the key, or else empty.
  bool unknownGivesKey;
};

// Wraps a texts class in type-erased calls so that one loop can go over unrelated classes. Each
// call builds a fresh Texts, so the class must be default constructible and its answers must not
// depend on earlier calls.
template <typename Texts>
ScreenTextsSingleton singletonOf(const char* name, bool unknownGivesKey) {
  return {name, [](const QString& key) { return Texts().text(key); }, [] { return Texts().keys(); },
          unknownGivesKey};
}

// Built on first use and kept until the program ends, so the references that singletonNamed hands
// out stay valid. A singleton added here is picked up by all the loops over this table, including
// the one that expects a screen to name it.
const std::vector<ScreenTextsSingleton>& screenTextsSingletons() {
  static const std::vector<ScreenTextsSingleton> singletons{
      singletonOf<HistoryTexts>("HistoryTexts", false),
      singletonOf<ReceiptParkTexts>("ReceiptParkTexts", true),
      singletonOf<CustomerTexts>("CustomerTexts", true),
      singletonOf<CustomerDetailTexts>("CustomerDetailTexts", true),
      singletonOf<HomeTexts>("HomeTexts", true),
      singletonOf<DashboardTexts>("DashboardTexts", true),
      singletonOf<PaymentScreenTexts>("PaymentTexts", false),
  };
  return singletons;
}

// Finds the entry by the characters of the name, not by pointer. A name missing from the table
// throws, so a typo in a case fails the test that uses it instead of skipping the case.
const ScreenTextsSingleton& singletonNamed(const char* name) {
  for (const ScreenTextsSingleton& singleton : screenTextsSingletons()) {
    if (qstrcmp(singleton.name, name) == 0) return singleton;
  }
  throw std::invalid_argument(name);
}

struct ScreenTextCase {
  const char* singleton;
  const char* key;
  QString expected;
};

// Samples with the expected text taken straight from the l10n functions, so rewording a text needs
// no change here. Key and function names may differ: DashboardTexts answers "dashboardSection"
// with home_texts::dashboardModule().
const std::vector<ScreenTextCase>& screenTextCases() {
  static const std::vector<ScreenTextCase> cases{
      {"HistoryTexts", "title", texts::history::title()},
      {"HistoryTexts", "invoiceUnpaid", texts::history::invoiceUnpaid()},
      {"HistoryTexts", "loadFailedWrongShape", texts::history::loadFailedWrongShape()},
      {"ReceiptParkTexts", "screenTitle", texts::receipt_park::screenTitle()},
      {"ReceiptParkTexts", "categoryNameHint", texts::receipt_park::categoryNameHint()},
      {"CustomerTexts", "operationFailed", customer_texts::operationFailed()},
      {"CustomerTexts", "listTitle", customer_texts::listTitle()},
      {"CustomerDetailTexts", "collect", texts::customer_detail::collect()},
      {"CustomerDetailTexts", "unknownPayment", texts::customer_detail::unknownPayment()},
      {"HomeTexts", "salesModule", home_texts::salesModule()},
      {"HomeTexts", "productName", home_texts::productName()},
      {"DashboardTexts", "dashboardSection", home_texts::dashboardModule()},
      {"DashboardTexts", "transactionsSection", home_texts::transactionsModule()},
      {"DashboardTexts", "customersSection", home_texts::customersModule()},
      {"PaymentTexts", "complete", texts::payment_screen::complete()},
      {"PaymentTexts", "selected", texts::payment_screen::selected()},
  };
  return cases;
}

TEST(ScreenTexts, AKeyGivesItsText) {
  for (const ScreenTextCase& c : screenTextCases()) {
    EXPECT_EQ(singletonNamed(c.singleton).text(QString::fromLatin1(c.key)), c.expected) << c.singleton << " " << c.key;
    // Two empty texts would compare equal above, and some singletons answer an unknown key with an
    // empty text, so the expected text must not be empty.
    EXPECT_FALSE(c.expected.isEmpty()) << c.singleton << " " << c.key;
  }
}

TEST(ScreenTexts, AnUnknownKeyGivesTheKeyOrNothingAsEachSingletonSays) {
  const QString unknown = QStringLiteral("noSuchKey");
  for (const ScreenTextsSingleton& singleton : screenTextsSingletons()) {
    EXPECT_EQ(singleton.text(unknown), singleton.unknownGivesKey ? unknown : QString()) << singleton.name;
    // For an empty key both promises come to the same empty answer, so no case distinction is
    // needed.
    EXPECT_EQ(singleton.text(QString()), QString()) << singleton.name;
  }
}

// The key is matched as written: another case is an unknown key.
TEST(ScreenTexts, KeysAreMatchedCaseSensitively) {
  for (const ScreenTextCase& c : screenTextCases()) {
    const ScreenTextsSingleton& singleton = singletonNamed(c.singleton);
    // Each sample key has a lower-case letter, so the upper-case form always differs: "title"
    // becomes "TITLE", for which HistoryTexts must give an empty text, while ReceiptParkTexts must
    // give "SCREENTITLE" back as it stands.
    const QString upper = QString::fromLatin1(c.key).toUpper();
    EXPECT_EQ(singleton.text(upper), singleton.unknownGivesKey ? upper : QString()) << c.singleton << " " << c.key;
  }
}

// Every key of a singleton's table has a text of its own.
TEST(ScreenTexts, EveryKeyOfATableHasItsText) {
  for (const ScreenTextCase& c : screenTextCases()) {
    // Ties the samples to keys(): a key that text() answers but keys() leaves out would escape the
    // loop below.
    EXPECT_TRUE(singletonNamed(c.singleton).keys().contains(QString::fromLatin1(c.key))) << c.singleton << " " << c.key;
  }
  for (const ScreenTextsSingleton& singleton : screenTextsSingletons()) {
    const QStringList keys = singleton.keys();
    // With no keys the inner loop would check nothing and still pass.
    EXPECT_FALSE(keys.isEmpty()) << singleton.name;
    for (const QString& key : keys) {
      const QString text = singleton.text(key);
      EXPECT_FALSE(text.isEmpty()) << singleton.name << " " << key.toStdString();
      // Together with the check above this covers both ways of not knowing a key, an empty text or
      // the key itself. It also means that no text may be spelled exactly like its key.
      EXPECT_NE(text, key) << singleton.name << " " << key.toStdString();
    }
  }
}

// The keys the compiled screens ask each singleton for as written
// (`HistoryTexts.text("title")`), from the QML files in the resources.
std::map<QString, QStringList> literalKeysOfTheScreens() {
  // Capture 1 is the singleton and capture 2 the key: HistoryTexts.text("title") gives
  // "HistoryTexts" and "title". Only a double-quoted literal right inside the parentheses matches,
  // so keys computed at run time or written in single quotes are not collected.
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
      // The first hit for a singleton creates its list. Repeats are kept, so a key used on two
      // screens is checked twice.
      keys[found.captured(1)].append(found.captured(2));
    }
  }
  return keys;
}

// A key mistyped in a screen would show the key or nothing: every key a
// screen names has a text of its own.
TEST(ScreenTexts, EveryKeyTheScreensNameHasItsText) {
  const std::map<QString, QStringList> keys = literalKeysOfTheScreens();
  for (const ScreenTextsSingleton& singleton : screenTextsSingletons()) {
    const auto it = keys.find(QString::fromLatin1(singleton.name));
    // Stops before the end iterator is dereferenced below. It also keeps the test from passing on
    // nothing when no screen was found, and so requires each listed singleton to be asked for at
    // least one literal key.
    ASSERT_NE(it, keys.end()) << singleton.name;
    EXPECT_FALSE(it->second.isEmpty()) << singleton.name;
    for (const QString& key : it->second) {
      const QString text = singleton.text(key);
      EXPECT_FALSE(text.isEmpty()) << singleton.name << " " << key.toStdString();
      EXPECT_NE(text, key) << singleton.name << " " << key.toStdString();
    }
  }
}

}  // namespace
}  // namespace oklavo
