/*
 * Supplies the messages a user sees while a sale is refunded: missing ids, an open or finished
 * request, failures of the PAVO and KPay devices, and explanations of errors. The functions keep
 * no state, and the caller picks the one that matches the outcome. Only the partner failure with a
 * reason takes input; the others return fixed literals.
 */
#pragma once
// Turkish texts of the sale cancel ("iade").

#include <QString>

namespace oklavo::texts::sale_cancel {

inline QString saleIdMissing() { return QStringLiteral("Satış kimliği bulunamadı."); }
// Claims that the sale is still valid, so it belongs where the cancel is known not to have
// happened. While the outcome is still open, requestStillOpen() is the matching text.
inline QString notCompleted() { return QStringLiteral("İptal tamamlanmadı, satış hâlâ geçerli."); }
inline QString cancelReason() { return QStringLiteral("Satış iptali"); }
// A refund asked for earlier whose outcome has not come: it is not asked for again.
inline QString requestStillOpen() {
  // The compiler joins the two pieces into one literal. The blank after "Talep" at the end of the
  // first piece keeps it apart from "yeniden".
  return QStringLiteral(
      "Bu satış için gönderilen iade talebinin sonucu henüz gelmedi; iade POS cihazında sürüyor olabilir. Talep "
      "yeniden gönderilmedi, sonuç gelince bildirilecek.");
}
inline QString refundDone() { return QStringLiteral("İade işlemi tamamlandı"); }

// This and the next two PAVO texts have KPay twins below with the same wording apart from the
// name, so a change of wording concerns both sets.
inline QString pavoIntegrationMissing() { return QStringLiteral("PAVO iade cihaz entegrasyonu bulunamadı."); }
inline QString pavoSaleIdMissing() { return QStringLiteral("PAVO iade için satış kimliği bulunamadı."); }
inline QString pavoCancelFailed() { return QStringLiteral("PAVO satış iptali başarısız."); }
inline QString kpayIntegrationMissing() { return QStringLiteral("KPay iade cihaz entegrasyonu bulunamadı."); }
inline QString kpaySaleIdMissing() { return QStringLiteral("KPay iade için satış kimliği bulunamadı."); }
inline QString kpayCancelFailed() { return QStringLiteral("KPay satış iptali başarısız."); }

// The reason is appended unchanged: "Kart yok" gives "İade başarısız: Kart yok". An empty reason
// would leave the colon with nothing behind it; partnerFailed() is the complete sentence for that
// case.
inline QString partnerFailedWithReason(const QString& reason) { return QStringLiteral("İade başarısız: ") + reason; }
inline QString partnerFailed() { return QStringLiteral("İade işlemi Tesvo tarafında tamamlanamadı."); }

// The messages of failures, by what the failure's text names.
inline QString serverError() { return QStringLiteral("Sunucu hatası oluştu. Lütfen tekrar deneyin."); }
inline QString noCancelRight() { return QStringLiteral("İptal yetkiniz yok."); }
inline QString notCancellableOnDevice() {
  // The line breaks and bullets are plain characters in the string, so the widget that shows it
  // must keep newlines. The 8 days are fixed wording here and not read from any setting.
  return QStringLiteral(
      "Bu satış cihazdan iptal edilemiyor.\n\nOlası nedenler:\n• Satışın üzerinden 8 gün geçmiş olabilir.\n• E-fatura "
      "karşı tarafa iletilmiş olabilir. Bu durumda fatura iptal edilemez; karşı taraftan iade faturası kesmesini talep "
      "edebilirsiniz.");
}
inline QString salesPointNotFound() { return QStringLiteral("Satış noktası bulunamadı. Lütfen tekrar bağlanın."); }
inline QString pavoNotStarted() { return QStringLiteral("PAVO iade işlemi başlatılamadı. Lütfen tekrar deneyin."); }
inline QString partnerLinkNotOpened() {
  return QStringLiteral("İade bağlantısı açılamadı. POS iade uygulamasını kontrol edin.");
}
inline QString connectedDeviceNotFound() { return QStringLiteral("Bağlı cihaz bulunamadı. Lütfen tekrar deneyin."); }
inline QString connectionLost() { return QStringLiteral("Bağlantı kesildi. Lütfen tekrar deneyin."); }

}  // namespace oklavo::texts::sale_cancel
