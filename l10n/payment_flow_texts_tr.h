#pragma once
// The Turkish texts of the take-payment flow, the sales and collection hub
// outcomes and the sale outcome notices.

#include <QString>
#include <cmath>

#include "core/utils/formatters.h"
#include "l10n/app_localizations.h"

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
// When the basket's earlier payment started ("HH:mm"), its amount (empty:
// not known) and from when the cashier may end the wait (empty: not yet
// known).
inline QString earlierPaymentStartedAt(const QString& startedAt, const QString& amount, const QString& endableAt) {
  QString text = QStringLiteral("Ödemenin başladığı saat: ") + startedAt;
  if (!amount.isEmpty()) text += QStringLiteral(" (₺") + amount + QLatin1Char(')');
  text += QLatin1Char('.');
  if (!endableAt.isEmpty()) {
    text += QStringLiteral(" Sonuç gelmezse beklemeyi saat ") + endableAt + QStringLiteral(" itibarıyla sonlandırabilirsiniz.");
  }
  return text;
}
// The way out of an earlier payment that stays open: the question, its
// buttons, and what the cashier reads after it.
inline QString endEarlierPaymentTitle() { return QStringLiteral("Önceki Ödeme Sonuçlanmadı"); }
inline QString endEarlierPaymentConfirm() { return QStringLiteral("Beklemeyi Sonlandır"); }
inline QString endEarlierPaymentCancel() { return QStringLiteral("Beklemeye Devam Et"); }
inline QString basketPaymentLabel(const QString& startedAt, const QString& amount) {
  return QStringLiteral("Bu sepetin saat ") + startedAt + QStringLiteral(" itibarıyla bekleyen ") +
         (amount.isEmpty() ? QString() : QStringLiteral("₺") + amount + QStringLiteral(" tutarındaki "));
}
inline QString endEarlierPaymentOffer(const QString& startedAt, const QString& amount) {
  return basketPaymentLabel(startedAt, amount) +
         QStringLiteral(
             "ödemesi ödeme uygulamasında hâlâ sonuçlanmadı.\n\nBeklemeyi sonlandırırsanız ödeme durumu ödeme servisine "
             "yeniden sorulur: ödeme alınmadıysa satış ödenmedi olarak kaydedilir ve sepet yeniden ödenebilir; ödeme "
             "alındıysa satış ödenmiş olarak kaydedilir.\n\nÖdeme uygulaması işlemi bundan sonra yine de "
             "tamamlayabilir: o zaman kasa bunu hemen gösterir ve ödemenin iadesini sunar.");
}
inline QString earlierPaymentEnded(const QString& startedAt, const QString& amount) {
  return QStringLiteral("Önceki ödeme alınmadı. ") + basketPaymentLabel(startedAt, amount) +
         QStringLiteral("ödemesi ödenmedi olarak kaydedildi; sepeti yeniden ödeyebilirsiniz. Ödeme uygulaması işlemi "
                        "sonradan tamamlarsa kasa bunu hemen gösterir.");
}
// The payment the app took after the basket's sale was booked not paid
// waits for the cashier's choice.
inline QString latePaymentHoldsBasket() {
  return QStringLiteral(
      "Bu sepetin ödenmedi olarak kaydedilen önceki ödemesi ödeme uygulamasında sonradan alındı. Tekrar ödeme almadan "
      "önce bu ödemeyi iade edin ya da sepetin ödemesi olarak kaydedin.");
}
inline QString earlierPaymentNotEnded(const QString& startedAt, const QString& amount) {
  return basketPaymentLabel(startedAt, amount) +
         QStringLiteral("ödemesinin sonucu şu an kaydedilemedi; sunucuya ulaşılınca yeniden denenecek. Lütfen bu sepet "
                        "için tekrar ödeme almayın.");
}
// An earlier terminal sale of the till was booked not paid; the new payment
// goes on.
inline QString earlierPaymentNotTaken() {
  return QStringLiteral("Önceki ödeme alınmadı; satış ödenmedi olarak kaydedildi. Yeni ödeme başlatılıyor.");
}
inline QString staleCheckTitle() { return AppLocalizationsProvider::current().basketPreviousPaymentCheckTitle(); }
inline QString staleCheckMessage() { return AppLocalizationsProvider::current().basketPreviousPaymentCheckMessage(); }
// The partner road's own words: its earlier payment runs in the payment app.
inline QString partnerCheckMessage() {
  return QStringLiteral("Lütfen bekleyin, ödeme uygulamasındaki önceki işlem kontrol ediliyor.");
}
inline QString cashShort() { return AppLocalizationsProvider::current().paymentCashShort(); }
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

