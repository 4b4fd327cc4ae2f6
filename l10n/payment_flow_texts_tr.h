#pragma once
// The Turkish texts of the take-payment flow, the sales and collection hub
// outcomes and the sale outcome notices.

#include <QString>

namespace oklavo::paymentflowtexts {

// Guards before a sale is started.
inline QString offline() { return QStringLiteral("İnternet bağlantısı yok. Bağlantı gelince tekrar deneyin."); }
inline QString earlierPaymentFinalized() { return QStringLiteral("Önceki ödeme tamamlanmış, sepet güncellendi."); }
inline QString pavoReceiptPrintPending() {
  return QStringLiteral(
      "PAVO'da yarım kalan bir fiş yazdırma işlemi var. Lütfen PAVO uygulamasında işlemi tamamlayın, sonra tekrar "
      "deneyin.");
}
inline QString pavoOperationRunning() {
  return QStringLiteral(
      "PAVO’da devam eden bir işlem var. Önce PAVO ekranındaki işlemi tamamlayın veya iptal edip Oklavo’ye dönün.");
}
// An earlier payment of the basket is still open (the partner app or the
// back-end has not settled it yet).
inline QString earlierPaymentStillOpen() {
  return QStringLiteral(
      "Bu sepetin önceki ödemesi henüz sonuçlanmadı. Ödeme uygulamasındaki işlem bitince sepet kendiliğinden "
      "güncellenir; sonra tekrar deneyin.");
}
inline QString staleCheckTitle() { return QStringLiteral("Önceki ödeme kontrol ediliyor…"); }
inline QString staleCheckMessage() { return QStringLiteral("Lütfen bekleyin, cihazdaki önceki işlem kontrol ediliyor."); }
inline QString cashShort() { return QStringLiteral("Alınan nakit tutarı toplam tutardan düşük."); }
// {total}, then "null" or "boş liste".
inline QString partialWithoutParts(const QString& total, bool emptyList) {
  return QStringLiteral("Parçalı ödeme (PaymentType.partial) parça listesi olmadan çağrıldı; satış reddedildi. Tutar: %1, partialParts: ")
             .arg(total) +
         (emptyList ? QStringLiteral("boş liste") : QStringLiteral("null"));
}
// "İşlem: <sale id or -> • Toplam: ₺<total>".
inline QString saleStartedSnack(const QString& saleId, const QString& total) {
  return QStringLiteral("İşlem: ") + saleId + QStringLiteral(" • Toplam: ₺") + total;
}
// "<device> için StartSale işlem numarası alınamadı."
inline QString noSaleIdForDevice(const QString& device) {
  return device + QStringLiteral(" için StartSale işlem numarası alınamadı.");
}

// Payment labels.
inline QString labelPartial() { return QStringLiteral("Parçalı"); }
inline QString labelCash() { return QStringLiteral("Nakit"); }
inline QString labelCreditCard() { return QStringLiteral("Kredi Kartı"); }
inline QString labelFoodCard() { return QStringLiteral("Yemek Kartı"); }
inline QString labelCurrentAccount() { return QStringLiteral("Açık Hesap"); }
inline QString labelBankTransfer() { return QStringLiteral("Havale/EFT"); }
inline QString labelLinkPayment() { return QStringLiteral("Link ile Ödeme"); }

// The master till.
inline QString masterPaymentRunning() { return QStringLiteral("Ödeme Master cihazda sürüyor. Master cihazı kontrol edin."); }
inline QString masterNotConnected() { return QStringLiteral("Master cihaza bağlı değil"); }
inline QString masterPaymentNotStarted() { return QStringLiteral("Ödeme Master cihazda başlatılamadı"); }
inline QString paymentSucceeded() { return QStringLiteral("Ödemeniz başarıyla tamamlandı."); }

// Failures of a started payment.
inline QString basketAlreadyPaid() { return QStringLiteral("Bu sepet zaten ödenmiş. Sepet yenilendi."); }
inline QString startSaleNoAnswer() {
  return QStringLiteral(
      "Ödeme başlatılamadı, sunucudan yanıt alınamadı. Lütfen internet bağlantınızı kontrol edip tekrar deneyin.");
}
inline QString noPermission() { return QStringLiteral("Bu işlem için yetkiniz bulunmuyor."); }
inline QString posDeviceUnreachable() {
  return QStringLiteral("POS cihazına ulaşılamıyor. POS cihazından çıkış yapıp tekrar giriniz.");
}
inline QString errorPrefix() { return QStringLiteral("Hata: "); }
// A road of this till whose part is not installed.
inline QString partnerAppUnavailable() { return QStringLiteral("Ödeme uygulaması bu kasada açılamıyor."); }
inline QString paymentDeviceUnavailable() { return QStringLiteral("Ödeme cihazı bu kasada kullanılamıyor."); }
inline QString paymentWithoutDeviceUnavailable() { return QStringLiteral("Cihazsız ödeme bu kasada kullanılamıyor."); }

// Outcomes pushed by the sales hub.
inline QString saleResultTimedOut() {
  return QStringLiteral(
      "Ödeme sonucu POS cihazından alınamadı. Satış tamamlanmış olabilir; satış geçmişini kontrol edin, tamamlanmadıysa "
      "tekrar deneyin.");
}
inline QString hubSaleSucceeded() { return QStringLiteral("Ödeme başarıyla tamamlandı."); }
inline QString hubSaleNotCompleted() { return QStringLiteral("İşlem tamamlanamadı. Sepetiniz korundu."); }

// Outcomes pushed by the collection hub.
inline QString collectionSucceeded() { return QStringLiteral("Tahsilat başarıyla tamamlandı."); }
inline QString collectionNotCompleted() { return QStringLiteral("Tahsilat tamamlanamadı."); }

// A terminal payment the till could not bring to an outcome.
inline QString devicePaymentUnresolved() {
  return QStringLiteral("Ödeme sonucu belirsiz. Lütfen tekrar ödeme yapmayın ve işlem durumunu kontrol edin.");
}
inline QString devicePaymentCancelled() { return QStringLiteral("Ödeme iptal edildi."); }
inline QString devicePaymentFailed(const QString& device) { return device + QStringLiteral(" ödeme başarısız."); }
inline QString devicePaymentThanks() { return QStringLiteral("\nBizi tercih ettiğiniz için teşekkür ederiz."); }

}  // namespace oklavo::paymentflowtexts
