#pragma once
// The amount of the next part of a split payment as the cashier enters it:
// digits and at most one "," as decimal separator, at most nine digits and two
// decimals. Worth an integer number of kuruş.

#include <QString>

namespace oklavo {

class AmountEntry {
 public:
  AmountEntry() = default;

  // The entry showing `kurus`: "123,45" for 12345, empty below 1.
  static AmountEntry fromKurus(long long kurus);
  // The entry built from free text typed into the amount field: other
  // characters are dropped, "." counts as ",", extra separators, a third
  // decimal and a tenth digit are dropped. Leading zeros stay.
  static AmountEntry fromTyped(const QString& text);

  // The entry after one keypad key: "0".."9", "." (shown as ",") or
  // "BACKSPACE". A refused key leaves the entry as it is.
  AmountEntry press(const QString& key) const;

  const QString& text() const { return text_; }
  bool isEmpty() const { return text_.isEmpty(); }
  // The amount in kuruş: "12," is 1200, "12,5" 1250, "0,05" 5.
  long long kurus() const;

  bool operator==(const AmountEntry&) const = default;

 private:
  explicit AmountEntry(QString text) : text_(std::move(text)) {}
  QString text_;
};

QString toString(const AmountEntry& entry);

}  // namespace oklavo
