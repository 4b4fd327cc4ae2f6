/*
 * Labels the account card of one customer: its load states, header fields, action buttons, the two
 * tabs and the columns of the history table. The functions take no arguments, keep no state and
 * return fixed Turkish literals, so values such as names and balances are placed beside them by
 * the caller.
 */
#pragma once
// Turkish texts of the account card: its state messages, header, tabs,
// history table, open invoices and actions.

#include <QString>

namespace oklavo::texts::customer_detail {

// ---- state
inline QString loadFailed() {
  return QStringLiteral("Müşteri detayı yüklenirken bir hata oluştu. Lütfen tekrar deneyin.");
}
// The answer came but held no such customer, so unlike loadFailed() it does not suggest trying
// again.
inline QString notFound() { return QStringLiteral("Müşteri detayı bulunamadı."); }
inline QString detailsMissing() { return QStringLiteral("Müşteri bilgileri yüklenemedi"); }

// ---- header
inline QString title() { return QStringLiteral("Müşteriler"); }
inline QString company() { return QStringLiteral("Kurumsal"); }
inline QString individual() { return QStringLiteral("Bireysel"); }
inline QString email() { return QStringLiteral("E-Posta"); }
// Holds an e-mail label despite the first half of its name; it differs from email() only in the
// small p.
inline QString phoneEmail() { return QStringLiteral("E-posta"); }
inline QString phone() { return QStringLiteral("Telefon"); }
inline QString address() { return QStringLiteral("Adres"); }
inline QString taxInfo() { return QStringLiteral("Vergi Dairesi/ Vergi No"); }
// Says the same as taxInfo() with "number" written out in full, so it needs more width.
inline QString phoneTaxInfo() { return QStringLiteral("Vergi Dairesi/Vergi Numarası"); }
inline QString commercialTitle() { return QStringLiteral("Unvan"); }
inline QString balance() { return QStringLiteral("Bakiye"); }
inline QString back() { return QStringLiteral("Geri"); }

// ---- actions
inline QString collect() { return QStringLiteral("Tahsilat Al"); }
inline QString pay() { return QStringLiteral("Ödeme Yap"); }
inline QString edit() { return QStringLiteral("Düzenle"); }
inline QString newSale() { return QStringLiteral("Yeni Satış Başlat"); }
// Gives the reason why a card collection cannot begin. It concerns the card method only; the text
// places no such condition on cash or EFT.
inline QString collectNeedsTerminal() {
  return QStringLiteral("Kredi kartı tahsilatı için POS cihazının bağlı olması gerekiyor.");
}

// ---- tabs
inline QString openTab() { return QStringLiteral("Açık İşlemler"); }
inline QString historyTab() { return QStringLiteral("İşlem Geçmişi"); }
// Each tab has its own empty text: this one for open items, noHistory() for past transactions. A
// customer can have a history and still have nothing open.
inline QString noOpenInvoices() { return QStringLiteral("Açık işlem bulunamadı"); }
inline QString noHistory() { return QStringLiteral("İşlem geçmişi bulunamadı"); }

// ---- history table
inline QString typeColumn() { return QStringLiteral("İşlem Türü"); }
inline QString descriptionColumn() { return QStringLiteral("Açıklama"); }
inline QString dateColumn() { return QStringLiteral("İşlem Tarihi"); }
inline QString amountColumn() { return QStringLiteral("Meblağ"); }
inline QString balanceColumn() { return QStringLiteral("Bakiye"); }
inline QString transaction() { return QStringLiteral("İşlem"); }
inline QString unknownPayment() { return QStringLiteral("Bilinmeyen"); }

}  // namespace oklavo::texts::customer_detail