// Pay pressed again while this till's payment still runs.
inline QString paymentAlreadyRunning() {
  return QStringLiteral("Bir ödeme zaten sürüyor. Sonucu ekranda görünene kadar bekleyin.");
}

// Payment labels.
inline QString labelPartial() { return AppLocalizationsProvider::current().paymentLabelPartial(); }
inline QString labelCash() { return AppLocalizationsProvider::current().paymentLabelCash(); }
inline QString labelCreditCard() { return AppLocalizationsProvider::current().paymentLabelCreditCard(); }
inline QString labelFoodCard() { return QStringLiteral("Yemek Kartı"); }
inline QString labelCurrentAccount() { return AppLocalizationsProvider::current().paymentLabelCurrentAccount(); }
inline QString labelBankTransfer() { return QStringLiteral("Havale/EFT"); }
inline QString labelLinkPayment() { return QStringLiteral("Link ile Ödeme"); }

// The master till.
inline QString masterPaymentRunning() { return QStringLiteral("Ödeme Master cihazda sürüyor. Master cihazı kontrol edin."); }
inline QString masterNotConnected() { return QStringLiteral("Master cihaza bağlı değil"); }
inline QString masterPaymentNotStarted() { return QStringLiteral("Ödeme Master cihazda başlatılamadı"); }
inline QString paymentSucceeded() { return QStringLiteral("Ödemeniz başarıyla tamamlandı."); }

// Failures of a started payment.
inline QString basketAlreadyPaid() { return QStringLiteral("Bu sepet zaten ödenmiş. Sepet yenilendi."); }
inline QString startSaleNoAnswer() { return AppLocalizationsProvider::current().basketStartSaleNoAnswer(); }
inline QString noPermission() { return AppLocalizationsProvider::current().noPermission(); }
inline QString posDeviceUnreachable() { return AppLocalizationsProvider::current().paymentPosDeviceUnreachable(); }
inline QString errorPrefix() { return AppLocalizationsProvider::current().errorPrefix(); }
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
inline QString hubSaleSucceeded() { return AppLocalizationsProvider::current().paymentCompletedSuccessfully(); }
inline QString hubSaleNotCompleted() { return QStringLiteral("İşlem tamamlanamadı. Sepetiniz korundu."); }

// Outcomes pushed by the collection hub.
inline QString collectionSucceeded() { return QStringLiteral("Tahsilat başarıyla tamamlandı."); }
inline QString collectionNotCompleted() { return QStringLiteral("Tahsilat tamamlanamadı."); }

