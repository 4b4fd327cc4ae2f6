#pragma once
// Turkish texts of the shared parts of the sale screens: the basket total and
// its header, the scanner overlay, the customer and help buttons, the
// quick-add product dialog and the zero-price dialog.

#include <QString>

namespace oklavo::shared_parts_texts {

// ---- basket total and its header
inline QString parkReceipt() { return QStringLiteral("Fiş Beklet"); }
inline QString productSearchHint() { return QStringLiteral("Ürün veya Barkod Ara"); }
inline QString basketSearchHint() { return QStringLiteral("Sepette ara"); }
inline QString basketDiscount() { return QStringLiteral("İndirim"); }
// "İndirim (%10)"; `percent` is already formatted ("12,5").
inline QString basketDiscountLabelWithPercent(const QString& percent) {
  return QStringLiteral("İndirim (%") + percent + QStringLiteral(")");
}

// ---- scanner overlay
inline QString scannerCancel() { return QStringLiteral("Vazgeç"); }

// ---- zero-price dialog
inline QString zeroPriceTitle() { return QStringLiteral("Fiyat girilmemiş ürünler"); }
inline QString zeroPriceMessage() {
  return QStringLiteral(
      "Ödeme yapabilmek için aşağıdaki ürünlerin fiyatlarını girin, \"Fiyat güncelle\" ile kaydedin. "
      "Tüm fiyatlar güncellenmeden bu ekran kapatılamaz.");
}
inline QString zeroPriceClose() { return QStringLiteral("Kapat"); }
// "Tüm fiyatları güncelleyin (1/3)"
inline QString zeroPriceUpdateAll(int priced, int total) {
  return QStringLiteral("Tüm fiyatları güncelleyin (%1/%2)").arg(priced).arg(total);
}
inline QString zeroPriceUpdate() { return QStringLiteral("Güncelle"); }
inline QString zeroPriceDone() { return QStringLiteral("✓"); }
inline QString zeroPriceHint() { return QStringLiteral("0,00"); }
inline QString zeroPriceInvalid() { return QStringLiteral("Lütfen geçerli bir fiyat girin."); }
// "<name> fiyatı güncellendi."
inline QString zeroPriceUpdated(const QString& productName) {
  return productName + QStringLiteral(" fiyatı güncellendi.");
}

}  // namespace oklavo::shared_parts_texts
