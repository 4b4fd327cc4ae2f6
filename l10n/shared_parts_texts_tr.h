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

}  // namespace oklavo::shared_parts_texts