// A terminal payment the till could not bring to an outcome.
inline QString devicePaymentUnresolved() {
  return QStringLiteral("Ödeme sonucu belirsiz. Lütfen tekrar ödeme yapmayın ve işlem durumunu kontrol edin.");
}
inline QString devicePaymentCancelled() { return QStringLiteral("Ödeme iptal edildi."); }
// What the terminal took against what was asked, and what the difference
// means for the customer ("₺1,00 onayladı; satış tutarı ₺25,50: aradaki
// ₺24,50 alınmadı" or "... ₺10,00 fazla alındı").
inline QString approvedAgainstRequested(double approved, double requested) {
  const QString head = QStringLiteral("Ödeme cihazı ₺") + formatLiraAmount(approved) + QStringLiteral(" onayladı; satış tutarı ₺") +
                       formatLiraAmount(requested);
  const QString difference = formatLiraAmount(std::abs(requested - approved));
  return approved > requested ? head + QStringLiteral(": müşteriden ₺") + difference + QStringLiteral(" fazla alındı.")
                              : head + QStringLiteral(": aradaki ₺") + difference + QStringLiteral(" alınmadı.");
}
// The terminal approved another amount than the sale's.
inline QString deviceApprovedAnotherAmount(double approved, double requested) {
  return approvedAgainstRequested(approved, requested) +
         QStringLiteral(" Satış ödenmiş sayılmadı. Tekrar ödeme almayın; bir sonraki ödemede cihazdaki onayı iptal "
                        "etmeniz istenecek.");
}
inline QString anotherApprovalVoid() { return QStringLiteral("Cihazda İptal Et"); }
inline QString anotherApprovalKeep() { return QStringLiteral("Farkı Al"); }
inline QString anotherApprovalLater() { return QStringLiteral("Sonra"); }
// The question about such an approval before the next payment; with
// `canKeepPart` it also offers to keep a smaller approval as a part.
inline QString anotherApprovalMessage(double approved, double requested, bool canKeepPart) {
  QString text = approvedAgainstRequested(approved, requested) + QStringLiteral(" Satış ödenmiş sayılmadı.\n\n\"") +
                 anotherApprovalVoid() + QStringLiteral("\" cihazdaki ₺") + formatLiraAmount(approved) +
                 QStringLiteral(" tutarındaki onayı iptal eder; ardından ₺") + formatLiraAmount(requested) +
                 QStringLiteral(" yeniden alınır.");
  if (canKeepPart) {
    text += QStringLiteral(" \"") + anotherApprovalKeep() + QStringLiteral("\" ₺") + formatLiraAmount(approved) +
            QStringLiteral(" tutarını ödemenin bir parçası sayar ve aradaki ₺") +
            formatLiraAmount(std::abs(requested - approved)) + QStringLiteral(" tutarını cihazda alır.");
  }
  return text;
}
// After the cashier's choice.
inline QString anotherApprovalVoided(double approved) {
  return QStringLiteral("Cihazdaki ₺") + formatLiraAmount(approved) +
         QStringLiteral(" tutarındaki onay iptal edildi; satış ödenmedi olarak kaydedildi.");
}
inline QString anotherApprovalDifferenceNotTaken(const QString& why) {
  return QStringLiteral("Aradaki tutar cihazda alınamadı") + (why.isEmpty() ? QString() : QStringLiteral(": ") + why) +
         QStringLiteral(". Satış açık kaldı; bir sonraki ödemede yeniden sorulacak.");
}
inline QString anotherApprovalNotVoided(const QString& why) {
  return QStringLiteral("Cihazdaki onay iptal edilemedi") + (why.isEmpty() ? QString() : QStringLiteral(": ") + why) +
         QStringLiteral(". Satış açık kaldı; bir sonraki ödemede yeniden sorulacak.");
}
inline QString devicePaymentFailed(const QString& device) { return device + QStringLiteral(" ödeme başarısız."); }
inline QString devicePaymentThanks() { return QStringLiteral("\nBizi tercih ettiğiniz için teşekkür ederiz."); }
// A stored card payment record that could not be read was kept aside.
inline QString unreadableRecordSetAside() {
  return QStringLiteral("Okunamayan bir kart ödeme kaydı kenara alındı; ilgili satış kontrol ediliyor.");
}
// The start-up check of sales still waiting for a terminal payment.
inline QString drainTitle() { return QStringLiteral("Kontrol Ediliyor"); }
inline QString drainMessage() { return QStringLiteral("Önceki ödemeler kontrol ediliyor…"); }
// The cashier's question about a payment the terminal cannot tell.
inline QString manualOutcomeTitle() { return QStringLiteral("Yarım Kalan Ödeme"); }
inline QString manualOutcomePaid() { return QStringLiteral("Ödeme Alındı"); }
inline QString manualOutcomeNotPaid() { return QStringLiteral("Alınmadı"); }
inline QString manualOutcomeMessage(double amount) {
  return QStringLiteral("₺") + formatLiraAmount(amount) + QStringLiteral(" tutarındaki ödeme cihazda tamamlandı mı?\n\nCihazdan ödeme onayı alındıysa \"") +
         manualOutcomePaid() + QStringLiteral("\", alınmadıysa \"") + manualOutcomeNotPaid() +
         QStringLiteral("\" seçin. Yanlış seçim satışın hatalı kapanmasına yol açar.");
}
// A start-sale failure while a basket discount is still being applied.
inline QString discountPending() { return AppLocalizationsProvider::current().basketDiscountPending(); }

}  // namespace oklavo::paymentflowtexts
