/*
 * Holds the wording of the transaction history: its list, filter sheet, status chips, detail and
 * refund dialogs. The functions keep no state and do not ask the localization provider, so the
 * texts are Turkish in every case. Besides fixed labels there are a few that join a sign or word
 * to a value the caller has already formatted, and two lookups, by value name and by month number,
 * which answer an unknown input with a null pointer or an empty string. Several labels share a
 * wording but stay separate functions, so rewording one place leaves the others as they are.
 */
#pragma once
// Turkish texts of the transaction history ("İşlemler").

#include <QString>

namespace oklavo::texts::history {

// Leaves out the advice to try again that loadFailed() gives, so the two failures can be told
// apart on screen.
inline QString loadFailedWrongShape() { return QStringLiteral("Veri yüklenirken bir sorun oluştu"); }
inline QString loadFailed() { return QStringLiteral("Bir hata oluştu. Lütfen tekrar deneyin."); }
inline QString sessionMissing() { return QStringLiteral("Oturum bulunamadı. Lütfen tekrar giriş yapın."); }
inline QString detailNotFound() { return QStringLiteral("İşlem detayı bulunamadı"); }
inline QString detailFailed() { return QStringLiteral("İşlem detayı alınamadı. Lütfen tekrar deneyin."); }

// Draft invoice back into the basket.
inline QString noAuthorization() { return QStringLiteral("Authorization bulunamadı"); }
inline QString invoiceIdMissing() { return QStringLiteral("Fatura kimliği bulunamadı"); }
inline QString draftNotConverted() { return QStringLiteral("Taslak fatura sepete döndürülemedi"); }
inline QString operationFailed() { return QStringLiteral("İşlem başarısız oldu. Lütfen tekrar deneyin."); }

// Detail actions.
inline QString detailTitle() { return QStringLiteral("İşlem Detayı"); }
inline QString viewReceipt() { return QStringLiteral("Fiş Görüntüle"); }
inline QString createRefund() { return QStringLiteral("İade Oluştur"); }
inline QString backToBasket() { return QStringLiteral("Sepete Döndür"); }
inline QString invoiceUrlMissing() { return QStringLiteral("Fatura URL'si bulunamadı"); }
// The receipt has its address, but the system could not open it (no browser, for example).
inline QString invoiceOpenFailed() { return QStringLiteral("Fiş tarayıcıda açılamadı."); }
// Speaks of the transaction's id, where invoiceIdMissing() speaks of the invoice's id and
// invoiceUrlMissing() of its address; each names a different missing value.
inline QString refundIdMissing() { return QStringLiteral("İşlem ID bulunamadı"); }
inline QString refundConfirmTitle() { return QStringLiteral("İade Onayı"); }
// The question states the consequence, that the invoice will be cancelled, and yes() and no() are
// its answers. A new wording has to remain a yes-or-no question.
inline QString refundConfirmText() { return QStringLiteral("Bu fatura iptal edilecektir. Onaylıyor musunuz?"); }
inline QString yes() { return QStringLiteral("Evet"); }
inline QString no() { return QStringLiteral("Hayır"); }
inline QString refundRunning() { return QStringLiteral("İade işlemi yapılıyor..."); }
// The button that stops waiting for a refund's outcome (the refund goes on).
inline QString refundLeaveWait() { return QStringLiteral("Beklemeyi Bırak"); }
// Told when the refund's outcome has not come (left, or waited too long).
inline QString refundOutcomePending() {
  // The text makes two promises: the outcome will be reported when it arrives, and the request is
  // not sent again. Code that shows it has to keep both, or the user may start a second refund
  // while the first is still running on the POS device.
  return QStringLiteral("İade sonucu henüz gelmedi; iade POS cihazında sürüyor olabilir. Sonuç gelince bildirilecek; "
                        "talep yeniden gönderilmez.");
}
// The detail's action of a sale whose refund request is open: asks the back-end again.
inline QString refundStatusCheck() { return QStringLiteral("İade Durumunu Sorgula"); }
inline QString conflictTitle() { return QStringLiteral("Aktif Sepet Dolu"); }
// Names the two ways out, cancelling or parking the basket, that cancelBasket() and parkBasket()
// label; the three texts have to stay in step.
inline QString conflictText() {
  return QStringLiteral(
      "Aktif sepetinizde ürünler var. Taslak faturayı sepete döndürmeden önce mevcut sepeti iptal etmeniz veya park "
      "etmeniz gerekiyor.");
}
inline QString cancelBasket() { return QStringLiteral("Sepeti İptal Et"); }
inline QString parkBasket() { return QStringLiteral("Sepeti Park Et"); }
inline QString basketChanged() { return QStringLiteral("Sepetiniz değişti, lütfen tekrar deneyin."); }
inline QString columnProducts() { return QStringLiteral("Ürünler"); }
inline QString columnPayments() { return QStringLiteral("Ödemeler"); }

// Screens.
inline QString title() { return QStringLiteral("İşlemler"); }
inline QString phoneSearchHint() { return QStringLiteral("İşlem Ara"); }
inline QString tabletSearchHint() { return QStringLiteral("Arama"); }
inline QString reset() { return QStringLiteral("Sıfırla"); }
// The shared dialogs have a pickDate() of their own with the same wording; a change here does not
// reach it.
inline QString pickDate() { return QStringLiteral("Tarih Seç"); }
inline QString filter() { return QStringLiteral("Filtre"); }
inline QString noActivities() { return QStringLiteral("İşlem bulunamadı."); }
inline QString errorTitle() { return QStringLiteral("Bir hata oluştu"); }
// A literal, unlike the retry() of the shared dialogs, which asks the provider; the two wordings
// are independent.
inline QString retry() { return QStringLiteral("Tekrar Dene"); }
inline QString sectionDashboard() { return QStringLiteral("Güncel Durum"); }
inline QString sectionCustomers() { return QStringLiteral("Müşteriler"); }
inline QString columnType() { return QStringLiteral("İşlem Türü"); }
inline QString columnDate() { return QStringLiteral("Tarih ve Saat"); }
inline QString columnAmount() { return QStringLiteral("Tutar"); }
inline QString columnPaymentType() { return QStringLiteral("Ödeme Şekli"); }
inline QString columnCustomer() { return QStringLiteral("Müşteri"); }
inline QString columnStatus() { return QStringLiteral("İşlem Durumu"); }
inline QString columnInvoice() { return QStringLiteral("Fatura Numarası"); }
inline QString basketGroupTooltip() { return QStringLiteral("Aynı sepetten yapılmış kısmi satış"); }

// Activity kinds of the list.
inline QString typeSale() { return QStringLiteral("Satış"); }
inline QString typeCurrentAccountSale() { return QStringLiteral("Cari Satış"); }
inline QString typeCollection() { return QStringLiteral("Tahsilat"); }
inline QString typeAdvanceCollection() { return QStringLiteral("Avans Tahsilat"); }
inline QString typePayment() { return QStringLiteral("Ödeme"); }
// The five kinds above are worded like rows of the OperationType group in the filter table below;
// this one has no row there.
inline QString typeRefund() { return QStringLiteral("İade"); }

// Payment types: the fallback labels of the first column, and the words of
// the tablet's payment column where they differ.
inline QString payUnknown() { return QStringLiteral("Bilinmeyen"); }
inline QString payCash() { return QStringLiteral("Nakit"); }
inline QString payCard() { return QStringLiteral("Kredi Kartı"); }
inline QString payFoodVoucher() { return QStringLiteral("Yemek Fişi"); }
inline QString payFoodCard() { return QStringLiteral("Yemek Kartı"); }
// The short form of payAccount(): "Cari" against "Cari Hesap". The filter table uses the long one.
inline QString payAccountShort() { return QStringLiteral("Cari"); }
inline QString payAccount() { return QStringLiteral("Cari Hesap"); }
// The filter table words its "partial" value "Kısmi Ödeme", so this label and that row are changed
// separately.
inline QString paySplit() { return QStringLiteral("Parçalı Ödeme"); }
inline QString payTransfer() { return QStringLiteral("Havale/EFT"); }
inline QString payLink() { return QStringLiteral("Link Ödeme"); }

// Status chips.
inline QString statusPayment() { return QStringLiteral("Ödeme"); }
inline QString statusFailed() { return QStringLiteral("Başarısız"); }
inline QString statusCompleted() { return QStringLiteral("Tamamlandı"); }
inline QString statusCancelled() { return QStringLiteral("İptal"); }
// The other five sale states in this block have rows with the same words in the SaleStatus group
// of the filter table; this one has none. Rewording a chip does not change its row.
inline QString statusSuspended() { return QStringLiteral("Bekleyen"); }
inline QString statusDraft() { return QStringLiteral("Taslak"); }
// These three tell how far an invoice is paid. The InvoiceStatus labels of the filter table tell
// where the invoice stands in its processing and share none of these words.
inline QString invoicePaid() { return QStringLiteral("Ödendi"); }
inline QString invoicePartial() { return QStringLiteral("Kısmi Ödendi"); }
inline QString invoiceUnpaid() { return QStringLiteral("Ödenmedi"); }

// The filter sheet.
inline QString filterTitle() { return QStringLiteral("Filtrele"); }
inline QString filterSave() { return QStringLiteral("Kaydet"); }
inline QString filterCancel() { return QStringLiteral("İptal Et"); }
inline QString filterUnnamed() { return QStringLiteral("İsimsiz"); }
inline QString filterWithInvoice() { return QStringLiteral("Faturalı"); }
inline QString filterWithoutInvoice() { return QStringLiteral("Faturasız"); }
inline QString filterGroupStaff() { return QStringLiteral("Çalışan"); }
inline QString filterGroupPaymentType() { return QStringLiteral("Ödeme Şekli"); }
inline QString filterGroupSalesPoint() { return QStringLiteral("Satış Noktası"); }
inline QString filterGroupSaleStatus() { return QStringLiteral("İşlem Durumu"); }
inline QString filterGroupHasInvoice() { return QStringLiteral("Fatura Durumu"); }
// Easily confused with filterGroupHasInvoice(), whose title lacks the "E-": that one fits the
// choice between filterWithInvoice() and filterWithoutInvoice(), this one the processing states
// such as "Onay Bekliyor".
inline QString filterGroupInvoiceStatus() { return QStringLiteral("E-Fatura Durumu"); }
inline QString filterGroupOperationType() { return QStringLiteral("İşlem Tipi"); }
// Lower-cased value names of a group and their labels.
inline const char* filterValueLabelUtf8(const QString& group, const QString& lowered) {
  // One row: the group in its exact case, the value name in lower case, and the label as UTF-8
  // bytes. The members point at string literals, so a returned label stays valid for the whole run
  // and must not be freed.
  struct Entry {
    const char* group;
    const char* name;
    const char* label;
  };
  // The group is part of the key because value names repeat: "cancelled" is "İptal" under
  // SaleStatus but "İptal Edildi" under InvoiceStatus, and "payment" occurs under both SaleStatus
  // and OperationType. Labels repeat as well: "directcashcollection" and "payment" both read
  // "Ödeme", so a label cannot be turned back into its value name.
  static const Entry entries[] = {
      {"PaymentType", "cash", "Nakit"},
      {"PaymentType", "creditcard", "Kredi Kartı"},
      {"PaymentType", "foodcard", "Yemek Kartı"},
      {"PaymentType", "currentaccount", "Cari Hesap"},
      {"PaymentType", "partial", "Kısmi Ödeme"},
      {"PaymentType", "banktransfer", "Havale/EFT"},
      {"PaymentType", "linkpayment", "Link Ödeme"},
      {"SaleStatus", "payment", "Ödeme"},
      {"SaleStatus", "failed", "Başarısız"},
      {"SaleStatus", "completed", "Tamamlandı"},
      {"SaleStatus", "cancelled", "İptal"},
      {"SaleStatus", "draft", "Taslak"},
      {"OperationType", "sale", "Satış"},
      {"OperationType", "currentaccountsale", "Cari Satış"},
      {"OperationType", "collection", "Tahsilat"},
      {"OperationType", "advancecollection", "Avans Tahsilat"},
      {"OperationType", "directcashcollection", "Ödeme"},
      {"OperationType", "payment", "Ödeme"},
      {"InvoiceStatus", "draft", "Taslak"},
      {"InvoiceStatus", "saved", "Kaydedildi"},
      {"InvoiceStatus", "created", "Oluşturuldu"},
      {"InvoiceStatus", "incomingreceived", "Gelen Fatura"},
      {"InvoiceStatus", "waitingapproval", "Onay Bekliyor"},
      {"InvoiceStatus", "incomingwaitingresponse", "Yanıt Bekleniyor"},
      {"InvoiceStatus", "accepted", "Kabul Edildi"},
      {"InvoiceStatus", "autoaccepted", "Otomatik Kabul Edildi"},
      {"InvoiceStatus", "rejected", "Reddedildi"},
      {"InvoiceStatus", "cancelled", "İptal Edildi"},
      {"InvoiceStatus", "convertedtobasket", "Sepete Dönüştürüldü"},
      {"InvoiceStatus", "refunded", "İade Edildi"},
      {"InvoiceStatus", "error", "Hata"},
  };
  for (const Entry& e : entries) {
    // Both comparisons heed case, so the caller lowers the value name first but leaves the group
    // as it is: "PaymentType" with "creditcard" passes over the cash row and returns "Kredi
    // Kartı", while "CreditCard" matches no row. Groups and names are plain ASCII, which
    // QLatin1String can compare; the labels are not, so the caller has to decode the result as
    // UTF-8.
    if (group == QLatin1String(e.group) && lowered == QLatin1String(e.name)) return e.label;
  }
  // No row matched, as for "SaleStatus" with "suspended". The null pointer lets the caller tell an
  // unknown value from a label and choose its own fallback; it has to be tested before the label
  // is used.
  return nullptr;
}

// After a refund.
inline QString refundDone() { return QStringLiteral("İade işlemi tamamlandı"); }
// Asks for the device to be switched on and connected, so it fits a missing connection and not a
// refund that the device turned down.
inline QString posDeviceMissing() { return QStringLiteral("POS cihazı bağlı değil. Lütfen POS cihazını açıp bağlayın."); }
inline QString draftConverted() { return QStringLiteral("Taslak fatura sepete döndürüldü"); }
// The detail that could not be loaded.
inline QString closeDetail() { return QStringLiteral("Kapat"); }
// Before a draft of an earlier day becomes today's basket.
inline QString earlierDraftConfirmText() {
  // Names two effects before asking: the reports of the draft's own day change, and the invoice is
  // issued with today's date. It closes with the same question as refundConfirmText(), so yes()
  // and no() fit here too.
  return QStringLiteral(
      "Bu faturanın bulunduğu günün raporları etkilenecektir ve bu fatura bugün tarihli kesilecektir. Onaylıyor musunuz?");
}

// The detail's contents.
inline QString tabDetail() { return QStringLiteral("Detay"); }
inline QString tabProducts() { return QStringLiteral("Ürünler"); }
inline QString totalAmount() { return QStringLiteral("Toplam Tutar"); }
inline QString collectionAmount() { return QStringLiteral("Tahsilat Tutarı"); }
inline QString paymentTypeTitle() { return QStringLiteral("Ödeme Türü"); }
// The sale sections' customer label ends with a blank; the collection's does not.
inline QString saleCustomer() { return QStringLiteral("Müşteri "); }
inline QString employee() { return QStringLiteral("İşlemi Yapan"); }
inline QString salesPoint() { return QStringLiteral("Satış Noktası"); }
inline QString table() { return QStringLiteral("Masa"); }
inline QString refunded() { return QStringLiteral("İade Edildi"); }
inline QString cancelledCollection() { return QStringLiteral("İptal Edildi"); }
inline QString panelTitle() { return QStringLiteral("İşlem Detay"); }
inline QString date() { return QStringLiteral("Tarih"); }
inline QString noProducts() { return QStringLiteral("Ürün bulunamadı"); }
inline QString quantity() { return QStringLiteral("Miktar"); }
inline QString taxRate() { return QStringLiteral("KDV Oranı"); }
inline QString discount() { return QStringLiteral("İskonto"); }
// Carries the possessive ending, "Birim Fiyatı", where the table's headerUnitPrice() reads "Birim
// Fiyat"; the two are not the same string.
inline QString unitPrice() { return QStringLiteral("Birim Fiyatı"); }
// Capitalised to stand as a label of its own; the dashboard's pieces() is the lower-case form.
inline QString pieceUnit() { return QStringLiteral("Adet"); }
// The product table's headers (the tax rate's ends with a blank).
inline QString headerProduct() { return QStringLiteral("Ürün"); }
inline QString headerQuantity() { return QStringLiteral("Adet/Miktar"); }
inline QString headerUnitPrice() { return QStringLiteral("Birim Fiyat"); }
inline QString headerTaxRate() { return QStringLiteral("KDV Oranı "); }
// "(İskonto %12,5)", "(İskonto ₺ 12,50)" and a line's "%12,5".
inline QString discountPercent(const QString& value) { return QStringLiteral("İskonto %") + value; }
// Adds no currency sign, so `amount` has to bring it: "₺ 12,50" gives "İskonto ₺ 12,50". The
// parentheses are left to the caller, here as in discountPercent().
inline QString discountAmount(const QString& amount) { return QStringLiteral("İskonto ") + amount; }
// Turkish writes the percent sign before the number, so `value` comes without one: "12,5" gives
// "%12,5". It is joined as text, and the decimal comma must already be in place.
inline QString percentValue(const QString& value) { return QStringLiteral("%") + value; }

// Turkish month names of the date range text.
inline QString monthName(int month) {
  // Plain UTF-8 bytes with January at index 0. The shared dialogs keep a month list of their own,
  // so a change of spelling has to be made in both.
  static const char* const names[] = {"Ocak",   "Şubat",  "Mart",  "Nisan", "Mayıs", "Haziran",
                                      "Temmuz", "Ağustos", "Eylül", "Ekim",  "Kasım", "Aralık"};
  // The range is tested before the array is touched, so a month outside 1 to 12 cannot read past
  // it: 1 gives names[0], "Ocak", 12 gives names[11], "Aralık", and 0 or 13 gives an empty string.
  // fromUtf8 is needed for letters such as "ş" and "ğ".
  return month >= 1 && month <= 12 ? QString::fromUtf8(names[month - 1]) : QString();
}

}  // namespace oklavo::texts::history
