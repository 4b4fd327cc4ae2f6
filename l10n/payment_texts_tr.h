#pragma once
// The Turkish texts of the payment core: split-payment plan checks, pending
// payment and recovery reasons.

#include <QString>

namespace oklavo::paymenttexts {

inline QString planSaleIdEmpty() { return QStringLiteral("saleId boş olamaz."); }
inline QString planNoParts() { return QStringLiteral("Plan en az bir parça içermelidir."); }
inline QString planTotalInvalid() { return QStringLiteral("Satış toplam tutarı geçerli bir sayı olmalıdır."); }
inline QString planPartAmountInvalid() { return QStringLiteral("Parça tutarı sıfırdan büyük olmalıdır."); }
inline QString planPartPartialType() {
  return QStringLiteral("PaymentType.partial bir parça tahsilat yöntemi değildir.");
}
// {parts}, {total}: the two sums.
inline QString planSumMismatch(const QString& parts, const QString& total) {
  return QStringLiteral("Parça tutarları toplamı satış toplamına eşit olmalıdır (parçalar: %1, satış: %2).")
      .arg(parts, total);
}

}  // namespace oklavo::paymenttexts

namespace oklavo::paymenttexts {

// Payment without a terminal and the invoice check before it.
inline QString paymentSucceededPrefix() { return QStringLiteral("Ödemeniz başarıyla tamamlandı.\n"); }
inline QString paymentCommitFailedPrefix() { return QStringLiteral("Ödeme onaylanırken hata oluştu: "); }
inline QString invoiceServiceUnreachable() {
  return QStringLiteral("Fatura servisine ulaşılamadı, satış yapılamıyor.");
}
inline QString invoiceNotCreated() { return QStringLiteral("Fatura oluşturulamadı, arka planda tekrar denenecek"); }
inline QString invoicePrefix() { return QStringLiteral("Fatura: "); }
inline QString documentTypeInvoice() { return QStringLiteral("Fatura"); }
inline QString documentTypeEInvoice() { return QStringLiteral("e-Fatura"); }
inline QString documentTypeEArchive() { return QStringLiteral("e-Arşiv"); }

}  // namespace oklavo::paymenttexts
