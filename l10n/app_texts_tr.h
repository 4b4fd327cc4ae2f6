/*
 * Holds the Turkish wording of the interface as macro tables that produce no code until a consumer
 * expands them with a macro of its own. The plain-text table pulls in the shared table first, so
 * one expansion yields both sets and a key has to be unique across the two. The alias table
 * carries no wording, only pairs of names, so editing the text of save also changes what
 * environmentSelectorSave shows, and removing or renaming a key means updating its aliases too.
 * Spaces at the edges of a text count: errorPrefix ends with one and barcodeNotInCatalogueSuffix
 * starts with one, which keeps joined words apart.
 */
#pragma once
// The Turkish texts of the application, in one place.
//
// OKLAVO_L10N_TEXTS lists the plain texts: X(key, text). Each key becomes an
// accessor of AppLocalizations and a key for LocalizationObject::text.
//
// OKLAVO_L10N_MESSAGES lists the texts with arguments: X(key, pattern). A
// pattern marks each argument as {name}; the arguments are passed in the order
// in which their placeholders first appear. Each message also needs its typed
// accessor in app_localizations.h.
//
// Adding a text: add one line here (and, for a message, its accessor). The
// texts of the UI kit, the shared records and the sign-in drawer are listed in
// app_texts_shared_tr.h.

#include "l10n/app_texts_shared_tr.h"

