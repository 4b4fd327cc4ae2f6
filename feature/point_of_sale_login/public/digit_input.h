#pragma once
// Digit-only input of the sign-in forms (sales point number, passwords, PIN).

#include <QString>
#include <algorithm>

namespace oklavo::digit_input {

inline bool isDigit(QChar c) { return c >= QLatin1Char('0') && c <= QLatin1Char('9'); }

inline bool allDigits(const QString& text) { return std::all_of(text.begin(), text.end(), isDigit); }

// The decimal digits of `typed`, in order, at most `maxLength` of them.
inline QString digitsOnly(const QString& typed, int maxLength) {
  QString out;
  for (QChar c : typed) {
    if (isDigit(c) && out.size() < maxLength) out.append(c);
  }
  return out;
}

}  // namespace oklavo::digit_input
