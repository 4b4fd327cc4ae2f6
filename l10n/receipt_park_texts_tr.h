/*
 * Holds the wording for parking a basket as a receipt, listing, activating and deleting parked
 * receipts, and adding their categories. The functions keep no state: each returns a Turkish
 * literal or asks AppLocalizationsProvider::current() when called. Questions, their button labels
 * and the resulting notices are separate functions, so a caller puts a dialog together from
 * several of them, and related wording has to be changed together.
 */
#pragma once
// Turkish texts of the parked receipts ("Bekleyen Fişler"), their categories
// and the park dialogs.

#include <QString>

#include "l10n/app_localizations.h"

namespace oklavo::texts::receipt_park {

// The list and its screen.
inline QString screenTitle() { return AppLocalizationsProvider::current().receiptParkScreenTitle(); }
inline QString searchHint() { return QStringLiteral("Ara"); }
inline QString listLoadFailed() { return QStringLiteral("Fişler yüklenemedi"); }
inline QString deleteFailed() { return QStringLiteral("Fiş silinemedi"); }
inline QString authorizationMissing() { return AppLocalizationsProvider::current().basketAuthorizationMissing(); }
inline QString noSearchResult() { return QStringLiteral("Aranan fiş bulunamadı"); }
inline QString noParkedReceipts() { return QStringLiteral("Henüz park edilmiş fiş bulunmuyor"); }
inline QString backButton() { return QStringLiteral("Geri Dön"); }
inline QString activated() { return QStringLiteral("Aktif edildi"); }
inline QString deleted() { return QStringLiteral("Fiş başarıyla silindi"); }
// No answer came for the activation within the waiting time.
inline QString activationUnanswered() { return QStringLiteral("Fiş aktif edilemedi, sunucudan yanıt alınamadı."); }

// The receipt card.
inline QString untitledReceipt() { return QStringLiteral("Fiş"); }
inline QString basketTotal() { return QStringLiteral("Sepet Tutarı"); }

// The screen's confirmations.
inline QString activateTitle() { return QStringLiteral("Sepeti Aktif Et"); }
inline QString activateMessage() { return QStringLiteral("Bu sepeti aktif etmek istediğinizden emin misiniz?"); }
inline QString yes() { return QStringLiteral("Evet"); }
// Comes from the general alert entry, unlike payment_screen::cancel(), which reads another one;
// the two labels can therefore differ.
inline QString cancel() { return AppLocalizationsProvider::current().alertCancel(); }
inline QString deleteTitle() { return QStringLiteral("Fişi Sil"); }
inline QString deleteAction() { return AppLocalizationsProvider::current().basketDeleteLabel(); }
// Places the name between quotation marks without changing it, so "Masa 4" begins the question as
// "\"Masa 4\" adlı park edilmiş fişi". An empty name would leave a bare pair of quotes;
// deleteReceiptConfirmation() words the question without a name. Joining with + instead of arg()
// also means a percent sign in the name has no special meaning.
inline QString deleteReceiptConfirmationWithName(const QString& name) {
  return QStringLiteral("\"") + name +
         QStringLiteral("\" adlı park edilmiş fişi silmek istediğinizden emin misiniz?\n\nBu işlem geri alınamaz.");
}
// Repeats the warning that deletion cannot be undone, set apart by a blank line as in the named
// variant; keep both endings alike.
inline QString deleteReceiptConfirmation() {
  return QStringLiteral("Bu park edilmiş fişi silmek istediğinizden emin misiniz?\n\nBu işlem geri alınamaz.");
}
inline QString basketHasItemsTitle() { return QStringLiteral("Sepetinizde Ürünler Var"); }
// Asks what to do with the current basket, so it needs buttons that name an action, such as
// emptyBasket() and keepBasket(), and not a plain yes or no.
inline QString basketHasItemsMessage() { return QStringLiteral("Mevcut sepetinizdeki ürünleri ne yapmak istersiniz?"); }
inline QString emptyBasket() { return AppLocalizationsProvider::current().basketMenuClear(); }
// The label means putting the basket on hold, not leaving it open as it is.
inline QString keepBasket() { return QStringLiteral("Sepeti Beklet"); }

// Parking.
inline QString tableBasketCannotPark() {
  // Names the two ways out for a table's basket, payment or cancellation, so the cashier is not
  // left with a bare refusal.
  return QStringLiteral(
      "Masaya ait sepet beklemeye alınamaz. Masayı kapatmak için ödeme alın veya sepeti iptal edin.");
}
inline QString basketIdMissing() { return AppLocalizationsProvider::current().basketIdMissing(); }
inline QString parkFailed() { return QStringLiteral("Sepet park edilemedi"); }
inline QString parked() { return QStringLiteral("Fiş başarıyla park edildi"); }
inline QString categoriesLoadFailed() { return AppLocalizationsProvider::current().receiptParkCategoriesLoadFailed(); }

// The park dialog.
inline QString receiptNameLabel() { return QStringLiteral("Fişe İsim Verin"); }
// A separate label for when the name may be left blank; the plain one carries no such hint. The
// category label has the same pair, so choose both according to what the dialog really requires.
inline QString receiptNameLabelOptional() { return QStringLiteral("Fişe İsim Verin (Opsiyonel)"); }
inline QString receiptNameHint() { return QStringLiteral("Fiş ismi giriniz"); }
inline QString categoryLabel() { return QStringLiteral("Kategori Seç"); }
inline QString categoryLabelOptional() { return QStringLiteral("Kategori Seç (Opsiyonel)"); }
inline QString chooseCategory() { return QStringLiteral("Kategori Seçiniz"); }
inline QString addCategory() { return QStringLiteral("Kategori Ekle"); }
inline QString noCategories() { return QStringLiteral("Henüz kategori eklenmemiş"); }
// Reads the same entry as payment_screen::selectCustomer(), which keeps the customer button alike
// on both screens.
inline QString chooseCustomer() { return AppLocalizationsProvider::current().paymentScreenSelectCustomer(); }
inline QString save() { return AppLocalizationsProvider::current().save(); }
// States the 30-day limit twice within one literal. Nothing here enforces it, so a changed storage
// period means editing both numbers.
inline QString infoMaxDays() { return QStringLiteral("Fişler maksimum 30 gün bekleyebilir, 30 gün sonra otomatik silinir."); }
inline QString infoNoStock() { return QStringLiteral("Bekleyen fişler stoktan düşüş yapmaz."); }
inline QString saveToPendingTitle() { return QStringLiteral("Bekleyen fişlere kaydedilsin mi?"); }
// Warns that the products in the basket may be lost and offers parking as the way to keep them; it
// belongs under saveToPendingTitle(), which asks the actual question.
inline QString saveToPendingMessage() {
  return QStringLiteral("Sepetteki ürünleri kaybetmek istemiyorsanız hemen bekleyen fişlere ekleyebilirsiniz.");
}
inline QString parkReceipt() { return AppLocalizationsProvider::current().receiptParkParkReceipt(); }

// Categories.
inline QString categoryDialogTitle() { return QStringLiteral("Hızlı Kategori Ekle"); }
inline QString categoryNameLabel() { return QStringLiteral("Kategoriye İsim Verin"); }
inline QString categoryNameHint() { return QStringLiteral("Kategori adı"); }
inline QString categoryNameEmpty() { return QStringLiteral("Kategori adı boş olamaz"); }
// Tells a duplicate name apart from an empty one and from a failed creation, so the cashier knows
// whether to pick the existing category, type a name or try again.
inline QString categoryExists() { return QStringLiteral("Bu kategori zaten mevcut"); }
inline QString categoryCreateFailed() { return QStringLiteral("Kategori oluşturulamadı"); }

}  // namespace oklavo::texts::receipt_park