// clang-format off
#define OKLAVO_L10N_TEXTS(X)                                                                      \
  OKLAVO_L10N_TEXTS_SHARED(X)                                                                     \
  X(errorReportTitle, "Hatayı Bildir") \
  X(errorReportSummaryHeading, "Gönderilecek bilgiler") \
  X(errorReportCodeLabel, "Hata kodu") \
  X(errorReportMessageLabel, "Mesaj") \
  X(errorReportScreenLabel, "Ekran") \
  X(errorReportActionLabel, "İşlem") \
  X(errorReportNoteLabel, "Notunuz (isteğe bağlı)") \
  X(errorReportNoteHint, "Hata oluşurken ne yapıyordunuz?") \
  X(errorReportScrubNotice, "Kart numarası, şifre, PIN, onay kodu, kimlik ve vergi numarası gönderilmeden silinir.") \
  X(errorReportSubmitFailed, "Bildirim gönderilemedi. Bağlantınızı kontrol edip tekrar deneyin.") \
  X(errorReportSend, "Gönder") \
  X(errorReportRetry, "Tekrar Dene") \
  X(errorReportSending, "Gönderiliyor...") \
  X(errorReportReceivedTitle, "Bildiriminiz alındı") \
  X(errorReportReceivedMessage, "Hata bildiriminiz destek ekibine iletildi. Teşekkür ederiz.") \
  X(errorReportSupportHeading, "Destek hattı") \
  X(errorReportCall, "Ara") \
  X(errorReportWhatsApp, "WhatsApp") \
  X(errorReportLinkFailed, "Bağlantı açılamadı") \
  X(basketEmptySubtitle, "Ürün ekledikten sonra burada görüntüleyebilirsiniz.") \
  X(basketTakePayment, "Ödeme Al") \
  X(basketOverlayClearing, "Sepet boşaltılıyor...") \
  X(basketOverlayParking, "Fiş park ediliyor...") \
  X(basketOverlayDiscount, "İndirim uygulanıyor...") \
  X(basketBarcodeNotFoundTitle, "Ürün Bulunamadı") \
  X(basketAddProduct, "Ürün Ekle") \
  X(basketMenuClear, "Sepeti Boşalt") \
  X(basketDefaultVat, "KDV %20") \
  X(basketDeleteLabel, "Sil") \
  X(connectionForeignSaleCancel, "İşlemi İptal Et") \
  X(dialogPiece, "Adet") \
  X(dialogErrorTimeout, "Bağlantı zaman aşımına uğradı. İnternet bağlantınızı kontrol edin.") \
  X(paymentCompletedSuccessfully, "Ödeme başarıyla tamamlandı.") \
  X(paymentCashShort, "Alınan nakit tutarı toplam tutardan düşük.") \
  X(paymentLabelPartial, "Parçalı") \
  X(paymentLabelCash, "Nakit") \
  X(paymentLabelCreditCard, "Kredi Kartı") \
  X(paymentLabelCurrentAccount, "Açık Hesap") \
  X(paymentPosDeviceUnreachable, "POS cihazına ulaşılamıyor. POS cihazından çıkış yapıp tekrar giriniz.") \
  X(errorPrefix, "Hata: ") \
  X(basketNoTable, "Uygun masa bulunamadı") \
  X(basketMergeTable, "Masa Birleştir") \
  X(basketMoveTable, "Masa Taşı") \
  X(basketPaidReadOnly, "Bu satır ödendi/kısmen tahsil edildi — değişiklik yapılamaz.") \
  X(basketLineSheetTitle, "Ürün İşlemi") \
  X(basketBadgePaid, "Ödendi") \
  X(basketBadgeComplimentary, "İkram") \
  X(basketOperations, "İşlemler") \
  X(basketApplyOperation, "İşlemi Uygula") \
  X(basketApplyLineDiscount, "İndirimi Uygula") \
  X(basketOk, "Tamam") \
  X(basketSelectProduct, "Ürün Seç") \
  X(barcodeNotInCatalogueSuffix, " barkod numaralı ürün ekli değil, eklemek istiyor musunuz?") \
  X(paymentPlanShareRemainder, "Kalan") \
  X(paymentScreenSelectCustomer, "Müşteri Seç") \
  X(paymentScreenAmountHint, "0,00") \
  X(receiptParkScreenTitle, "Bekleyen Fişler") \
  X(receiptParkCategoriesLoadFailed, "Kategoriler yüklenemedi") \
  X(receiptParkParkReceipt, "Fiş Beklet") \
  X(salesQuickAddProduct, "Hızlı Ürün Ekle") \
  X(salesDetailReady, "Ürün detayı yüklenmek için hazır") \
  X(salesAddToFavourites, "Favorilere Ekle") \
  X(salesRemoveFromFavourites, "Favorilerden Çıkar") \
  X(salesProductName, "Ürün Adı") \
  X(salesSalesPrice, "Satış Fiyatı") \
  X(signInWelcome, "Oklavo'ya Hoş geldiniz")                                                    \
  X(signInButton, "Giriş Yap")                                                                  \
  X(signInSalesPointNumber, "Satış Noktası No")                                                 \
  X(signInPassword, "Şifre")                                                                    \
  X(signInDrawerLogout, "Çıkış Yap")                                                            \
  X(devModeTitle, "Geliştirici Modu")                                                           \
  X(devModeCancel, "İptal")                                                                     \
  X(devModeEnter, "Giriş")                                                                      \
  X(environmentSelectorTitle, "Ortam Seçimi")                                                   \
  X(environmentSelectorEnvironment, "Ortam")                                                    \
  X(environmentSelectorAppInfo, "Uygulama Bilgisi")                                            \
  X(environmentSelectorBaseUrl, "Base URL")                                                     \
  X(save, "Kaydet")                                                                                                                            \
  X(errorGeneric, "Bir hata oluştu. Lütfen tekrar deneyin.")                                      \
  X(back, "Geri")                                                                                 \
  X(somethingWentWrong, "Bir Sorun Oluştu")                                                       \
  X(retry, "Tekrar Dene")                                                                         \
  X(loginErrorGeneric, "Giriş sırasında bir hata oluştu. Lütfen tekrar deneyin.")                 \
  X(noPermission, "Bu işlem için yetkiniz bulunmuyor.")                                           \
  X(passwordDefault, "Parola")                                                                    \
  X(passwordShow, "Parolayı göster")                                                              \
  X(passwordHide, "Parolayı gizle")                                                               \
  X(passwordFieldSemanticsLabel, "Parola giriş alanı")                                            \
  X(passwordHiddenHint, "Parola gizli")                                                           \
  X(passwordVisibleHint, "Parola görünür")                                                        \
  X(userDropdownSelect, "Kullanıcı Seç")                                                          \
  X(userDropdownEmpty, "Kullanıcı bulunamadı")                                                    \
  X(userDropdownRefresh, "Yenile")                                                                \
  X(rateLimited, "Şu an çok fazla istek alınıyor. Biraz sonra tekrar deneyin.")                   \
  X(rateLimitedSharedNetworkNote, "Aynı ağdaki diğer cihazlar da bu sınıra katkıda bulunmuş olabilir.") \
  X(collectionHubDeviceNotConnected, "POS cihazı bağlı değil. Lütfen POS cihazını açıp bağlayın.") \
  X(collectionHubSalesPointNotFound, "Satış noktası bulunamadı.")                                 \
  X(collectionHubStartFailed, "Tahsilat başlatılamadı.")                                        \
  X(posWaitingMessage0, "Her satışta yanınızdayız.")                                              \
  X(posWaitingMessage1, "Bugün de bol kazançlar.")                                                \
  X(posWaitingMessage2, "Siz satın, gerisini Oklavo düşünsün.")                                   \
  X(posWaitingMessage3, "Güzel bir gün olsun.")                                                   \
  X(posWaitingMessage4, "Sizinle daha güçlüyüz.")                                                 \
  X(posWaitingMessage5, "Oklavo yanınızda, siz satışa odaklanın.")                                \
  X(posWaitingMessage6, "Ödemeler Oklavo'da kolay.")                                              \
  X(posWaitingMessage7, "Oklavo ile hızlı satış, rahat kasa.") \
  X(accountMenuSalesPointName, "Satış Noktası Adı")                                               \
  X(accountMenuScaleSettings, "Terazi Ayarları")                                                  \
  X(accountMenuScalePluList, "Terazi PLU Listesi")                                                \
  X(accountMenuDisconnect, "Bağlantıyı Kopar")                                                    \
  X(accountMenuPairTill, "Kasa Eşleştir")                                                         \
  X(loginPermissionsMissing, "Yetki bilgileri alınamadı. Lütfen tekrar giriş yapın.")             \
  X(loginDeviceInfoUnavailable, "Cihaz bilgisi alinamadi. Lutfen tekrar deneyin.")                \
  X(loginUnexpectedError, "Beklenmeyen bir hata olustu.")                                         \
  X(salesPointUsersLoadFailed, "Kullanıcı listesi yüklenirken hata oluştu. Lütfen tekrar deneyin.") \
  X(salesPointIdentityLoadFailed, "Bilgiler yüklenirken hata oluştu. Lütfen tekrar deneyin.")     \
  X(salesPointNumberRequired, "Satış Noktası No gerekli")                                         \
  X(salesPointNumberLength, "Satış Noktası No 7 haneli olmalı")                                   \
  X(salesPointNumberDigitsOnly, "Satış Noktası No sadece rakamlardan oluşmalı")                   \
  X(tillPasswordRequired, "Şifre gerekli")                                                        \
  X(tillPasswordLength, "Şifre 4 haneli olmalı")                                                  \
  X(tillPasswordDigitsOnly, "Şifre sadece rakamlardan oluşmalı")                                  \
  X(pinCodeRequired, "Pin kodu boş olamaz")                                                       \
  X(pinCodeLength, "Pin kodu 4 haneli olmalı")                                                    \
  X(slaveNoticeKeyInvalid, "Eşleşme henüz doğrulanamadı. Birkaç saniye sonra tekrar deneyin; sürerse QR okutarak yeniden eşleşin.") \
  X(slaveNoticeMasterSessionEnded, "POS cihazında açık oturum yok. Önce POS cihazında giriş yapın.") \
  X(slaveNoticeRejected, "Sunucu oturum açma isteğini kabul etmedi. Tekrar Dene butonuna basın; sorun sürerse POS cihazında QR okutarak yeniden eşleşin.") \
  X(slaveNoticeRateLimited, "Kısa sürede çok fazla oturum açma denemesi yapıldı. Lütfen bekleyin, süre dolunca oturum otomatik olarak yeniden denenecek.") \
  X(slaveNoticeUnavailable, "Oturum açılamadı. İnternet bağlantısını kontrol edin, otomatik olarak tekrar denenecek.") \
  X(slaveNoticeServerUnavailable, "Oklavo sunucusu şu an yanıt vermiyor. Sorun cihazınızdan kaynaklanmıyor; bağlantı kendiliğinden tekrar denenecek, işlem yapmanıza gerek yok.") \
  X(envOptionTest, "Test")                                                                        \
  X(envOptionProd, "Production")                                                                  \
  X(envOptionCustom, "Custom")                                                                    \
  X(envSaved, "Kaydedildi. Değişiklikler uygulandı.")                                             \
  X(envSaveFailed, "Kaydedilemedi. Değişikliklerin bir kısmı uygulanmış olabilir.")               \
  X(envUrlNotAllowed, "Bu adres kabul edilmiyor. https ile başlayan bir adres girin; http yalnızca bu cihazın kendi adresi (localhost, 127.x.x.x, ::1) için kullanılabilir.") \
  X(basketAuthorizationMissing, "Authorization bulunamadı") \
  X(basketNotFoundCreateNew, "Sepet bulunamadı. Sepet silinmiş veya tamamlanmış olabilir, lütfen yeni bir sepet oluşturun.") \
  X(basketLineIdMissing, "LineId bulunamadı") \
  X(basketActiveLoadFailed, "Active basket yüklenemedi") \
  X(basketProductNotOnSale, "Bu ürün satışta değil") \
  X(basketAddFailed, "Ürün eklenemedi") \
  X(basketNotFoundRetry, "Sepet bulunamadı, lütfen tekrar deneyin") \
  X(basketBarcodeAddFailed, "Barkod ile ürün eklenemedi") \
  X(basketUnknownProduct, "Bilinmeyen ürün") \
  X(basketRemoveFailed, "Ürün silinemedi") \
  X(basketQuantityUpdateFailed, "Miktar güncellenemedi") \
  X(basketPriceUpdateFailed, "Fiyat güncellenemedi") \
  X(basketLineInfoMissing, "Ürün satır bilgisi bulunamadı") \
  X(basketQuantityMustBePositive, "Miktar 0'dan büyük olmalı") \
  X(basketPendingProductNotAdded, "Ürün sepete eklenemedi") \
  X(basketDiscountFailed, "İndirim uygulanamadı") \
  X(basketDiscountPending, "İndirim uygulanıyor, lütfen bekleyin.") \
  X(basketDiscountNotConfirmed, "İndirim onaylanamadı, lütfen tekrar deneyin.") \
  X(basketProductDiscountFailed, "Ürün indirimi uygulanamadı") \
  X(basketIdMissing, "BasketId bulunamadı") \
  X(basketCancelFailed, "Sepet iptal edilemedi") \
  X(basketUnknownError, "Bilinmeyen hata") \
  X(basketParkedActivateInTableMode, "Adisyon açıkken bekleyen fiş aktif edilemez.") \
  X(basketParkedActivateFailed, "Park edilmiş fiş aktif edilemedi") \
  X(basketDraftConvertFailed, "Sepet taslağa çevrilemedi") \
  X(basketComplimentaryForbidden, "İkram için fiyat değiştirme yetkiniz yok.") \
  X(basketStartSaleFailed, "Ödeme başlatılamadı") \
  X(basketStartSaleNoAnswer, "Ödeme başlatılamadı, sunucudan yanıt alınamadı. Lütfen internet bağlantınızı kontrol edip tekrar deneyin.") \
  X(basketPreviousPaymentCheckTitle, "Önceki ödeme kontrol ediliyor…") \
  X(basketPreviousPaymentCheckMessage, "Lütfen bekleyin, cihazdaki önceki işlem kontrol ediliyor.") \
  X(chartPaymentFoodCard, "Yemek Fişi") \
  X(chartPaymentCurrentAccount, "Cari") \
  X(chartPaymentPartial, "Parçalı Ödeme") \
  X(chartPaymentBankTransfer, "Havale/EFT") \
  X(chartPaymentLinkPayment, "Link Ödeme")

