/*
 * Keeps an amount as the text the cashier sees and converts it to and from integer kuruş. Entries
 * are built from a kuruş number, from free text or key by key; press returns a new entry and
 * leaves the old one unchanged. Both input paths apply the same limits on digits and decimals, and
 * kurus() works on the text with integers only, so no rounding takes place.
 */
#include "feature/sales/model/amount_entry.h"

#include <QList>
#include <optional>

namespace oklavo {
namespace {

constexpr int kMaxDigits = 9;
constexpr int kMaxDecimals = 2;
const QChar kSeparator = QLatin1Char(',');

bool isDigit(QChar c) { return c >= QLatin1Char('0') && c <= QLatin1Char('9'); }

int digitCount(const QString& text) {
  int n = 0;
  for (QChar c : text) n += isDigit(c) ? 1 : 0;
  return n;
}

// The text read as a non-negative integer; none when it is empty or holds
// anything but digits.
std::optional<long long> readInteger(const QString& text) {
  if (text.isEmpty()) return std::nullopt;
  bool ok = false;
  const long long value = text.toLongLong(&ok);
  if (!ok || value < 0) return std::nullopt;
  // toLongLong also accepts forms such as "+5", so each character is checked as well.
  for (QChar c : text)
    if (!isDigit(c)) return std::nullopt;
  return value;
}

}  // namespace

AmountEntry AmountEntry::fromKurus(long long kurus) {
  if (kurus < 1) return AmountEntry();
  // The remainder is padded to two digits: 5 gives "0,05", not "0,5".
  return AmountEntry(QStringLiteral("%1,%2").arg(kurus / 100).arg(kurus % 100, 2, 10, QLatin1Char('0')));
}

AmountEntry AmountEntry::fromTyped(const QString& text) {
  QString out;
  int digits = 0;
  int separatorAt = -1;
  for (const uint code : text.toUcs4()) {
    if (code >= U'0' && code <= U'9') {
      // For "1,23" the separator is at 1 and the size is 4, so 4 - 1 - 1 = 2 decimals are present
      // and a further digit is dropped.
      const bool decimalsFull = separatorAt >= 0 && out.size() - separatorAt - 1 >= kMaxDecimals;
      if (digits < kMaxDigits && !decimalsFull) {
        out.append(QChar(char16_t(code)));
        ++digits;
      }
    } else if (code == U',' || code == U'.') {
      if (separatorAt < 0) {
        // ",5" becomes "0,5"; the added zero does not count towards the nine digits here.
        if (digits == 0) out.append(QLatin1Char('0'));
        separatorAt = int(out.size());
        out.append(kSeparator);
      }
    }
  }
  return AmountEntry(out);
}

AmountEntry AmountEntry::press(const QString& key) const {
  if (key == QLatin1String("BACKSPACE")) {
    if (text_.isEmpty()) return *this;
    return AmountEntry(text_.left(text_.size() - 1));
  }
  if (key == QLatin1String(".")) {
    if (text_.contains(kSeparator)) return *this;
    if (text_.isEmpty()) return AmountEntry(QStringLiteral("0,"));
    return AmountEntry(text_ + kSeparator);
  }
  if (key.size() != 1 || !isDigit(key.front())) return *this;
  const int separatorAt = int(text_.indexOf(kSeparator));
  if (separatorAt >= 0 && text_.size() - separatorAt - 1 >= kMaxDecimals) return *this;
  if (digitCount(text_) >= kMaxDigits) return *this;
  // A lone zero is replaced, so "0" followed by "5" shows "5" and not "05".
  if (text_ == QLatin1String("0")) return AmountEntry(key);
  return AmountEntry(text_ + key);
}

long long AmountEntry::kurus() const {
  if (text_.isEmpty()) return 0;
  const int separatorAt = int(text_.indexOf(kSeparator));
  if (separatorAt < 0) return readInteger(text_).value_or(0) * 100;
  long long value = readInteger(text_.left(separatorAt)).value_or(0) * 100;
  // The decimals are filled up to two places before they are read: "12,5" gives "50", hence 1200 +
  // 50 = 1250, and "12," gives "00".
  QString decimals = text_.mid(separatorAt + 1);
  while (decimals.size() < kMaxDecimals) decimals.append(QLatin1Char('0'));
  if (const auto d = readInteger(decimals)) value += *d;
  return value;
}

QString toString(const AmountEntry& entry) { return QStringLiteral("AmountEntry(text: %1)").arg(entry.text()); }

}  // namespace oklavo
