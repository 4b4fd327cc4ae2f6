// The lookup behind the features' texts singletons: a table of keys and the
// functions of their texts, and what it gives for a key it does not know.

#include <gtest/gtest.h>

#include <QMetaObject>

#include "kit/widgets/keyed_texts.h"

namespace oklavo {
namespace {

namespace keyed_sample {
QString greeting() { return QStringLiteral("Merhaba"); }
QString farewell() { return QStringLiteral("Hoşça kal"); }
}  // namespace keyed_sample

// A fresh table with the same two entries is built for each call, so the tests differ only in the
// answer chosen for an unknown key. One entry takes its key from the macro, the other spells it
// out.
KeyedTextTable sampleTable(KeyedTextTable::Unknown unknown) {
  return KeyedTextTable(unknown, {
                                     OKLAVO_KEYED_TEXT(keyed_sample::greeting),
                                     {"goodbye", &keyed_sample::farewell},
                                 });
}

TEST(KeyedTexts, AFunctionNamedOnceIsTheKeyOfItsOwnName) {
  // What follows the last "::" is the key, however many scopes come before it; a name without "::"
  // is its own key. These are checked while compiling, so a wrong key stops the build.
  static_assert(KeyedText::keyOf("texts::history::title") == "title");
  static_assert(KeyedText::keyOf("h::title") == "title");
  static_assert(KeyedText::keyOf("title") == "title");
  const KeyedTextTable table = sampleTable(KeyedTextTable::Unknown::givesEmpty);
  EXPECT_EQ(table.text(QStringLiteral("greeting")), QStringLiteral("Merhaba"));
  // The qualified name handed to the macro is itself an unknown key, because only the bare
  // "greeting" was stored.
  EXPECT_EQ(table.text(QStringLiteral("keyed_sample::greeting")), QString());
}

TEST(KeyedTexts, AKeyWrittenOutGivesTheTextOfItsFunction) {
  const KeyedTextTable table = sampleTable(KeyedTextTable::Unknown::givesEmpty);
  EXPECT_EQ(table.text(QStringLiteral("goodbye")), QStringLiteral("Hoşça kal"));
  // A key written out replaces the function's name, so "farewell" finds nothing although its
  // function is in the table.
  EXPECT_EQ(table.text(QStringLiteral("farewell")), QString());
  QStringList keys = table.keys();
  // Sorted so that the comparison does not depend on the order in which the table lists its keys.
  keys.sort();
  EXPECT_EQ(keys, (QStringList{QStringLiteral("goodbye"), QStringLiteral("greeting")}));
}

TEST(KeyedTexts, AnUnknownKeyGivesWhatTheTableSays) {
  struct Case {
    KeyedTextTable::Unknown unknown;
    QString key;
    QString expected;
  };
  // "Greeting" differs from the stored key only in its capital letter, so under both settings it
  // proves that keys are matched exactly. A null key follows the same rule as any other unknown
  // one.
  const Case cases[] = {
      {KeyedTextTable::Unknown::givesKey, QStringLiteral("missing"), QStringLiteral("missing")},
      {KeyedTextTable::Unknown::givesKey, QStringLiteral("Greeting"), QStringLiteral("Greeting")},
      {KeyedTextTable::Unknown::givesKey, QString(), QString()},
      {KeyedTextTable::Unknown::givesEmpty, QStringLiteral("missing"), QString()},
      {KeyedTextTable::Unknown::givesEmpty, QStringLiteral("Greeting"), QString()},
      {KeyedTextTable::Unknown::givesEmpty, QString(), QString()},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(sampleTable(c.unknown).text(c.key), c.expected) << c.key.toStdString();
  }
}

// What QML calls: `text` through the meta-object of a derived singleton.
class SampleTexts : public KeyedTexts {
 public:
  SampleTexts() : KeyedTexts(table(), nullptr) {}

 private:
  // The base class receives this reference before any member of the derived class exists. A
  // function-local static is built on the first call and lives until the program ends, so the
  // table outlasts every instance.
  static const KeyedTextTable& table() {
    static const KeyedTextTable table = sampleTable(KeyedTextTable::Unknown::givesKey);
    return table;
  }
};

TEST(KeyedTexts, QmlCallsTextThroughTheMetaObject) {
  SampleTexts texts;
  for (const auto& [key, expected] : {std::pair{QStringLiteral("greeting"), QStringLiteral("Merhaba")},
                                      std::pair{QStringLiteral("missing"), QStringLiteral("missing")}}) {
    QString result;
    // The method is looked up by name at run time: invokeMethod returns false if no invokable
    // "text" takes a single QString, and the assert then stops before the result is read.
    // SampleTexts declares no Q_OBJECT, so the meta-object searched is the base's.
    ASSERT_TRUE(QMetaObject::invokeMethod(&texts, "text", Q_RETURN_ARG(QString, result), Q_ARG(QString, key)));
    EXPECT_EQ(result, expected);
  }
}

}  // namespace
}  // namespace oklavo