// Arguments bind by position, not by name: for basketCartSummary, 3 and then 2 give "Toplam sepet
// özeti: 3 ürün / 2 çeşit". Rewording a pattern so that {count} comes before {quantity} therefore
// swaps the meaning of the arguments, and the callers must change with it. A percent sign is
// ordinary text placed before the number, as Turkish writes it, so 20 in discountPercentValue
// gives "%20". Each entry except the last must end in a backslash with nothing after it, and a //
// comment between entries would swallow the rest of the table, because lines are joined before
// comments are removed.
#define OKLAVO_L10N_MESSAGES(X)                                                                   \
  X(errorReportContactInline, "Destek: {contact}")                                                \
  X(errorReportReference, "Referans: {reference}")                                                \
  X(error, "Hata: {detail}")                                                                      \
  X(errorBasketLoadFailedWithReason, "Sepet yüklenemedi: {reason}")                               \
  X(rateLimitedRetryAfterSeconds, "Şu an çok fazla istek alınıyor. {seconds} saniye sonra tekrar deneyin.") \
  X(barcodeProductAddedToBasket, "{name} sepete eklendi")                                         \
  X(productAddedSuccessfully, "Ürün başarıyla eklendi: {name}")                                   \
  X(basketCartSummary, "Toplam sepet özeti: {quantity} ürün / {count} çeşit")                     \
  X(basketDiscountLabelWithPercent, "İndirim (%{value})")                                         \
  X(discountPercentValue, "%{value}")                                                             \
  X(vatRate, "KDV %{rate}")                                                                       \
  X(deleteReceiptConfirmationWithName, "\"{name}\" adlı park edilmiş fişi silmek istediğinizden emin misiniz?\n\nBu işlem geri alınamaz.") \
  X(foreignSaleModalAmountLine, "İptal edilecek satış: {amount}")                                 \
  X(foreignSaleModalSentAmountLine, "Gönderilen satış: {amount}")                                 \
  X(salesBackToAdisyon, "Adisyona Dön · {table}")                                                 \
  X(adisyonNotePrefix, "Not: {note}")                                                             \
  X(adisyonCartSummary, "Adisyon özeti: {quantity} ürün / {count} çeşit")                         \
  X(adisyonCompactItemVarietyCount, "{quantity} ürün · {count} çeşit")                            \
  X(adisyonCompactItemCount, "{quantity} ürün")                                                   \
  X(adisyonActionPaymentWithAmount, "Ödeme Al · {amount}")                                        \
  X(adisyonLineDeleteConfirmMessage, "\"{name}\" satırı adisyondan silinsin mi?")                 \
  X(productDetailLineDiscLimitMessage, "Bu masada satır indirimi en fazla %{limit} olabilir.")    \
  X(tableOpenHoursMinutesFormat, "{hours} sa {minutes} dk")                                       \
  X(tableOpenHoursFormat, "{hours} sa")                                                           \
  X(tableOpenMinutesFormat, "{minutes} dk")                                                       \
  X(tableGuestsSuffix, "{count} kişi")                                                            \
  X(tableCapacitySuffix, "{count} kişilik")                                                       \
  X(tableReservedAt, "{time} rezerve")                                                            \
  X(tableOpsMergeConfirmMessage, "\"{table}\" masasının adisyonu bu masayla birleştirilecek ve kapatılacak. Onaylıyor musunuz?") \
  X(tableOpsMoveConfirmMessage, "Adisyon \"{table}\" masasına taşınacak. Onaylıyor musunuz?")     \
  X(tableOpsMoveSuccessMessage, "Adisyon \"{table}\" masasına taşındı")                           \
  X(reservationDeleteConfirmMessage, "\"{name}\" adlı rezervasyonu silmek istediğinize emin misiniz?") \
  X(transactionFilterSelectedCount, "{count} Seçili")                                             \
  X(transactionDetailDiscountAmount, "İskonto {amount}")                                          \
  X(transactionDetailDiscountPercent, "İskonto %{value}")                                         \
  X(unknownWidgetType, "Bilinmeyen widget tipi: {type}")                                          \
  X(weatherFeelsLike, "Hissedilen {temperature}°")                                                \
  X(localNetworkScanDone, "{device} eşleşti.")                                                    \
  X(localNetworkForgetConfirmBody, "{device} eşleşmesi silinecek. Tekrar bağlanmak için QR okutmanız gerekecek.") \
  X(localNetworkAgoDays, "{days} gün önce")                                                       \
  X(localNetworkAgoHours, "{hours} sa önce")                                                      \
  X(localNetworkAgoMinutes, "{minutes} dk önce")                                                  \
  X(localNetworkSlaveQrRemaining, "Kalan süre: {seconds} sn")                                     \
  X(scaleStatusReconnecting, "Yeniden bağlanılıyor (deneme {attempt})")                           \
  X(scalePluFileSharedWithSkipped, "Dosya oluşturuldu. {count} ürün dosyaya alınamadı.")          \
  X(scalePluFolderSelected, "Kayıt klasörü: {path}")                                              \
  X(scalePluReadyCount, "Hazır: {count}")                                                         \
  X(scalePluConflictCount, "Çakışan: {count}")                                                    \
  X(scalePluPriceMissingCount, "Fiyatsız: {count}")                                               \
  X(scalePluPriceOutOfRangeCount, "Fiyat sınırı aşıyor: {count}")

// Second names of texts listed above: A(second name, key).
#define OKLAVO_L10N_ALIASES(A) \
  A(environmentSelectorSave, save) \
  A(collectionTypeAdvance, transactionTypeAdvanceCollection) \
  A(signInDrawerLoadingValue, alertLoading) \
  A(userDropdownLoading, alertLoading) \
  A(accountMenuSalesPointNumber, signInSalesPointNumber) \
  A(accountMenuLogout, signInDrawerLogout)
// clang-format on
