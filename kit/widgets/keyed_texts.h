#pragma once
// A screen's texts for QML by key, as a singleton of its feature:
// `HistoryTexts.text("title")`. The feature's class derives from KeyedTexts,
// lists its keys and their texts in a KeyedTextTable and says there what an
// unknown key gives; the lookup is this one.
//
//   static const KeyedTextTable table(KeyedTextTable::Unknown::givesKey, {
//       OKLAVO_KEYED_TEXT(home_texts::salesModule),      // key "salesModule"
//       {"dashboardSection", &home_texts::dashboardModule},
//   });

#include <QHash>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QtQml/qqmlregistration.h>
#include <initializer_list>
#include <string_view>

namespace oklavo {

// One key and the function that gives its text.
struct KeyedText {
  std::string_view key;
  QString (*produce)();

  // The last part of a qualified function name: its key.
  static constexpr std::string_view keyOf(std::string_view function) {
    const std::size_t colon = function.rfind(':');
    return colon == std::string_view::npos ? function : function.substr(colon + 1);
  }
};

// A text's function as the key of its own name, so that the name is written
// once: OKLAVO_KEYED_TEXT(texts::history::title) is the key "title".
#define OKLAVO_KEYED_TEXT(function) \
  ::oklavo::KeyedText { ::oklavo::KeyedText::keyOf(#function), &function }

class KeyedTextTable {
 public:
  // What `text` gives for a key not in the table.
  enum class Unknown { givesKey, givesEmpty };

  KeyedTextTable(Unknown unknown, std::initializer_list<KeyedText> texts);

  QString text(const QString& key) const;
  // The keys of the table, in no order.
  QStringList keys() const { return texts_.keys(); }

 private:
  QHash<QString, QString (*)()> texts_;
  Unknown unknown_;
};

// The base of a feature's texts singleton; the derived class, with its own
// Q_OBJECT, QML_ELEMENT and QML_SINGLETON, hands its table over. It names
// this base with its namespace (`public oklavo::KeyedTexts`): Qt 6.4's type
// registrar finds a base class of another module only by its full name, and
// without it the type has no `text` for QML's tools.
class KeyedTexts : public QObject {
  Q_OBJECT
  QML_ANONYMOUS

 public:
  Q_INVOKABLE QString text(const QString& key) const { return table_.text(key); }
  QStringList keys() const { return table_.keys(); }

 protected:
  // `table` outlives the object: a static one of the derived class.
  KeyedTexts(const KeyedTextTable& table, QObject* parent) : QObject(parent), table_(table) {}

 private:
  const KeyedTextTable& table_;
};

}  // namespace oklavo
