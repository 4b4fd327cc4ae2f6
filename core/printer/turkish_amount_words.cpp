/*
 * Spells an amount in capital Turkish words by integer arithmetic on a count of kuruş. Amounts
 * held as a double are rounded to that count first, and the count is split by 100 into two numbers
 * that are spelled independently. Each number is cut into groups of three digits and written from
 * the highest group down, the word tables supplying digits, tens and scales.
 */
#include "core/printer/turkish_amount_words.h"

#include <cmath>
#include <limits>

#include "l10n/receipt_texts_tr.h"

namespace oklavo {

namespace {

// Entry 0 is empty, so a zero digit adds nothing to the word. The index is not checked and must be
// 0 to 9; group() passes single decimal digits only.
const QString& ones(int i) {
  static const QString words[10] = {QString(),          QStringLiteral("BİR"),  QStringLiteral("İKİ"),
                                    QStringLiteral("ÜÇ"),   QStringLiteral("DÖRT"), QStringLiteral("BEŞ"),
                                    QStringLiteral("ALTI"), QStringLiteral("YEDİ"), QStringLiteral("SEKİZ"),
                                    QStringLiteral("DOKUZ")};
  return words[i];
}

const QString& tens(int i) {
  static const QString words[10] = {QString(),             QStringLiteral("ON"),     QStringLiteral("YİRMİ"),
                                    QStringLiteral("OTUZ"),  QStringLiteral("KIRK"),   QStringLiteral("ELLİ"),
                                    QStringLiteral("ALTMIŞ"), QStringLiteral("YETMİŞ"), QStringLiteral("SEKSEN"),
                                    QStringLiteral("DOKSAN")};
  return words[i];
}

const QString& scale(int i) {
  static const QString words[5] = {QString(), QStringLiteral("BİN"), QStringLiteral("MİLYON"),
                                   QStringLiteral("MİLYAR"), QStringLiteral("TRİLYON")};
  return words[i];
}

}  // namespace

QString TurkishAmountWords::lira(double amount) {
  if (!std::isfinite(amount)) amount = 0.0;
  const double scaled = std::round(std::fabs(amount) * 100.0);
  // Beyond what a whole kuruş count holds the digits above the fifth group
  // are ignored anyway; keep the count in range.
  const double limit = double(std::numeric_limits<qint64>::max() / 2);
  // The cap must come before the cast, because converting a double outside the qint64 range is
  // undefined.
  return fromKurus(qint64(scaled > limit ? limit : scaled));
}

QString TurkishAmountWords::fromKurus(qint64 kurus) {
  // The smallest qint64 has no positive counterpart, so negating it would overflow; the largest
  // value stands in for it.
  if (kurus < 0) kurus = kurus == std::numeric_limits<qint64>::min() ? std::numeric_limits<qint64>::max() : -kurus;
  // Both parts are written even when zero: 500 splits into 5 and 0, and the 0 becomes the zero
  // word.
  return number(kurus / 100) + receipttexts::liraInWords() + number(kurus % 100) + receipttexts::kurusInWords();
}

QString TurkishAmountWords::number(qint64 n) {
  if (n <= 0) return receipttexts::zeroWord();
  int groups[5] = {0, 0, 0, 0, 0};
  for (int i = 0; i < 5; ++i) {
    groups[i] = int(n % 1000);
    n /= 1000;
  }
  QString words;
  for (int i = 4; i >= 0; --i) {
    if (groups[i] == 0) continue;
    // One thousand is "BİN" without a leading "BİR": 1000 gives "BİN", while 21001 has the groups
    // 21 and 1 and gives "YİRMİBİRBİNBİR".
    if (i == 1 && groups[i] == 1) {
      words += scale(1);
      continue;
    }
    words += group(groups[i]) + scale(i);
  }
  // All five groups can be zero for a positive n, as with 10^15, whose only digit lies above them.
  return words.isEmpty() ? receipttexts::zeroWord() : words;
}

QString TurkishAmountWords::group(int g) {
  QString words;
  const int hundreds = g / 100;
  // A single hundred takes no "BİR" in front, so 100 is the hundred word alone and 200 is "İKİ"
  // followed by it.
  if (hundreds == 1) {
    words += receipttexts::hundredWord();
  } else if (hundreds > 1) {
    words += ones(hundreds) + receipttexts::hundredWord();
  }
  words += tens((g % 100) / 10);
  words += ones(g % 10);
  return words;
}

}  // namespace oklavo
