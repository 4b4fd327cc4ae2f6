/*
 * Gives the basket screen, its sheets and the table bill views their wording through stateless
 * inline functions. A text comes from one of three places: a literal held here, the localization
 * object returned by AppLocalizationsProvider::current(), or shared_parts_texts for the search
 * hint and the park button. The provider is asked again on each call, so nothing is cached in this
 * header, while a QString that a widget already holds does not change by itself. Functions with a
 * parameter join it to the fixed wording unchanged, so amounts must arrive already formatted.
 */
#pragma once
// Turkish texts of the basket screen, its sheets and the table bill views.

#include <QString>

#include "l10n/app_localizations.h"

#include "l10n/shared_parts_texts_tr.h"

namespace oklavo::texts::basket_screen {

// ---- frame and list
// The search field and the park button are the shared basket header's.
inline QString searchHint() { return shared_parts_texts::basketSearchHint(); }
inline QString emptyTitle() { return QStringLiteral("Sepetiniz Boş"); }
inline QString emptySubtitle() { return AppLocalizationsProvider::current().basketEmptySubtitle(); }
// The empty state has separate wording for a table: here the user is told about a bill (Adisyon),
// while emptyTitle() speaks of the basket. Choose the title and the subtitle from the same pair.
inline QString emptyTableTitle() { return QStringLiteral("Adisyon Boş"); }
inline QString emptyTableSubtitle() { return QStringLiteral("Ürün ekledikten sonra burada görüntülenir."); }
// Puts the query between quotation marks by plain concatenation, so characters such as % in it are
// shown as typed. The query "çay" gives: "çay" için sepette eşleşen ürün yok. An empty query would
// leave two bare quotation marks.
inline QString noMatch(const QString& query) {
  return QStringLiteral("\"") + query + QStringLiteral("\" için sepette eşleşen ürün yok");
}
inline QString selectProduct() { return AppLocalizationsProvider::current().basketSelectProduct(); }
inline QString takePayment() { return AppLocalizationsProvider::current().basketTakePayment(); }
using shared_parts_texts::parkReceipt;
// For a basket with no products. A basket that has products but totals too little gets
// basketMinimumTotal(), and one that is no longer active gets staleBasketPaymentRefused().
inline QString emptyBasketPaymentRefused() { return QStringLiteral("Sepette ürün yokken ödeme ekranına geçemezsiniz."); }

// ---- loading overlay
inline QString overlayAdding() { return QStringLiteral("Ürün ekleniyor..."); }
inline QString overlayClearing() { return AppLocalizationsProvider::current().basketOverlayClearing(); }
inline QString overlayParking() { return AppLocalizationsProvider::current().basketOverlayParking(); }
inline QString overlayDiscount() { return AppLocalizationsProvider::current().basketOverlayDiscount(); }
inline QString overlayStartSale() { return QStringLiteral("Ödeme işlemi başlatılıyor..."); }

// ---- barcode not found
inline QString barcodeNotFoundTitle() { return AppLocalizationsProvider::current().basketBarcodeNotFoundTitle(); }
// The barcode comes first and the localized suffix follows with nothing in between, so any space
// after the barcode has to be part of the suffix itself.
inline QString barcodeNotFoundMessage(const QString& barcode) {
  return barcode + AppLocalizationsProvider::current().barcodeNotInCatalogueSuffix();
}
inline QString addProduct() { return AppLocalizationsProvider::current().basketAddProduct(); }

// ---- common buttons and dialogs
inline QString cancel() { return AppLocalizationsProvider::current().alertCancel(); }
inline QString ok() { return AppLocalizationsProvider::current().basketOk(); }
inline QString close() { return AppLocalizationsProvider::current().alertClose(); }
inline QString save() { return AppLocalizationsProvider::current().save(); }
inline QString warningTitle() { return AppLocalizationsProvider::current().alertWarningTitle(); }
// The limit of 1 TL is written into the sentence, here and in billMinimumTotal(), so a changed
// limit means changing both texts. By the wording a total of exactly 1 TL is accepted and 0,99 TL
// is refused.
inline QString basketMinimumTotal() { return QStringLiteral("Sepet tutarı 1 TL den küçük olamaz."); }
inline QString billMinimumTotal() { return QStringLiteral("Adisyon tutarı 1 TL den küçük olamaz."); }

// ---- actions menu
inline QString menuDiscount() { return QStringLiteral("Sepet İndirimi"); }
inline QString menuClear() { return AppLocalizationsProvider::current().basketMenuClear(); }
inline QString menuDraft() { return QStringLiteral("Taslak Oluştur"); }
// Tells the user that clearing cannot be undone, so it has to be shown before the basket is
// emptied, not after.
inline QString clearConfirmMessage() {
  return QStringLiteral("Sepeti boşaltmak istediğinize emin misiniz? Bu işlem geri alınamaz.");
}
inline QString draftConfirmMessage() { return QStringLiteral("Sepeti taslak faturaya çevirmek istediğinize emin misiniz?"); }
inline QString draftCreated() { return QStringLiteral("Taslak fatura oluşturuldu"); }
// The reason is appended after the colon as it stands. An empty reason would leave the sentence
// ending in the colon and a space.
inline QString draftFailed(const QString& reason) { return QStringLiteral("Taslak oluşturulamadı: ") + reason; }
// Reports that the refresh after clearing failed, not the clearing itself. Keep it apart from a
// failed clear, or the user may believe the products are still in the basket. draftReloadFailed()
// makes the same distinction for a draft.
inline QString clearReloadFailed() { return QStringLiteral("Sepet temizleme sonrası yenileme başarısız"); }
inline QString draftReloadFailed() { return QStringLiteral("Taslak sonrası sepet yenileme başarısız"); }

// ---- line detail sheet
inline QString applyLineDiscount() { return AppLocalizationsProvider::current().basketApplyLineDiscount(); }
inline QString applyOperation() { return AppLocalizationsProvider::current().basketApplyOperation(); }
// The three hints tell the user how the typed number will be read, so the hint must change
// together with the discount mode. With a price of 200, typing 30 means a new price of 30 here, a
// price of 170 under hintAmount() and a price of 140 under hintPercentage().
inline QString hintDirectPrice() { return QStringLiteral("Yeni Fiyatı Girin"); }
inline QString hintAmount() { return QStringLiteral("İndirim Tutarını Girin"); }
inline QString hintPercentage() { return QStringLiteral("İndirim Yüzdesini Girin"); }
inline QString defaultVat() { return AppLocalizationsProvider::current().basketDefaultVat(); }

// ---- basket discount sheet
inline QString applyBasketDiscount() { return QStringLiteral("Sepet İndirimi Uygula"); }
inline QString applyBillDiscount() { return QStringLiteral("Adisyon İndirimi Uygula"); }
// The basket and the bill have their own words throughout the discount sheet. Take this text, the
// title and the apply label from the same side, or the sheet would mix the two terms.
inline QString basketEmpty() { return QStringLiteral("Sepet boş"); }
inline QString billEmpty() { return QStringLiteral("Adisyon boş"); }
inline QString billDiscountTitle() { return QStringLiteral("Adisyon İndirimi"); }
// The amount is appended as received, with no currency sign or rounding added here.
inline QString discountApplied(const QString& amount) { return QStringLiteral("İndirim uygulandı: ") + amount; }
// Use this one when there is a reason to show; discountFailed() is a complete text for when there
// is none.
inline QString discountFailedWith(const QString& reason) { return QStringLiteral("İndirim uygulanamadı: ") + reason; }
inline QString discountFailed() { return AppLocalizationsProvider::current().basketDiscountFailed(); }

// ---- table bill views
inline QString billNoteTooltip() { return QStringLiteral("Adisyon notu"); }
inline QString billNoteTitle() { return QStringLiteral("Adisyon Notu"); }
inline QString billNoteHint() { return QStringLiteral("Adisyona not ekleyin..."); }
inline QString guestCountFailed() { return QStringLiteral("Kişi sayısı güncellenemedi"); }
inline QString guestCountTitle() { return QStringLiteral("Kaç kişilik açılsın?"); }
inline QString operations() { return AppLocalizationsProvider::current().basketOperations(); }
inline QString closeBillTitle() { return QStringLiteral("Adisyonu Kapat"); }
// The text states that the remaining lines are all complimentary and that nothing is left to
// collect, so it is true only for such a bill. It also announces both effects of agreeing: the
// bill is closed and the table is emptied.
inline QString closeBillMessage() {
  return QStringLiteral(
      "Bu adisyondaki kalan tüm satırlar ikram; tahsil edilecek bir tutar yok. Adisyon kapatılıp masa boşaltılsın mı?");
}
inline QString tableCloseFailed() { return QStringLiteral("Masa kapatılamadı"); }
inline QString badgeComplimentary() { return AppLocalizationsProvider::current().basketBadgeComplimentary(); }
inline QString badgePaid() { return AppLocalizationsProvider::current().basketBadgePaid(); }

// ---- bill line sheet
inline QString lineSheetTitle() { return AppLocalizationsProvider::current().basketLineSheetTitle(); }
// Shown for a line that is already complimentary: quantity, price and discount stay locked until
// the mark is removed, and the sentence names that way out.
inline QString complimentaryLocked() {
  return QStringLiteral("İkram satırında adet/fiyat/indirim değiştirilemez — önce İkram işaretini kaldırın.");
}
// Future tense: the mark is about to be set and is not in force yet. Once it is set,
// complimentaryMarked() is the matching text.
inline QString complimentaryWillMark() {
  return QStringLiteral("Bu satır ikram (ücretsiz) olarak işaretlenecek. Adet, fiyat ve indirim bu satırda değiştirilemez.");
}
// Refers to "the button below", so the button that removes the mark has to stand under this text
// in the layout.
inline QString complimentaryMarked() {
  return QStringLiteral("Bu satır ikram olarak işaretli. Kaldırmak için aşağıdaki butonu kullanın.");
}
inline QString editNote() { return QStringLiteral("Notu Düzenle"); }
inline QString addNote() { return QStringLiteral("Not Ekle"); }
// These two labels are the opposite directions of one switch. Choose by the present state of the
// line: this one for an ordinary line, unmarkComplimentary() for one that is already
// complimentary.
inline QString markComplimentary() { return QStringLiteral("İkram Et"); }
inline QString unmarkComplimentary() { return QStringLiteral("İkram Kaldır"); }
inline QString lineNoteTitle() { return QStringLiteral("Ürün Notu"); }
inline QString lineNoteHint() { return QStringLiteral("Örn. az acılı, buzsuz..."); }
inline QString deleteLineTitle() { return QStringLiteral("Ürünü Sil"); }
inline QString deleteLabel() { return AppLocalizationsProvider::current().basketDeleteLabel(); }
inline QString paidReadOnly() { return AppLocalizationsProvider::current().basketPaidReadOnly(); }

// ---- table operations
inline QString moveTable() { return AppLocalizationsProvider::current().basketMoveTable(); }
// Moving needs an empty table as its target, whereas mergeTableSubtitle() speaks of another table
// that has a bill of its own. The two operations therefore offer different tables to choose from.
inline QString moveTableSubtitle() { return QStringLiteral("Açık adisyonu boş bir masaya taşıyın"); }
inline QString mergeTable() { return AppLocalizationsProvider::current().basketMergeTable(); }
inline QString mergeTableSubtitle() { return QStringLiteral("Başka bir masanın adisyonunu bu masayla birleştirin"); }
inline QString billDiscountSubtitle() { return QStringLiteral("Adisyona genel indirim uygulayın"); }
inline QString deleteBill() { return QStringLiteral("Adisyon Sil"); }
inline QString deleteBillSubtitle() { return QStringLiteral("Adisyonu iptal et, masayı boşalt"); }
inline QString moveLabel() { return QStringLiteral("Taşı"); }
inline QString mergeLabel() { return QStringLiteral("Birleştir"); }
inline QString noTable() { return AppLocalizationsProvider::current().basketNoTable(); }
inline QString moveFailed() { return QStringLiteral("Masa taşınamadı"); }
inline QString merged() { return QStringLiteral("Masalar birleştirildi"); }
inline QString mergeFailed() { return QStringLiteral("Masalar birleştirilemedi"); }
inline QString cannotCancelTitle() { return QStringLiteral("Adisyon İptal Edilemez"); }
// One paid line is enough to block the cancellation, even if the rest of the bill is unpaid. The
// message gives the reason because repeating the attempt would not help.
inline QString cannotCancelMessage() {
  return QStringLiteral(
      "Bu adisyonda ödenmiş (kısmi tahsil edilmiş) satır var. Ödenmiş satır bulunan bir adisyon iptal edilemez.");
}
// Confirms two effects at once, cancelling the bill and emptying the table. They can fail
// separately: billCancelFailed() reports that the bill was not cancelled, tableCloseRetry() that
// only the table was left open.
inline QString cancelBillMessage() {
  return QStringLiteral("Adisyonu iptal etmek istediğinize emin misiniz? Bu işlem geri alınamaz ve masa boşaltılır.");
}
inline QString deleteBillConfirm() { return QStringLiteral("Adisyonu Sil"); }
inline QString billCancelFailed() { return QStringLiteral("Adisyon iptal edilemedi"); }
// The bill is cancelled but the table is still open: the next "Adisyon Sil"
// only closes the table.
inline QString tableCloseRetry() {
  return QStringLiteral("Adisyon iptal edildi ancak masa kapatılamadı. Masayı kapatmak için tekrar deneyin.");
}
// Together with its subtitle this replaces the delete wording once the bill is cancelled. Offering
// deletion again at that point would suggest that the bill still exists.
inline QString closeTableRetryTitle() { return QStringLiteral("Masayı Kapat"); }
inline QString closeTableRetrySubtitle() { return QStringLiteral("Adisyon iptal edildi; masayı boşaltmayı tekrar deneyin"); }

// ---- quantity input
inline QString lineDiscountNotConfirmed() { return AppLocalizationsProvider::current().basketDiscountNotConfirmed(); }

// Payment refused for a basket the back-end no longer holds as active.
inline QString staleBasketPaymentRefused() {
  // Asks for a new basket instead of another try, since repeating the payment would meet the same
  // inactive basket.
  return QStringLiteral("Sepet aktif olmadığı için ödeme alınamaz. Lütfen yeni bir sepet oluşturun.");
}

}  // namespace oklavo::texts::basket_screen
