#pragma once
// The initials shown on a product tile that has no image, and the Turkish
// upper-casing they (and the receipt printer) use.

#include <QString>

namespace oklavo {

class ProductShortCode {
 public:
  // "Kola Gazoz 330 ml" -> "KG", "2 Adet Çay" -> "AÇ", "ice tea" -> "İT",
  // "Su" -> "SU", "12345" -> "12", "(Yeni) ürün" -> "(Ü".
  static QString productShortCode(const QString& name);

  // Turkish upper case: "i" becomes "İ" and "ı" becomes "I", then the rest
  // is upper-cased.
  static QString upperTr(const QString& text);
};

}  // namespace oklavo
