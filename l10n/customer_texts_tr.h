/*
 * Contains the wording for managing customers: save results, the list, the city and district
 * pickers, the form with its validation messages, and the check that a customer has enough data
 * for an invoice. The functions take no arguments, keep no state and return fixed literals. A few
 * are fragments with a space at one end, which the caller joins with a value. Validation texts
 * state their limits in words, so a changed rule means changing its sentence too.
 */
#pragma once
// Turkish texts of the customer accounts: the list, the form, the city and
// district pickers, the save outcomes and the invoice-information check.

#include <QString>

namespace oklavo::customer_texts {

// ---- save outcomes
inline QString operationFailed() { return QStringLiteral("İşlem başarısız oldu. Lütfen tekrar deneyin."); }
inline QString genericRetry() { return QStringLiteral("Bir hata oluştu. Lütfen tekrar deneyin."); }
inline QString genericShort() { return QStringLiteral("Bir hata oluştu."); }
inline QString resourceNotFound() { return QStringLiteral("İstenen kaynak bulunamadı."); }
// Belongs to adding: the customer is already on record. When an edit collides with somebody else's
// data, otherCustomerHasData() is the fitting text.
inline QString customerExists() { return QStringLiteral("Bu müşteri zaten kayıtlı. Lütfen farklı bir müşteri ekleyin."); }
inline QString invalidInput() { return QStringLiteral("Girilen bilgiler geçersiz. Lütfen kontrol edin."); }
inline QString serviceUnavailable() {
  return QStringLiteral("Servis şu anda kullanılamıyor. Lütfen daha sonra tekrar deneyin.");
}
// Points the user to the internet connection, whereas operationTimedOut() only says that the
// operation took too long and may be repeated.
inline QString connectionTimedOut() {
  return QStringLiteral("Bağlantı zaman aşımına uğradı. İnternet bağlantınızı kontrol edin.");
}
inline QString checkInternet() { return QStringLiteral("İnternet bağlantınızı kontrol edin."); }
inline QString addFailed() { return QStringLiteral("Müşteri eklenirken bir hata oluştu. Lütfen tekrar deneyin."); }
inline QString operationTimedOut() { return QStringLiteral("İşlem zaman aşımına uğradı. Lütfen tekrar deneyin."); }
inline QString unexpected() { return QStringLiteral("Beklenmeyen bir hata oluştu. Lütfen tekrar deneyin."); }
// Concerns the user's own record, not the customer's, so correcting the customer form would not
// help.
inline QString userRecordMissing() {
  return QStringLiteral(
      "Kullanıcı kaydı bulunamadı. Lütfen kullanıcının hâlâ kayıtlı olduğunu kontrol edip tekrar deneyin.");
}
inline QString otherCustomerHasData() { return QStringLiteral("Bu bilgilerle başka bir müşteri kayıtlı."); }
inline QString updateFailed() { return QStringLiteral("Müşteri güncellenirken bir hata oluştu. Lütfen tekrar deneyin."); }
inline QString badRequest() { return QStringLiteral("Geçersiz istek. Lütfen bilgilerinizi kontrol edin."); }
inline QString added() { return QStringLiteral("Müşteri başarıyla eklendi"); }
inline QString updated() { return QStringLiteral("Müşteri başarıyla güncellendi"); }

// ---- list
inline QString listTitle() { return QStringLiteral("Müşteriler"); }
inline QString searchHint() { return QStringLiteral("Müşteri Ara"); }
inline QString tabletSearchHint() { return QStringLiteral("Arama"); }
inline QString noCustomers() { return QStringLiteral("Müşteri bulunamadı"); }
inline QString errorTitle() { return QStringLiteral("Bir hata oluştu"); }
inline QString retry() { return QStringLiteral("Tekrar Dene"); }
inline QString listLoadFailed() {
  return QStringLiteral("Müşteriler yüklenirken bir hata oluştu. Lütfen tekrar deneyin.");
}
inline QString dataLoadFailed() { return QStringLiteral("Veri yüklenirken bir sorun oluştu. Lütfen tekrar deneyin."); }
inline QString addNewCustomer() { return QStringLiteral("Yeni Müşteri Ekle"); }
inline QString columnTitle() { return QStringLiteral("Firma Unvan"); }
inline QString columnTaxNumber() { return QStringLiteral("TC No/ Vergi No"); }
inline QString columnBalance() { return QStringLiteral("Bakiye"); }
// A fragment: the trailing space separates it from the page number, as in "Sayfa 3".
inline QString pageLabel() { return QStringLiteral("Sayfa "); }
inline QString sectionDashboard() { return QStringLiteral("Güncel Durum"); }
inline QString sectionTransactions() { return QStringLiteral("İşlemler"); }
inline QString noPermission() { return QStringLiteral("Bu işlem için yetkiniz bulunmuyor."); }

// ---- city and district pickers
inline QString pickCity() { return QStringLiteral("İl Seçin"); }
inline QString pickDistrict() { return QStringLiteral("İlçe Seçin"); }
inline QString cityHint() { return QStringLiteral("İl ara..."); }
inline QString districtHint() { return QStringLiteral("İlçe ara..."); }
inline QString noResults() { return QStringLiteral("Sonuç bulunamadı"); }
// A fragment that expects the error text right after its trailing space.
inline QString errorPrefix() { return QStringLiteral("Hata: "); }

// ---- form
inline QString individualLabel() { return QStringLiteral("Bireysel"); }
inline QString companyLabel() { return QStringLiteral("Kurumsal"); }
inline QString editTitle() { return QStringLiteral("Müşteri Düzenle"); }
inline QString typeLabel() { return QStringLiteral("Türü"); }
// The asterisk is part of the label and marks the field as mandatory, in line with nameRequired().
inline QString nameLabel() { return QStringLiteral("Müşteri Adı*"); }
inline QString nameHint() { return QStringLiteral("Müşteri Adı Giriniz"); }
inline QString taxLabel() { return QStringLiteral("TC / Vergi No"); }
inline QString taxHint() { return QStringLiteral("TC veya Vergi No Giriniz"); }
inline QString phoneLabel() { return QStringLiteral("Telefon"); }
inline QString phoneHint() { return QStringLiteral("Telefon Numarası Giriniz"); }
inline QString emailLabel() { return QStringLiteral("E-Posta Adresi "); }
inline QString emailHint() { return QStringLiteral("E-Posta Adresi Giriniz"); }
inline QString cityLabel() { return QStringLiteral("İl"); }
inline QString districtLabel() { return QStringLiteral("İlçe"); }
inline QString cityFieldHint() { return QStringLiteral("İl Seçiniz"); }
inline QString districtFieldHint() { return QStringLiteral("İlçe Seçiniz"); }
inline QString titleLabel() { return QStringLiteral("Firma Unvanı"); }
inline QString titleHint() { return QStringLiteral("Firma Unvanı Giriniz"); }
inline QString billingAddressLabel() { return QStringLiteral("Fatura Adresi"); }
inline QString billingAddressHint() { return QStringLiteral("Fatura Adresi Giriniz"); }
inline QString taxOfficeLabel() { return QStringLiteral("Vergi Dairesi"); }
inline QString taxOfficeHint() { return QStringLiteral("Vergi Dairesi Giriniz"); }
inline QString openingBalanceLabel() { return QStringLiteral("Açılış Bakiyesi"); }
inline QString openingBalanceCheck() { return QStringLiteral("Açılış Bakiyesi Var"); }
inline QString amountHint() { return QStringLiteral("0.00"); }
inline QString balanceTypeLabel() { return QStringLiteral("Bakiye Türü"); }
// Direction as seen from the customer: this one means the customer owes money, credit() that the
// customer is owed. Swapping them would turn the sign of the opening balance around.
inline QString debt() { return QStringLiteral("Borcu Var"); }
inline QString credit() { return QStringLiteral("Alacağı Var"); }
inline QString balanceDateLabel() { return QStringLiteral("Açılış Bakiyesi Tarihi"); }
inline QString save() { return QStringLiteral("Kaydet"); }
inline QString update() { return QStringLiteral("Güncelle"); }
inline QString cancel() { return QStringLiteral("Vazgeç"); }

// For an empty name. A name that is filled in but contains other characters gets nameLetters(), so
// emptiness has to be tested first.
inline QString nameRequired() { return QStringLiteral("Lütfen müşteri adını giriniz"); }
// By this rule only letters and spaces pass: a name with a digit, such as "Ali 2", is refused.
inline QString nameLetters() { return QStringLiteral("Müşteri adı sadece harf ve boşluk içermelidir"); }
inline QString taxRequired() { return QStringLiteral("TC veya vergi numarası zorunludur"); }
inline QString digitsOnly() { return QStringLiteral("Sadece rakam girilmelidir"); }
// One field takes both kinds of number and the length tells them apart: 11 digits for a TC
// identity number, 10 for a tax number. Nine or twelve digits fit neither.
inline QString taxLength() { return QStringLiteral("TC kimlik no 11, vergi numarası 10 haneli olmalı"); }
// Ten digits are expected, so a leading 0 typed in front of them would make eleven and be refused.
inline QString phoneLength() { return QStringLiteral("Telefon numarası 10 haneli olmalı"); }
inline QString phoneInvalid() { return QStringLiteral("Geçersiz telefon numarası"); }
// Applies to US numbers only, where the first digit may not be 0 or 1: one beginning with 212
// passes, one beginning with 112 does not.
inline QString phoneUs() { return QStringLiteral("ABD için numara 2-9 ile başlamalı"); }
inline QString emailInvalid() { return QStringLiteral("Geçersiz e-posta adresi"); }
inline QString cityRequired() { return QStringLiteral("Lütfen il seçiniz"); }
inline QString districtRequired() { return QStringLiteral("Lütfen ilçe seçiniz"); }
inline QString titleRequired() { return QStringLiteral("Lütfen firma unvanını giriniz"); }
inline QString addressRequired() { return QStringLiteral("Lütfen fatura adresini giriniz"); }
// An address of four characters is too short and one of five passes. An empty one gets
// addressRequired() instead.
inline QString addressShort() { return QStringLiteral("Adres en az 5 karakter olmalı"); }
inline QString taxOfficeRequired() { return QStringLiteral("Lütfen vergi dairesini giriniz"); }
inline QString taxOfficeLetters() { return QStringLiteral("Vergi dairesi sadece harf ve boşluk içermelidir"); }
// The minimum here is two characters, lower than the five required of the address.
inline QString taxOfficeShort() { return QStringLiteral("Vergi dairesi en az 2 karakter olmalı"); }
inline QString balanceRequired() { return QStringLiteral("Lütfen bakiye giriniz"); }
// Districts belong to a city, so the district cannot be chosen before the city is.
inline QString cityFirst() { return QStringLiteral("Lütfen önce bir il seçiniz."); }
// An address is saved only together with its city and district, so this appears when the address
// is filled in but the place is not.
inline QString addressNeedsPlace() {
  return QStringLiteral("Fatura adresini kaydetmek için lütfen il ve ilçe seçiniz.");
}

// ---- invoice-information check
inline QString warningTitle() { return QStringLiteral("Uyarı"); }
inline QString ok() { return QStringLiteral("Tamam"); }
// Speaks of "this amount" without giving a figure, so the sentence stays correct if the limit
// changes.
inline QString largeSaleNeedsCustomer() {
  return QStringLiteral("Bu tutarın üzerindeki satışlarda müşteri seçimi zorunludur.");
}
// Opens a sentence that missingSuffix() closes, with the names of the missing fields between them.
// With the tax number missing it reads "Müşteri bilgilerinde Vergi No bilgileri doldurulmalıdır."
// The spaces at the inner ends keep the words apart.
inline QString missingPrefix() { return QStringLiteral("Müşteri bilgilerinde "); }
inline QString missingSuffix() { return QStringLiteral(" bilgileri doldurulmalıdır."); }
// From here on are the field names that go between missingPrefix() and missingSuffix(). They are
// bare nouns without punctuation, so when several are missing the caller has to add the
// separators.
inline QString missingTitle() { return QStringLiteral("Firma Unvanı"); }
inline QString missingTaxNumber() { return QStringLiteral("Vergi No"); }
inline QString missingTaxOffice() { return QStringLiteral("Vergi Dairesi"); }
inline QString missingCity() { return QStringLiteral("İl"); }
inline QString missingDistrict() { return QStringLiteral("İlçe"); }
inline QString missingName() { return QStringLiteral("Ad Soyad"); }

}  // namespace oklavo::customer_texts
