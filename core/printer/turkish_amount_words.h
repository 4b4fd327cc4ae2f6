#pragma once
// A lira amount in upper-case Turkish words with its kuruş, as receipts
// repeat the grand total after "YALNIZ: ". The amount is first turned into
// whole kuruş (× 100, rounded half away from zero); a negative amount is
// written as its magnitude and one that is not finite as zero. Each number is
// one word without separators: 1234.56 gives "BİNİKİYÜZOTUZDÖRT TL ELLİALTI
// KURUŞ".

#include <QString>
#include <QtGlobal>

namespace oklavo {

class TurkishAmountWords {
 public:
  static QString lira(double amount);
  // The same from whole kuruş (negative ones as their magnitude).
  static QString fromKurus(qint64 kurus);
  // A non-negative whole number in words; up to five groups of three digits
  // (trillions), higher digits ignored.
  static QString number(qint64 n);

 private:
  static QString group(int g);
};

}  // namespace oklavo
