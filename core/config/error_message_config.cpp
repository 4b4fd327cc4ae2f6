#include "core/config/error_message_config.h"

#include <cxxabi.h>

#include <QHash>
#include <QRegularExpression>
#include <algorithm>
#include <cstdlib>
#include <memory>
#include <typeinfo>
#include <vector>

#include "core/http/http_types.h"
#include "core/local_network/api_gateway_transport_exception.h"
#include "core/utils/project_logger.h"

namespace oklavo {

namespace {

struct Row {
  const char* key;
  const char* text;
};

// Back-end error codes, by area.
constexpr Row kErrorCodeRows[] = {
    // Sign-in, users, staff, roles and permissions
    {"Error.CannotArchiveOwnerAccount",
     "İşletme sahibinin hesabı arşivlenemez. Bu hesabı arşivlemek için önce işletme sahipliğini başka bir kullanıcıya devredin."},
    {"Error.CannotDeleteOwnerAccount",
     "İşletme sahibinin hesabı silinemez. Bu hesabı silmek için önce işletme sahipliğini başka bir kullanıcıya devredin."},
    {"Error.CannotModifyHigherPrivilegeAccount",
     "Sizden daha yüksek yetkiye sahip bir hesap üzerinde değişiklik yapamazsınız. Gerekirse işletme yöneticinizden yardım isteyin."},
    {"Error.CannotModifyLicenseHolderAccount",
     "Lisans sahibi hesap üzerinde değişiklik yapılamaz. Bu hesapla ilgili işlemler için lisans sahibiyle iletişime geçin."},
    {"Error.CannotModifyOwnAccount",
     "Kendi hesabınızın yetkilerini veya durumunu değiştiremezsiniz. Bu işlem için işletme yöneticinizden yardım isteyin."},
    {"Error.CannotModifyOwnerAccount",
     "İşletme sahibinin hesabı üzerinde değişiklik yapılamaz. Bu işlemi yalnızca işletme sahibi kendisi yapabilir."},
    {"Error.DeviceNotAssigned",
     "Bu cihaz bir satış noktasına atanmamış. İşletme yöneticinizden cihazı bir satış noktasına atamasını isteyin."},
    {"Error.IncorrectPinCode",
     "PIN kodu hatalı. Kodu kontrol edip tekrar deneyin."},
    {"Error.InvalidCredentials",
     "E-posta veya şifre hatalı. Bilgilerinizi kontrol edip tekrar deneyin."},
    {"Error.InvalidOrUsedOtpCode",
     "Doğrulama kodu geçersiz veya daha önce kullanılmış. Lütfen yeni bir kod isteyip tekrar deneyin."},
    {"Error.InvalidPassword",
     "Şifre geçersiz. Lütfen şifrenizi kontrol edip tekrar deneyin."},
    {"Error.InvalidPermissionKey",
     "Seçilen yetkilerden biri geçersiz. Lütfen yetki listesini yenileyip tekrar deneyin."},
    {"Error.InvalidPinCode",
     "PIN kodu 4 haneli rakamlardan oluşmalıdır."},
    {"Error.LastLicenseHolderCannotBeRemoved",
     "İşletmenin son lisans sahibi kaldırılamaz. Önce başka bir kullanıcıyı lisans sahibi olarak belirleyin."},
    {"Error.MissingPermissionDependency",
     "Seçilen yetki, bağlı olduğu başka bir yetki olmadan verilemez. Lütfen gerekli yetkileri de seçip tekrar deneyin."},
    {"Error.PasswordsDoNotMatch",
     "Girdiğiniz şifreler birbiriyle eşleşmiyor. Lütfen şifreyi iki alana da aynı şekilde girin."},
    {"Error.PermissionNotOwned",
     "Sahip olmadığınız bir yetkiyi başka bir kullanıcıya veremezsiniz. Lütfen yalnızca kendi yetkilerinizden seçim yapın."},
    {"Error.PhoneLoginAmbiguousUser",
     "Bu telefon numarası birden fazla kullanıcıda kayıtlı olduğu için giriş yapılamadı. Satış Noktası sekmesinden kullanıcınızı seçerek giriş yapın."},
    {"Error.PinCodeNotDefined",
     "Bu hesap için PIN kodu tanımlanmamış. Lütfen önce profil ayarlarından PIN kodu belirleyin veya işletme yöneticinizden tanımlamasını isteyin."},
    {"Error.PinLoginContextMissing",
     "Satış noktası veya işletme bilgisi oturumda bulunamadı. Cihazı yeniden eşleştirip tekrar deneyin."},
    {"Error.RequiredTenantId",
     "İşletme bilgisi bulunamadı. Lütfen çıkış yapıp tekrar giriş yapın."},
    {"Error.RoleAssignmentExceedsPermissions",
     "Atamaya çalıştığınız rol sizin yetkilerinizi aşıyor. Daha düşük yetkili bir rol seçin veya işletme yöneticinizden yardım isteyin."},
    {"Error.RoleInUse",
     "Bu rol kullanıcılara atanmış olduğu için silinemez. Önce kullanıcılara başka bir rol atayın."},
    {"Error.RoleNameAlreadyExists",
     "Bu isimde bir rol zaten mevcut. Lütfen farklı bir rol adı girin."},
    {"Error.RoleNotAssignable",
     "Bu rol kullanıcılara atanamaz. Lütfen listeden başka bir rol seçin."},
    {"Error.RoleNotFound",
     "Rol bulunamadı. Silinmiş olabilir; lütfen listeyi yenileyip tekrar deneyin."},
    {"Error.SensitivePermissionRequiresOwner",
     "Bu hassas yetkiyi yalnızca işletme sahibi verebilir. Lütfen işletme sahibinden yardım isteyin."},
    {"Error.StaffAlreadyArchived",
     "Bu personel zaten arşivlenmiş. Lütfen personel listesini yenileyin."},
    {"Error.StaffIdentityConflict",
     "Bu kimlik bilgileri başka bir personele ait. Lütfen bilgileri kontrol edip tekrar deneyin."},
    {"Error.StaffIdentityMismatch",
     "Personel kimlik bilgileri kayıtlı bilgilerle eşleşmiyor. Lütfen bilgileri kontrol edip tekrar deneyin."},
    {"Error.StaffInviteEmailRequired",
     "Personel daveti için e-posta adresi gereklidir. Lütfen geçerli bir e-posta adresi girin."},
    {"Error.StaffInviteExpired",
     "Personel davetinin süresi dolmuş. Lütfen yeni bir davet gönderin."},
    {"Error.StaffInviteNotFound",
     "Personel daveti bulunamadı. İptal edilmiş veya kabul edilmiş olabilir; lütfen listeyi yenileyin."},
    {"Error.StaffInviteResendTooSoon",
     "Davet kısa süre önce gönderildi. Lütfen yeniden göndermeden önce biraz bekleyin."},
    {"Error.StaffMemberAlreadyExists",
     "Bu kişi zaten işletmenizde personel olarak kayıtlı. Lütfen personel listesini kontrol edin."},
    {"Error.StaffNotArchived",
     "Bu personel arşivde değil. Lütfen personel listesini yenileyip tekrar deneyin."},
    {"Error.StaffNotFound",
     "Personel bulunamadı. Silinmiş olabilir; lütfen listeyi yenileyip tekrar deneyin."},
    {"Error.SubscriptionNotFound",
     "İşletmenize ait bir abonelik bulunamadı. Lütfen abonelik bilgilerinizi kontrol edin veya destek ekibiyle iletişime geçin."},
    {"Error.SystemRoleReadOnly",
     "Sistem rolleri değiştirilemez. Farklı yetkiler için yeni bir rol oluşturun."},
    {"Error.TenantMembershipNotActive",
     "Bu işletmedeki üyeliğiniz aktif değil. Lütfen işletme yöneticinizle iletişime geçin."},
    {"Error.TenantNotFound",
     "İşletme bulunamadı. Lütfen çıkış yapıp tekrar giriş yapın; sorun sürerse destek ekibine bildirin."},
    {"Error.TenantTaxNumberNotDefined",
     "İşletmenizin vergi numarası tanımlanmamış. Lütfen işletme ayarlarından vergi numarasını girip tekrar deneyin."},
    {"Error.Unauthorized",
     "Bu işlem için yetkiniz bulunmuyor. Lütfen işletme yöneticinizden gerekli yetkiyi isteyin."},
    {"Error.UserAlreadyActive",
     "Kullanıcı hesabı zaten aktif. Lütfen kullanıcı listesini yenileyin."},
    {"Error.UserEmailAlreadyInUse",
     "Bu e-posta adresi başka bir kullanıcı tarafından kullanılıyor. Lütfen farklı bir e-posta adresi girin."},
    {"Error.UserNotActive",
     "Kullanıcı hesabı aktif değil. Lütfen hesabınızı aktifleştirin veya yöneticinizle iletişime geçin."},
    {"Error.UserNotFound",
     "Kullanıcı bulunamadı. Silinmiş olabilir; lütfen listeyi yenileyip tekrar deneyin."},
    {"Error.UserPhoneAlreadyInUse",
     "Bu telefon numarası başka bir kullanıcı tarafından kullanılıyor. Lütfen farklı bir telefon numarası girin."},
    // Sales points and linked devices
    {"Error.LinkedDevicePayloadInvalid",
     "Bağlı cihazdan gelen bilgiler geçersiz. Lütfen cihazı yeniden eşleştirip tekrar deneyin."},
    {"Error.LinkedDevicePayloadRequired",
     "Bağlı cihaz bilgisi eksik. Lütfen cihazı yeniden eşleştirip tekrar deneyin."},
    {"Error.NotFoundConnectedDevice",
     "Satış noktası cihazına ulaşılamıyor. Cihazın açık ve internete bağlı olduğundan emin olup tekrar deneyin."},
    {"Error.SalesPointAlreadyLinked",
     "Bu satış noktası zaten başka bir cihaza bağlı. Önce mevcut bağlantıyı kaldırıp tekrar deneyin."},
    {"Error.SalesPointClientTypeMismatch",
     "Bu satış noktası bu cihaz türüyle kullanılamaz. Cihaza uygun bir satış noktası seçin veya işletme yöneticinizle iletişime geçin."},
    {"Error.SalesPointNotFound",
     "Satış noktası bulunamadı. Silinmiş olabilir; lütfen listeyi yenileyip tekrar deneyin."},
    {"Error.SalesPointNotLinked",
     "Bu satış noktası bir cihaza bağlı değil. Lütfen önce cihaz eşleştirmesini yapın."},
    {"Error.SalesPointUserNotAuthorized",
     "Bu satış noktasında işlem yapma yetkiniz olmadığı için giriş yapılamadı. İşletme yöneticinizden yetki vermesini isteyin."},
    // Baskets, discounts and parked baskets
    {"Error.ActiveBasketNotEmptyRetryRequired",
     "Açık sepetinizde ürün bulunduğu için işlem tamamlanamadı. Lütfen mevcut sepeti iptal edin veya bekletin, ardından tekrar deneyin."},
    {"Error.BasketAlreadyPaid",
     "Bu sepetin ödemesi zaten tamamlanmış. Lütfen yeni bir satış başlatın."},
    {"Error.BasketDiscountExceedsRemainingLines",
     "Sepet indirimi, ödemesi alınmamış ürünlerin toplamını aşamaz. Lütfen indirim tutarını azaltın."},
    {"Error.BasketHasItems",
     "Sepette ürün bulunduğu için işlem yapılamadı. Lütfen önce sepetteki ürünleri çıkarın veya sepeti bekletin."},
    {"Error.BasketHasNoDiscountableAmount",
     "Sepette indirim uygulanabilecek tutar bulunmuyor. Lütfen sepete ürün ekleyip tekrar deneyin."},
    {"Error.BasketItemNotFound",
     "Sepetteki ürün bulunamadı. Ürün sepetten çıkarılmış olabilir, lütfen sepeti yenileyip tekrar deneyin."},
    {"Error.BasketLineTotalCannotBeNegative",
     "Sepet satırının tutarı sıfırın altına düşemez. Lütfen indirim veya fiyat bilgisini düzeltin."},
    {"Error.BasketNotFound",
     "Sepet bulunamadı. Sepet silinmiş veya tamamlanmış olabilir, lütfen yeni bir sepet oluşturun."},
    {"Error.BasketTotalCannotBeLessThanMinimum",
     "İndirim sonrası sepet tutarı 1 TL'den küçük olamaz. Lütfen indirim tutarını azaltın."},
    {"Error.CannotActivateCompletedOrCancelled",
     "Tamamlanmış veya iptal edilmiş bir sepet yeniden açılamaz. Lütfen yeni bir sepet oluşturun."},
    {"Error.CannotActivateParkingBasketWithItems",
     "Açık sepetinizde ürün varken bekleyen sepet açılamaz. Lütfen önce mevcut sepeti tamamlayın veya bekletin."},
    {"Error.CannotConvertCompletedOrCancelledBasketToDraft",
     "Tamamlanmış veya iptal edilmiş bir sepet taslağa çevrilemez. Lütfen yeni bir sepet oluşturun."},
    {"Error.CannotParkIfNotActiveBasket",
     "Sepet aktif olmadığı için beklemeye alınamaz. Lütfen sepeti yenileyip tekrar deneyin."},
    {"Error.CannotParkTableBasket",
     "Masaya ait sepet beklemeye alınamaz. Masayı kapatmak için ödeme alın veya sepeti iptal edin."},
    {"Error.CannotPaymentIfNotActiveBasket",
     "Sepet aktif olmadığı için ödeme alınamaz. Lütfen yeni bir sepet oluşturun."},
    {"Error.CannotSetComplimentaryIfNotActiveBasket",
     "Sepet aktif olmadığı için ikram olarak işaretlenemez. Lütfen sepeti yenileyip tekrar deneyin."},
    {"Error.CannotUpdateNoteOnClosedBasket",
     "Kapanmış bir sepetin notu güncellenemez. Notu yeni bir sepette ekleyebilirsiniz."},
    {"Error.CategoryAlreadyExists",
     "Bu isimde bir kategori zaten mevcut. Lütfen farklı bir isim girin."},
    {"Error.CategoryNameTooLong",
     "Kategori adı çok uzun. Lütfen daha kısa bir isim girin."},
    {"Error.CategoryNotFound",
     "Kategori bulunamadı. Silinmiş olabilir; lütfen listeyi yenileyip tekrar deneyin."},
    {"Error.CategoryOrderNegative",
     "Kategori sırası negatif olamaz. Lütfen sıfır veya daha büyük bir değer girin."},
    {"Error.ComplimentaryBasketItemCannotBeModified",
     "İkram olarak işaretlenmiş ürün üzerinde değişiklik yapılamaz. Değişiklik için önce ikramı kaldırın."},
    {"Error.InvalidDiscountPercentage",
     "İndirim oranı geçersiz. Lütfen 0 ile 100 arasında bir oran girin."},
    {"Error.ManualDiscountCannotExceedLineTotal",
     "Manuel indirim, satır tutarından büyük olamaz. Lütfen indirim tutarını azaltın."},
    {"Error.NoteExceedsMaxLength",
     "Not çok uzun. Lütfen notu kısaltıp tekrar deneyin."},
    {"Error.PaidBasketItemCannotBeModified",
     "Ödemesi alınmış ürün üzerinde değişiklik yapılamaz."},
    {"Error.ParkingBasketNotFound",
     "Park edilmiş sepet bulunamadı. Başka bir cihazdan silinmiş veya aktifleştirilmiş olabilir; lütfen listeyi yenileyin."},
    // Sales, payments and idempotency
    {"Error.CannotCancelCompletedOrCancelled",
     "Tamamlanmış veya zaten iptal edilmiş bir işlem iptal edilemez. Lütfen işlemin durumunu kontrol edin."},
    {"Error.CannotDeletePaidRecord",
     "Ödemesi alınmış bir kayıt silinemez. Gerekirse iade işlemi yapın."},
    {"Error.ConcurrencyException",
     "Kayıt başka bir işlem tarafından aynı anda güncellendi. Lütfen sayfayı yenileyip işlemi tekrar deneyin."},
    {"Error.IdempotencyKeyConflict",
     "Bu işlem daha önce farklı bilgilerle gönderilmiş. Aynı işlemi tekrarlıyorsanız bilgileri değiştirmeden tekrar deneyin; farklı bir işlem yapıyorsanız yeni bir işlem başlatın."},
    {"Error.IdempotencyKeyInvalid",
     "İşlem anahtarı geçersiz olduğu için işlem yapılamadı. Lütfen işlemi yeniden başlatın."},
    {"Error.IdempotencyRequestInProgress",
     "Aynı işlem hâlâ gerçekleştiriliyor. Lütfen kısa bir süre bekleyip tekrar deneyin."},
    {"Error.InvalidPaymentProviderInfo",
     "Ödeme sağlayıcısı bilgileri geçersiz. Lütfen ödeme sağlayıcısı ayarlarını kontrol edip tekrar deneyin."},
    {"Error.InvoiceValidationFailed",
     "Fatura bilgileri geçersiz. Satış yapılamadı."},
    {"Error.InvoiceValidationNotApplicable",
     "Bu satış için fatura doğrulaması yapılamaz. Lütfen satış bilgilerini kontrol edin."},
    {"Error.InvoiceValidationUnavailable",
     "Fatura servisine ulaşılamadı, satış yapılamıyor."},
    {"Error.ItemsTotalNotEqualPaymentsTotal",
     "Ürün toplamı ile ödeme toplamı eşleşmiyor. Lütfen ödeme tutarlarını sepet toplamına göre düzeltin."},
    {"Error.PaymentGroupItemsNotEmpty",
     "Ödeme grubunda hâlâ ürün bulunduğu için işlem yapılamadı. Lütfen önce gruptaki ürünleri çıkarın."},
    {"Error.PaymentGroupPaymentsNotEmpty",
     "Ödeme grubunda alınmış ödemeler bulunduğu için işlem yapılamadı. Lütfen önce gruptaki ödemeleri iptal edin."},
    {"Error.PaymentProviderNotFound",
     "Hesabınızda tanımlı bir ödeme sağlayıcısı bulunamadı. Lütfen ödeme sağlayıcısı ayarlarını tamamlayıp tekrar giriş yapın."},
    {"Error.SaleAlreadyInPayment",
     "Bu satış için ödeme işlemi zaten devam ediyor. Lütfen mevcut ödeme tamamlanana kadar bekleyin."},
    {"Error.SaleCurrencyMismatch",
     "Satışın para birimi ile ödemenin para birimi uyuşmuyor. Lütfen ödemeyi satışın para biriminde alın."},
    {"Error.SaleException",
     "Satış işlemi sırasında bir hata oluştu. Lütfen işlemi tekrar deneyin; sorun sürerse destek ekibine bildirin."},
    {"Error.SaleGroupNotEmpty",
     "Satış grubunda hâlâ kayıt bulunduğu için işlem yapılamadı. Lütfen önce gruptaki kayıtları kaldırın."},
    {"Error.SaleNotFound",
     "Satış bulunamadı. Silinmiş veya iptal edilmiş olabilir; lütfen listeyi yenileyip tekrar deneyin."},
    {"Error.SaleRecordNotFound",
     "Satış kaydı bulunamadı. Lütfen işlem geçmişini yenileyip tekrar deneyin."},
    // Collections, accounts, cash registers and bank matching
    {"Error.AccountAlreadyArchived",
     "Hesap zaten arşivlenmiş. Lütfen hesap listesini yenileyin."},
    {"Error.AccountHasTransactions",
     "Hesapta işlem bulunduğu için silinemez. Bunun yerine hesabı arşivleyebilirsiniz."},
    {"Error.AccountNotArchived",
     "Hesap arşivde değil. Lütfen hesap listesini yenileyip tekrar deneyin."},
    {"Error.AccountNotFound",
     "Hesap bulunamadı. Silinmiş olabilir; lütfen listeyi yenileyip tekrar deneyin."},
    {"Error.AdvanceAmountMustBePositive",
     "Avans tutarı sıfırdan büyük olmalıdır. Lütfen tutarı düzeltip tekrar deneyin."},
    {"Error.AmountCannotBeNegative",
     "Tutar negatif olamaz. Lütfen geçerli bir tutar girin."},
    {"Error.AmountCannotBeZero",
     "Tutar sıfır olamaz. Lütfen sıfırdan büyük bir tutar girin."},
    {"Error.BankAccountAccountNameRequired",
     "Banka hesabı için hesap adı gereklidir. Lütfen hesap adını girin."},
    {"Error.BankAccountAccountNumberInvalidFormat",
     "Banka hesap numarasının biçimi geçersiz. Lütfen hesap numarasını kontrol edip tekrar girin."},
    {"Error.BankAccountAccountNumberRequired",
     "Banka hesabı için hesap numarası gereklidir. Lütfen hesap numarasını girin."},
    {"Error.BankAccountAlreadyBoundToAnotherZelmarAccount",
     "Bu banka hesabı zaten başka bir hesaba bağlı. Lütfen farklı bir banka hesabı seçin veya mevcut bağlantıyı kaldırın."},
    {"Error.BankAccountBankMismatch",
     "Banka hesabı seçilen bankaya ait değil. Lütfen banka ve hesap bilgilerini kontrol edin."},
    {"Error.BankAccountCurrencyMismatch",
     "Banka hesabının para birimi işlemin para birimiyle uyuşmuyor. Lütfen aynı para biriminde bir hesap seçin."},
    {"Error.BankAccountNotFound",
     "Banka hesabı bulunamadı. Silinmiş olabilir; lütfen listeyi yenileyip tekrar deneyin."},
    {"Error.BankAccountOpeningBalanceNotFound",
     "Banka hesabının açılış bakiyesi bulunamadı. Lütfen önce açılış bakiyesini tanımlayın."},
    {"Error.BankAccountRequired",
     "Bu işlem için bir banka hesabı seçmelisiniz. Lütfen banka hesabını seçip tekrar deneyin."},
    {"Error.BankIntegrationAccountAlreadyBound",
     "Bu banka entegrasyon hesabı zaten bağlanmış. Lütfen farklı bir hesap seçin."},
    {"Error.BankIntegrationAccountBindingNotFound",
     "Banka entegrasyon hesabı bağlantısı bulunamadı. Kaldırılmış olabilir; lütfen sayfayı yenileyin."},
    {"Error.BankIntegrationAccountNotFound",
     "Banka entegrasyon hesabı bulunamadı. Lütfen entegrasyon ayarlarını kontrol edin."},
    {"Error.BankIntegrationNotFound",
     "Banka entegrasyonu bulunamadı. Lütfen entegrasyonu yeniden kurup tekrar deneyin."},
    {"Error.BankIntegrationProviderRequestFailed",
     "Banka entegrasyon sağlayıcısına yapılan istek başarısız oldu. Lütfen biraz sonra tekrar deneyin."},
    {"Error.BankTransactionAlreadyMatched",
     "Bu banka hareketi zaten eşleştirilmiş. Lütfen hareket listesini yenileyin."},
    {"Error.BankTransactionInvoiceHasOtherPaymentsReversalNotSupported",
     "Faturanın başka ödemeleri bulunduğu için bu banka hareketinin eşleştirmesi geri alınamaz. Önce faturanın diğer ödemelerini kontrol edin."},
    {"Error.BankTransactionLineNotFound",
     "Banka hareketi satırı bulunamadı. Lütfen hareket listesini yenileyip tekrar deneyin."},
    {"Error.BankTransactionMatchAlreadyReversed",
     "Bu banka hareketi eşleştirmesi zaten geri alınmış. Lütfen listeyi yenileyin."},
    {"Error.BankTransactionMatchAmountExceedsLineAmount",
     "Eşleştirme tutarı banka hareketinin tutarını aşamaz. Lütfen eşleştirme tutarını azaltın."},
    {"Error.BankTransactionMatchExceedsOpeningBalance",
     "Eşleştirme tutarı açılış bakiyesini aşamaz. Lütfen tutarı kontrol edip tekrar deneyin."},
    {"Error.BankTransactionMatchFeatureUnavailable",
     "Banka hareketi eşleştirme özelliği şu an kullanılamıyor. Lütfen daha sonra tekrar deneyin."},
    {"Error.BankTransactionMatchNotFound",
     "Banka hareketi eşleştirmesi bulunamadı. Lütfen listeyi yenileyip tekrar deneyin."},
    {"Error.BankTransactionTransferCounterAccountBeforeOpeningBalance",
     "Transferin karşı hesabında işlem tarihi açılış bakiyesi tarihinden önce olamaz. Lütfen tarihi kontrol edin."},
    {"Error.BankTransactionTransferDirectionUnknown",
     "Banka transferinin yönü belirlenemedi. Lütfen hareketi manuel olarak eşleştirin."},
    {"Error.BankTransactionTransferReversalNotSupported",
     "Banka transferi eşleştirmeleri geri alınamaz. Gerekirse karşı kayıt oluşturun."},
    {"Error.BankTransactionTransferTargetBoundToZelmar",
     "Transferin hedef hesabı zaten bir banka entegrasyonuna bağlı. Bu transfer ilgili banka hareketiyle eşleştirilmelidir."},
    {"Error.CannotTransferMoneyToParty",
     "Cari hesaba para transferi yapılamaz. Lütfen tahsilat veya ödeme işlemini kullanın."},
    {"Error.CashRegisterLinkedToSalesPoint",
     "Kasa bir satış noktasına bağlı olduğu için bu işlem yapılamaz. Önce kasanın satış noktası bağlantısını kaldırın."},
    {"Error.CashRegisterNotFound",
     "Kasa bulunamadı. Silinmiş olabilir; lütfen listeyi yenileyip tekrar deneyin."},
    {"Error.CashRegisterRequired",
     "Bu işlem için bir kasa seçmelisiniz. Lütfen kasa seçip tekrar deneyin."},
    {"Error.CollectionAttemptAlreadyFinalized",
     "Bu tahsilat girişimi zaten sonuçlandırılmış, tekrar işlenemez. Lütfen tahsilat durumunu kontrol edin."},
    {"Error.CollectionAttemptNotFound",
     "Tahsilat girişimi bulunamadı. Tahsilat işlemi silinmiş veya hiç başlatılmamış olabilir; lütfen tahsilatı yeniden başlatın."},
    {"Error.CollectionInitiationFailed",
     "Tahsilat başlatılamadı. Lütfen işlemi tekrar deneyin; sorun devam ederse destek ekibine bildirin."},
    {"Error.CrossCurrencyInvoicePaymentNotSupported",
     "Faturanın para biriminden farklı bir para birimiyle ödeme alınamaz. Lütfen ödemeyi faturanın para biriminde yapın."},
    {"Error.DefaultBankCardAccountNotFound",
     "Varsayılan banka kartı hesabı bulunamadı. Lütfen ayarlardan varsayılan kart hesabını tanımlayın."},
    {"Error.DefaultCashRegisterNotFound",
     "Varsayılan kasa bulunamadı. Lütfen ayarlardan varsayılan kasayı tanımlayın."},
    {"Error.ExchangeRateNotAvailable",
     "Döviz kuru bilgisi şu an alınamıyor. Lütfen biraz sonra tekrar deneyin."},
    {"Error.ExpenseTransactionsNotFound",
     "Gider hareketleri bulunamadı. Lütfen listeyi yenileyip tekrar deneyin."},
    {"Error.FromAccountNotFound",
     "Kaynak hesap bulunamadı. Lütfen hesabı yeniden seçip tekrar deneyin."},
    {"Error.InvalidAccountType",
     "Hesap türü bu işlem için geçerli değil. Lütfen uygun türde bir hesap seçin."},
    {"Error.InvalidIban",
     "IBAN geçersiz. Lütfen IBAN numarasını kontrol edip tekrar girin."},
    {"Error.MatchAmountMustBeGreaterThanZero",
     "Eşleştirme tutarı sıfırdan büyük olmalıdır. Lütfen geçerli bir tutar girin."},
    {"Error.MatchedDocumentIdRequiredForNonUnallocatedAdvance",
     "Avans olmayan eşleştirmelerde belge seçimi zorunludur. Lütfen eşleştirilecek belgeyi seçin."},
    {"Error.MatchingStrategyNotFound",
     "Bu işlem için uygun eşleştirme yöntemi bulunamadı. Lütfen eşleştirme türünü kontrol edin."},
    {"Error.MoneyCurrencyMismatch",
     "Tutarların para birimleri birbiriyle uyuşmuyor. Lütfen aynı para biriminde tutarlar girin."},
    {"Error.NotAllowedSameAccountTransaction",
     "Kaynak ve hedef hesap aynı olamaz. Lütfen farklı bir hesap seçin."},
    {"Error.OnlyPendingMatchesCanBeCompleted",
     "Yalnızca bekleyen eşleştirmeler tamamlanabilir. Lütfen eşleştirmenin durumunu kontrol edin."},
    {"Error.OpenBankingProviderUnavailable",
     "Açık bankacılık hizmetine şu an ulaşılamıyor. Lütfen biraz sonra tekrar deneyin."},
    {"Error.OpeningBalanceDateCannotBeAfterFirstTransaction",
     "Açılış bakiyesi tarihi ilk hareketin tarihinden sonra olamaz. Lütfen daha önceki bir tarih seçin."},
    {"Error.OpeningBalanceDateRequired",
     "Açılış bakiyesi tarihi gereklidir. Lütfen bir tarih seçin."},
    {"Error.PaymentAccountRequired",
     "Ödeme için bir hesap seçmelisiniz. Lütfen ödeme hesabını seçip tekrar deneyin."},
    {"Error.PaymentMatchAlreadyReversed",
     "Bu ödeme eşleştirmesi zaten geri alınmış. Lütfen listeyi yenileyin."},
    {"Error.TransactionDateCannotBeBeforeOpeningBalanceDate",
     "İşlem tarihi açılış bakiyesi tarihinden önce olamaz. Lütfen tarihi düzeltin."},
    {"Error.TransactionIdsAreRequired",
     "İşlem için en az bir hareket seçmelisiniz. Lütfen hareket seçip tekrar deneyin."},
    {"Error.TransactionNotDeletable",
     "Bu hareket silinemez. Gerekirse karşı kayıt oluşturun."},
    {"Error.TransactionNotFound",
     "Hareket bulunamadı. Silinmiş olabilir; lütfen listeyi yenileyip tekrar deneyin."},
    {"Error.UnallocatedAdvanceCannotHaveDocumentId",
     "Belgeye bağlanmamış avans için belge seçilemez. Lütfen belge seçimini kaldırın."},
    {"Error.UnsupportedBankTransactionMatchType",
     "Bu eşleştirme türü desteklenmiyor. Lütfen farklı bir eşleştirme türü seçin."},
    {"Error.UnsupportedCurrency",
     "Seçilen para birimi desteklenmiyor. Lütfen farklı bir para birimi seçin."},
    // Products, barcodes, prices and imports
    {"Error.BarcodeAlreadyExist",
     "Bu barkod başka bir ürüne ait. Lütfen farklı bir barkod girin."},
    {"Error.BulkProductImportDuplicateBarcode",
     "İçe aktarılan dosyada aynı barkod birden fazla kez kullanılmış. Lütfen tekrarlanan barkodları düzeltip dosyayı yeniden yükleyin."},
    {"Error.BulkProductImportInvalidPrice",
     "İçe aktarılan dosyada geçersiz fiyat var. Lütfen fiyatları düzeltip dosyayı yeniden yükleyin."},
    {"Error.BulkProductImportInvalidStockLevel",
     "İçe aktarılan dosyada geçersiz stok miktarı var. Lütfen stok miktarlarını düzeltip dosyayı yeniden yükleyin."},
    {"Error.BulkProductImportInvalidVatRate",
     "İçe aktarılan dosyada geçersiz KDV oranı var. Lütfen KDV oranlarını düzeltip dosyayı yeniden yükleyin."},
    {"Error.BulkProductImportNameRequired",
     "İçe aktarılan dosyada adı boş ürünler var. Lütfen ürün adlarını doldurup dosyayı yeniden yükleyin."},
    {"Error.BulkProductImportUnitNotFound",
     "İçe aktarılan dosyada tanımlı olmayan bir birim var. Lütfen birimleri kontrol edip dosyayı yeniden yükleyin."},
    {"Error.DuplicateBarcode",
     "Aynı barkod birden fazla kez girilmiş. Lütfen her barkodu yalnızca bir kez girin."},
    {"Error.DuplicatePricingCurrencyCode",
     "Aynı para birimi için birden fazla fiyat girilmiş. Lütfen her para birimi için tek bir fiyat girin."},
    {"Error.InvalidBarcodeFormat",
     "Barkod biçimi geçersiz. Lütfen barkodu kontrol edip tekrar girin."},
    {"Error.InvalidBarcodeWhitespace",
     "Barkod boşluk içeremez. Lütfen barkoddaki boşlukları kaldırın."},
    {"Error.InvalidTaxRate",
     "Vergi oranı geçersiz. Lütfen listeden geçerli bir oran seçin."},
    {"Error.PriceMustBeGraterThanZero",
     "Fiyat sıfırdan büyük olmalıdır. Lütfen geçerli bir fiyat girin."},
    {"Error.ProductAlreadyArchived",
     "Ürün zaten arşivlenmiş. Lütfen ürün listesini yenileyin."},
    {"Error.ProductNameTooLong",
     "Ürün adı çok uzun. Lütfen daha kısa bir isim girin."},
    {"Error.ProductNotArchived",
     "Ürün arşivde değil. Lütfen ürün listesini yenileyip tekrar deneyin."},
    {"Error.ProductNotDeleteIsInUse",
     "Ürün kullanımda olduğu için silinemez. Bunun yerine ürünü arşivleyebilirsiniz."},
    {"Error.ProductNotFound",
     "Ürün bulunamadı. Silinmiş olabilir; lütfen listeyi yenileyip tekrar deneyin."},
    {"Error.ProductPricingNotFoundForCurrency",
     "Ürünün bu para biriminde fiyatı tanımlanmamış. Lütfen ürüne bu para birimi için fiyat ekleyin."},
    {"Error.QuantityMustBeGraterThanZero",
     "Miktar sıfırdan büyük olmalıdır. Lütfen geçerli bir miktar girin."},
    {"Error.StockEntryNotAllowedForQuickReceipt",
     "Hızlı satış ürünleri için stok girişi yapılamaz. Stok takibi için ürünü normal ürün olarak tanımlayın."},
    {"Error.UnitPriceCannotBeNegative",
     "Birim fiyat negatif olamaz. Lütfen geçerli bir fiyat girin."},
    // Invoices and e-invoices
    {"Error.CreateAndSendCustomerRequired",
     "Faturayı oluşturup göndermek için bir müşteri seçmelisiniz. Lütfen müşteri seçip tekrar deneyin."},
    {"Error.CustomerRequiredForDraftInvoice",
     "Taslak fatura için müşteri seçimi zorunludur. Lütfen bir müşteri seçin."},
    {"Error.EInvoiceCancelNotSupported",
     "Bu e-fatura iptal edilemez. İptal için fatura sağlayıcınızın kurallarını kontrol edin."},
    {"Error.EInvoiceDeleteNotSupported",
     "Bu e-fatura silinemez. Gerekirse iade veya iptal işlemi yapın."},
    {"Error.EInvoiceInfoNotDefined",
     "E-fatura bilgileri tanımlanmamış. Lütfen işletme ayarlarından e-fatura bilgilerini tamamlayın."},
    {"Error.EInvoiceProviderConfigAlreadyExists",
     "E-fatura sağlayıcısı ayarları zaten tanımlı. Değişiklik için mevcut ayarları düzenleyin."},
    {"Error.EInvoiceProviderConfigNotFound",
     "E-fatura sağlayıcısı ayarları bulunamadı. Lütfen e-fatura ayarlarını tamamlayıp tekrar deneyin."},
    {"Error.EInvoiceProviderTemporarilyUnavailable",
     "E-fatura sağlayıcısına şu an ulaşılamıyor. Lütfen biraz sonra tekrar deneyin."},
    {"Error.EInvoiceProviderValidationRejected",
     "E-fatura sağlayıcısı fatura bilgilerini reddetti. Lütfen fatura ve müşteri bilgilerini kontrol edip tekrar deneyin."},
    {"Error.EInvoiceReceiverTaxNumberRequired",
     "E-fatura için alıcının vergi numarası gereklidir. Lütfen müşterinin vergi numarasını girin."},
    {"Error.EInvoiceSaveFailed",
     "E-fatura kaydedilemedi. Lütfen tekrar deneyin; sorun sürerse destek ekibine bildirin."},
    {"Error.IncomingEInvoiceItemsMismatch",
     "Gelen e-faturanın kalemleri kayıtlı bilgilerle eşleşmiyor. Lütfen fatura kalemlerini kontrol edin."},
    {"Error.IncomingInvoiceAlreadyProcessed",
     "Bu gelen fatura zaten işlenmiş. Lütfen fatura listesini yenileyin."},
    {"Error.InlineInvoicePartyCannotBeModified",
     "Faturaya özel girilen alıcı bilgileri sonradan değiştirilemez. Gerekirse yeni bir fatura oluşturun."},
    {"Error.InvalidEInvoiceIntegratorInfo",
     "E-fatura entegratörü bilgileri geçersiz. Lütfen entegratör ayarlarını kontrol edin."},
    {"Error.InvoiceCustomerFirstAndLastNameRequired",
     "Fatura için müşterinin adı ve soyadı gereklidir. Lütfen müşteri bilgilerini tamamlayın."},
    {"Error.InvoiceCustomerRequiresPaidStatus",
     "Müşteri seçilmeden kesilen fatura ödenmiş olarak kaydedilmelidir. Lütfen ödeme durumunu kontrol edin."},
    {"Error.InvoiceCustomerTitleRequired",
     "Fatura için müşterinin ünvanı gereklidir. Lütfen müşteri bilgilerini tamamlayın."},
    {"Error.InvoiceDateOutOfRange",
     "Fatura tarihi izin verilen aralığın dışında. Lütfen geçerli bir tarih seçin."},
    {"Error.InvoiceInformationRequired",
     "Müşterinin fatura bilgileri eksik veya hatalı. Lütfen müşteri bilgilerini tamamlayıp tekrar deneyin."},
    {"Error.InvoiceItemProductNotSelected",
     "Fatura kalemlerinden birinde ürün seçilmemiş. Lütfen her kalem için bir ürün seçin."},
    {"Error.InvoiceLineItemNotFound",
     "Fatura kalemi bulunamadı. Lütfen faturayı yenileyip tekrar deneyin."},
    {"Error.InvoiceLinkedToSaleCannotBeConverted",
     "Bir satışa bağlı fatura dönüştürülemez. Lütfen işlemi satış üzerinden yapın."},
    {"Error.InvoiceNotFound",
     "Fatura bulunamadı. Silinmiş olabilir; lütfen listeyi yenileyip tekrar deneyin."},
    {"Error.InvoiceNotPayable",
     "Bu fatura için ödeme alınamaz. Lütfen faturanın durumunu kontrol edin."},
    {"Error.InvoiceNotRefundable",
     "Bu fatura iade edilemez. Lütfen faturanın durumunu kontrol edin."},
    {"Error.InvoicePaymentStatusInvalid",
     "Faturanın ödeme durumu geçersiz. Lütfen ödeme durumunu kontrol edip tekrar deneyin."},
    {"Error.InvoicePaymentTypeNotSupported",
     "Seçilen ödeme türü bu fatura için desteklenmiyor. Lütfen farklı bir ödeme türü seçin."},
    {"Error.InvoicePaymentTypeRequired",
     "Fatura için ödeme türü seçmelisiniz. Lütfen bir ödeme türü seçin."},
    {"Error.InvoiceProviderNotFound",
     "Fatura sağlayıcısı bulunamadı. Lütfen fatura ayarlarınızı kontrol edin."},
    {"Error.InvoiceRefundPeriodExpired",
     "Faturanın iade süresi dolmuş. Bu fatura için artık iade yapılamaz."},
    {"Error.InvoiceSendInProgress",
     "Fatura gönderimi devam ediyor. Lütfen gönderim tamamlanana kadar bekleyin."},
    {"Error.InvoiceStatusNotEligible",
     "Faturanın mevcut durumu bu işlem için uygun değil. Lütfen faturanın durumunu kontrol edin."},
    {"Error.InvoiceUrlNotDefined",
     "Faturanın görüntüleme bağlantısı henüz oluşmamış. Lütfen biraz sonra tekrar deneyin."},
    {"Error.InvoicesNotFound",
     "Faturalar bulunamadı. Lütfen listeyi yenileyip tekrar deneyin."},
    {"Error.RefInvoiceNumberRequiredForReturn",
     "İade faturası için referans fatura numarası gereklidir. Lütfen iade edilen faturanın numarasını girin."},
    // Customers and parties
    {"Error.CustomerNotFound",
     "Müşteri bulunamadı. Silinmiş olabilir; lütfen listeyi yenileyip tekrar deneyin."},
    {"Error.InlineCustomerPartyLockNotAcquired",
     "Müşteri kaydı şu an başka bir işlem tarafından kullanılıyor. Lütfen birkaç saniye sonra tekrar deneyin."},
    {"Error.InvalidIdentityNumber",
     "T.C. kimlik numarası geçersiz. Lütfen numarayı kontrol edip tekrar girin."},
    {"Error.InvalidTaxNumber",
     "Vergi numarası geçersiz. Lütfen numarayı kontrol edip tekrar girin."},
    {"Error.PartyIdIsRequired",
     "Bu işlem için bir cari seçmelisiniz. Lütfen cari seçip tekrar deneyin."},
    {"Error.PartyNotFound",
     "Cari bulunamadı. Silinmiş olabilir; lütfen listeyi yenileyip tekrar deneyin."},
    {"Error.UnexpectedPartyType",
     "Seçilen cari türü bu işlem için uygun değil. Lütfen farklı bir cari seçin."},
    // Tables and reservations
    {"Error.DuplicateLocationName",
     "Bu isimde bir bölüm zaten mevcut. Lütfen farklı bir bölüm adı girin."},
    {"Error.InvalidReservationStatus",
     "Rezervasyon durumu geçersiz. Lütfen rezervasyonu yenileyip tekrar deneyin."},
    {"Error.InvalidReservationStatusTransition",
     "Rezervasyon mevcut durumundan seçilen duruma geçirilemez. Lütfen rezervasyonun durumunu kontrol edin."},
    {"Error.ReservationNotFound",
     "Rezervasyon bulunamadı. Silinmiş olabilir; lütfen listeyi yenileyip tekrar deneyin."},
    {"Error.TableLocationNotFound",
     "Masa bölümü bulunamadı. Silinmiş olabilir; lütfen masa planını yenileyin."},
    {"Error.TableNotFound",
     "Masa bulunamadı. Silinmiş olabilir; lütfen masa planını yenileyip tekrar deneyin."},
    {"Error.TableSessionAlreadyClosed",
     "Masa zaten kapatılmış. Lütfen masa planını yenileyin."},
    {"Error.TableSessionAlreadyOpen",
     "Masa zaten açık. Lütfen masa planını yenileyip açık adisyonu kullanın."},
    {"Error.TableSessionNotFound",
     "Masa adisyonu bulunamadı. Kapatılmış olabilir; lütfen masa planını yenileyin."},
    {"Error.TableTemplateNotFound",
     "Masa planı şablonu bulunamadı. Silinmiş olabilir, lütfen sayfayı yenileyip tekrar deneyin."},
    // Quotes, labels, expenses, tags and exports
    {"Error.AdHocQueryLogNotFound",
     "Sorgu kaydı bulunamadı. Lütfen sorguyu yeniden çalıştırın."},
    {"Error.BulkDownloadIdsExceedLimit",
     "Tek seferde indirilebilecek kayıt sayısı aşıldı. Lütfen daha az kayıt seçip tekrar deneyin."},
    {"Error.BulkDownloadIdsRequired",
     "Toplu indirme için en az bir kayıt seçmelisiniz. Lütfen kayıt seçip tekrar deneyin."},
    {"Error.BulkDownloadJobAccessDenied",
     "Bu toplu indirme işlemine erişim yetkiniz yok. İndirmeyi başlatan kullanıcıyla iletişime geçin."},
    {"Error.BulkDownloadJobCancellationNotAllowed",
     "Bu toplu indirme işlemi artık iptal edilemez. Lütfen işlemin tamamlanmasını bekleyin."},
    {"Error.BulkDownloadJobCannotDeleteWhileActive",
     "Devam eden bir toplu indirme işlemi silinemez. Lütfen işlem bitince tekrar deneyin."},
    {"Error.BulkDownloadJobNotFound",
     "Toplu indirme işlemi bulunamadı. Silinmiş olabilir; lütfen listeyi yenileyin."},
    {"Error.BulkDownloadResultExpired",
     "Toplu indirme dosyasının süresi dolmuş. Lütfen indirmeyi yeniden başlatın."},
    {"Error.ExcelExportRowLimitExceeded",
     "Excel'e aktarılabilecek satır sınırı aşıldı. Lütfen filtreleri daraltıp tekrar deneyin."},
    {"Error.ExpenseCategoryAlreadyExists",
     "Bu isimde bir gider kategorisi zaten mevcut. Lütfen farklı bir isim girin."},
    {"Error.ExpenseCategoryNameTooLong",
     "Gider kategorisi adı çok uzun. Lütfen daha kısa bir isim girin."},
    {"Error.ExpenseCategoryNotFound",
     "Gider kategorisi bulunamadı. Silinmiş olabilir; lütfen listeyi yenileyip tekrar deneyin."},
    {"Error.ExpenseTagAlreadyExists",
     "Bu isimde bir gider etiketi zaten mevcut. Lütfen farklı bir isim girin."},
    {"Error.ExpenseTagNameTooLong",
     "Gider etiketi adı çok uzun. Lütfen daha kısa bir isim girin."},
    {"Error.ExpenseTagNotFound",
     "Gider etiketi bulunamadı. Silinmiş olabilir; lütfen listeyi yenileyip tekrar deneyin."},
    {"Error.InvalidAdHocQueryFeedbackScore",
     "Geri bildirim puanı geçersiz. Lütfen geçerli bir puan seçin."},
    {"Error.LabelTemplateElementBarcodeTypeRequired",
     "Etiket şablonundaki barkod alanı için barkod türü seçmelisiniz. Lütfen bir barkod türü seçin."},
    {"Error.LabelTemplateElementPositionCannotBeNegative",
     "Etiket şablonundaki alanların konumu negatif olamaz. Lütfen alan konumlarını düzeltin."},
    {"Error.LabelTemplateElementStaticTextRequired",
     "Etiket şablonundaki sabit metin alanı boş olamaz. Lütfen metni girin."},
    {"Error.LabelTemplateElementsRequired",
     "Etiket şablonunda en az bir alan bulunmalıdır. Lütfen şablona alan ekleyin."},
    {"Error.LabelTemplateGapMustBeNotBeNegative",
     "Etiketler arasındaki boşluk negatif olamaz. Lütfen boşluk değerini düzeltin."},
    {"Error.LabelTemplateHeightMustBeGraterThanZero",
     "Etiket yüksekliği sıfırdan büyük olmalıdır. Lütfen geçerli bir yükseklik girin."},
    {"Error.LabelTemplateNotFound",
     "Etiket şablonu bulunamadı. Silinmiş olabilir; lütfen listeyi yenileyip tekrar deneyin."},
    {"Error.LabelTemplateWidthMustBeGraterThanZero",
     "Etiket genişliği sıfırdan büyük olmalıdır. Lütfen geçerli bir genişlik girin."},
    {"Error.PrintJobNotFound",
     "Yazdırma işi bulunamadı. Lütfen yazdırmayı yeniden başlatın."},
    {"Error.QuoteMustHaveItems",
     "Teklifte en az bir ürün bulunmalıdır. Lütfen teklife ürün ekleyin."},
    {"Error.QuoteNotFound",
     "Teklif bulunamadı. Silinmiş olabilir; lütfen listeyi yenileyip tekrar deneyin."},
    {"Error.QuoteNoteRequired",
     "Bu işlem için teklife not eklemelisiniz. Lütfen not alanını doldurun."},
    {"Error.QuoteNumberGenerationFailed",
     "Teklif numarası oluşturulamadı. Lütfen tekrar deneyin; sorun sürerse destek ekibine bildirin."},
    {"Error.QuoteRecipientEmailRequired",
     "Teklifi göndermek için alıcının e-posta adresi gereklidir. Lütfen e-posta adresini girin."},
    {"Error.QuoteStatusNotEligible",
     "Teklifin mevcut durumu bu işlem için uygun değil. Lütfen teklifin durumunu kontrol edin."},
    {"Error.QuoteValidUntilBeforeIssueDate",
     "Teklifin geçerlilik tarihi düzenleme tarihinden önce olamaz. Lütfen tarihleri düzeltin."},
    {"Error.TagNotFound",
     "Etiket bulunamadı. Silinmiş olabilir; lütfen listeyi yenileyip tekrar deneyin."},
    // Other
    {"Error.ActiveCancellationRequestExists",
     "Bu kayıt için zaten devam eden bir iptal talebi var. Lütfen mevcut talebin sonuçlanmasını bekleyin."},
    {"Error.ActiveFaultReportExists",
     "Zaten açık bir arıza kaydınız bulunuyor. Lütfen mevcut kaydın sonuçlanmasını bekleyin."},
    {"Error.ApiKeyAlreadyRevoked",
     "Bu API anahtarı zaten iptal edilmiş. Lütfen anahtar listesini yenileyin."},
    {"Error.ApiKeyInvalidExpiration",
     "API anahtarının geçerlilik tarihi geçersiz. Lütfen ileri bir tarih seçin."},
    {"Error.ApiKeyInvalidScope",
     "API anahtarı için seçilen erişim kapsamı geçersiz. Lütfen kapsamı kontrol edin."},
    {"Error.ApiKeyNameRequired",
     "API anahtarı için bir isim girmelisiniz. Lütfen anahtar adını girin."},
    {"Error.ApiKeyNotFound",
     "API anahtarı bulunamadı. Silinmiş olabilir; lütfen listeyi yenileyin."},
    {"Error.ApiKeyOperationNotAllowed",
     "Bu API anahtarıyla bu işlem yapılamaz. Lütfen anahtarın yetkilerini kontrol edin."},
    {"Error.ApiKeyPartyRequired",
     "API anahtarı için bir cari seçmelisiniz. Lütfen cari seçip tekrar deneyin."},
    {"Error.EmailSendFailed",
     "E-posta gönderilemedi. Lütfen e-posta adresini kontrol edip tekrar deneyin."},
    {"Error.InvalidFileType",
     "Dosya türü desteklenmiyor. Lütfen desteklenen türde bir dosya seçin."},
    {"Error.InvalidMonth",
     "Ay bilgisi geçersiz. Lütfen geçerli bir ay seçin."},
    {"Error.InvalidYear",
     "Yıl bilgisi geçersiz. Lütfen geçerli bir yıl seçin."},
    {"Error.RecordNameRequired",
     "Kayıt için bir isim girmelisiniz. Lütfen isim alanını doldurun."},
    {"Error.RecordNotFound",
     "Aradığınız kayıt bulunamadı. Kayıt silinmiş olabilir, lütfen listeyi yenileyip tekrar deneyin."},
    {"Error.SmsSendFailed",
     "SMS gönderilemedi. Lütfen telefon numarasını kontrol edip tekrar deneyin."},
    {"Error.SystemEntityCannotBeDeleted",
     "Sistem tarafından oluşturulan kayıtlar silinemez."},
    {"Error.WeatherCityNotFound",
     "Hava durumu için şehir bulunamadı. Lütfen şehir ayarınızı kontrol edin."},
};

const QHash<QString, QString>& errorCodeMap() {
  static const QHash<QString, QString> map = [] {
    QHash<QString, QString> m;
    m.reserve(int(std::size(kErrorCodeRows)));
    for (const Row& row : kErrorCodeRows) {
      m.insert(QString::fromLatin1(row.key), QString::fromUtf8(row.text));
    }
    return m;
  }();
  return map;
}

const QHash<HttpStatusCode, QString>& statusCodeMap() {
  static const QHash<HttpStatusCode, QString> map = {
      {HttpStatusCode::BadRequest, QStringLiteral("Geçersiz istek. Lütfen bilgilerinizi kontrol edin.")},
      {HttpStatusCode::Unauthorized, QStringLiteral("Yetkisiz erişim. Lütfen tekrar giriş yapın.")},
      {HttpStatusCode::Forbidden, QStringLiteral("Bu işlem için yetkiniz bulunmuyor.")},
      {HttpStatusCode::NotFound,
       QStringLiteral("Aradığınız kayıt bulunamadı. Kayıt silinmiş olabilir, lütfen listeyi "
                      "yenileyip tekrar deneyin.")},
      {HttpStatusCode::InternalServerError,
       QStringLiteral("Sunucu hatası. Lütfen daha sonra tekrar deneyin.")},
  };
  return map;
}

const QHash<QString, QString>& transportFailureMap() {
  static const QHash<QString, QString> map = [] {
    const QString timeout = QStringLiteral("Bağlantı zaman aşımı. İnternet bağlantınızı kontrol edin.");
    return QHash<QString, QString>{
        {QStringLiteral("connectionTimeout"), timeout},
        {QStringLiteral("sendTimeout"), timeout},
        {QStringLiteral("receiveTimeout"), timeout},
        {QStringLiteral("connectionError"),
         QStringLiteral("İnternet bağlantısı bulunamadı. Lütfen kontrol edin.")},
        {QStringLiteral("badResponse"), QStringLiteral("Sunucudan hatalı yanıt alındı.")},
        {QStringLiteral("cancel"), QStringLiteral("İşlem iptal edildi.")},
        {QStringLiteral("badCertificate"), QStringLiteral("Güvenlik sertifikası hatası.")},
        {QStringLiteral("unknown"), QStringLiteral("Bilinmeyen bağlantı hatası.")},
    };
  }();
  return map;
}

const QHash<ApiGatewayErrorCode, QString>& apiGatewayCodeMap() {
  static const QHash<ApiGatewayErrorCode, QString> map = {
      {ApiGatewayErrorCode::BadRequest,
       QStringLiteral("Ana cihaza gönderilen istek geçersiz. Lütfen işlemi tekrar deneyin.")},
      {ApiGatewayErrorCode::RequestTooLarge,
       QStringLiteral("İstek ana cihaza iletilemeyecek kadar büyük. Lütfen işlemi küçültüp tekrar "
                      "deneyin.")},
      {ApiGatewayErrorCode::UpstreamUnreachable,
       QStringLiteral("Ana cihazın sunucuya erişimi yok. İnternet bağlantısını kontrol edip tekrar "
                      "deneyin.")},
      {ApiGatewayErrorCode::UpstreamTimeout,
       QStringLiteral("Ana cihaz zamanında yanıt vermedi. Lütfen birkaç saniye sonra tekrar "
                      "deneyin.")},
      {ApiGatewayErrorCode::GatewayUnavailable,
       QStringLiteral("Ana cihazla bağlantı yok, işleminiz gönderilmedi. Bağlantı durumu ekrandan "
                      "kalkınca işlemi yeniden yapın.")},
      {ApiGatewayErrorCode::Internal,
       QStringLiteral("Ana cihazda beklenmeyen bir sorun oluştu. Lütfen tekrar deneyin.")},
  };
  return map;
}

// Used instead of the row above when the request may have been carried out.
const QHash<ApiGatewayErrorCode, QString>& apiGatewayOutcomeUncertainMap() {
  static const QHash<ApiGatewayErrorCode, QString> map = {
      {ApiGatewayErrorCode::UpstreamTimeout,
       QStringLiteral("Ana cihaz zamanında yanıt vermedi. İşlem ana cihaza ulaşmış olabilir; "
                      "tekrarlamadan önce listeyi kontrol edin.")},
      {ApiGatewayErrorCode::GatewayUnavailable,
       QStringLiteral("Ana cihaz bağlantısı işlem sırasında koptu. İşlem ana cihaza ulaşmış "
                      "olabilir; tekrarlamadan önce listeyi kontrol edin.")},
  };
  return map;
}

template <typename Map, typename Key>
std::optional<QString> lookup(const Map& map, const Key& key) {
  auto it = map.constFind(key);
  if (it == map.constEnd()) return std::nullopt;
  return *it;
}

const QRegularExpression& errorCodePattern() {
  static const QRegularExpression pattern(QStringLiteral("Error\\.[A-Za-z0-9_]+"));
  return pattern;
}

// "api_gateway_<wire>" standing alone, or "ApiGatewayTransportException(<wire>";
// wire codes are tried longest first.
const QRegularExpression& gatewayWirePattern() {
  static const QRegularExpression pattern = [] {
    std::vector<QString> wires;
    for (ApiGatewayErrorCode code : kApiGatewayErrorCodes) wires.push_back(apiGatewayWireCode(code));
    std::stable_sort(wires.begin(), wires.end(),
                     [](const QString& a, const QString& b) { return a.size() > b.size(); });
    QStringList escaped;
    for (const QString& wire : wires) escaped << QRegularExpression::escape(wire);
    const QString alternatives = escaped.join(u'|');
    return QRegularExpression(QStringLiteral("(?<![A-Za-z0-9_])api_gateway_(%1)(?![A-Za-z0-9_])"
                                             "|ApiGatewayTransportException\\((%1)")
                                  .arg(alternatives));
  }();
  return pattern;
}

std::optional<ApiGatewayErrorCode> gatewayCodeFromText(const QString& text) {
  if (text.isEmpty()) return std::nullopt;
  auto matches = gatewayWirePattern().globalMatch(text);
  while (matches.hasNext()) {
    auto match = matches.next();
    QString wire = match.captured(1);
    if (wire.isEmpty()) wire = match.captured(2);
    if (auto code = apiGatewayErrorCodeFromWire(wire)) return code;
  }
  return std::nullopt;
}

bool looksTechnical(const QString& lowered) {
  return lowered.contains(QLatin1String("null is not subtype")) ||
         lowered.contains(QLatin1String("is not a subtype")) ||
         lowered.contains(QLatin1String("type null")) ||
         lowered.contains(QLatin1String("failed to load")) ||
         (lowered.contains(QLatin1String("type")) && lowered.contains(QLatin1String("cast")));
}

QString shortDetail(const ErrorValue& error) {
  if (error.isNone()) return QStringLiteral("-");
  if (error.isText()) {
    return QStringLiteral("code=") + ErrorMessageConfig::extractErrorCode(error.textForm())
                                         .value_or(QStringLiteral("-"));
  }
  if (auto* failure = dynamic_cast<const http::HttpFailure*>(error.error())) {
    auto status = failure->statusCode();
    return QStringLiteral("kind=") + http::failureKindName(failure->kind()) +
           QStringLiteral(" status=") +
           (status ? QString::number(*status) : QStringLiteral("null")) +
           QStringLiteral(" inner=") +
           (failure->inner() ? ErrorMessageConfig::errorTypeName(*failure->inner())
                             : QStringLiteral("null"));
  }
  return QStringLiteral("type=") + error.typeName();
}

ErrorResolution resolveFallback(const QString& label, const QString& text,
                                const ErrorMessageConfig::TextProducer& producer) {
  ProjectLogger::diagnostic(lcConfig(), ErrorMessageConfig::describeFallback(label, text));
  // A caller's producer that is missing or gives nothing still ends in a text.
  QString message = producer ? producer(AppLocalizationsProvider::current()) : QString();
  if (message.isEmpty()) message = ErrorMessageConfig::genericMessage();
  return {label, message};
}

}  // namespace

QString ErrorValue::textForm() const {
  switch (kind_) {
    case Kind::None: return {};
    case Kind::Text: return text_;
    case Kind::Error: return QString::fromUtf8(error_->what());
  }
  return {};
}

QString ErrorValue::typeName() const {
  switch (kind_) {
    case Kind::None: return QStringLiteral("null");
    case Kind::Text: return QStringLiteral("QString");
    case Kind::Error: return ErrorMessageConfig::errorTypeName(*error_);
  }
  return {};
}

QString ErrorMessageConfig::errorTypeName(const std::exception& error) {
  const char* mangled = typeid(error).name();
  int status = 0;
  std::unique_ptr<char, void (*)(void*)> demangled(
      abi::__cxa_demangle(mangled, nullptr, nullptr, &status), std::free);
  QString name = QString::fromUtf8(status == 0 && demangled ? demangled.get() : mangled);
  if (!name.contains(u'<')) {
    qsizetype colon = name.lastIndexOf(QLatin1String("::"));
    if (colon >= 0) name = name.mid(colon + 2);
  }
  return name;
}

QString ErrorMessageConfig::genericMessage() {
  return AppLocalizationsProvider::current().errorGeneric();
}

std::optional<QString> ErrorMessageConfig::extractErrorCode(const QString& text) {
  auto match = errorCodePattern().match(text);
  if (!match.hasMatch()) return std::nullopt;
  return match.captured(0);
}

std::optional<QString> ErrorMessageConfig::getErrorCodeMessage(const QString& errorCode) {
  return lookup(errorCodeMap(), errorCode);
}

std::optional<QString> ErrorMessageConfig::getErrorCodeMessageFromText(const QString& text) {
  auto code = extractErrorCode(text);
  return code ? getErrorCodeMessage(*code) : std::nullopt;
}

std::optional<QString> ErrorMessageConfig::getStatusCodeMessage(std::optional<HttpStatusCode> status) {
  return status ? lookup(statusCodeMap(), *status) : std::nullopt;
}

std::optional<QString> ErrorMessageConfig::getTransportFailureMessage(const QString& failureKindName) {
  return lookup(transportFailureMap(), failureKindName);
}

std::optional<ApiGatewayErrorCode> ErrorMessageConfig::extractApiGatewayCode(const ErrorValue& error) {
  if (error.isNone()) return std::nullopt;
  if (auto* gateway = dynamic_cast<const ApiGatewayTransportException*>(error.error())) {
    return gateway->code();
  }
  if (auto* failure = dynamic_cast<const http::HttpFailure*>(error.error())) {
    if (failure->inner()) {
      if (auto code = extractApiGatewayCode(*failure->inner())) return code;
    }
    return gatewayCodeFromText(failure->message());
  }
  return gatewayCodeFromText(error.textForm());
}

bool ErrorMessageConfig::isGatewayOutcomeUncertain(const ErrorValue& error) {
  const QLatin1String marker("outcome_uncertain");
  if (auto* gateway = dynamic_cast<const ApiGatewayTransportException*>(error.error())) {
    return gateway->outcomeUncertain();
  }
  if (auto* failure = dynamic_cast<const http::HttpFailure*>(error.error())) {
    if (auto* inner = dynamic_cast<const ApiGatewayTransportException*>(failure->inner().get())) {
      return inner->outcomeUncertain();
    }
    return failure->message().contains(marker);
  }
  return error.textForm().contains(marker);
}

std::optional<QString> ErrorMessageConfig::getApiGatewayMessage(const ErrorValue& error) {
  auto code = extractApiGatewayCode(error);
  if (!code) return std::nullopt;
  return getApiGatewayMessage(*code, isGatewayOutcomeUncertain(error));
}

QString ErrorMessageConfig::getApiGatewayMessage(ApiGatewayErrorCode code, bool outcomeUncertain) {
  if (outcomeUncertain) {
    if (auto text = lookup(apiGatewayOutcomeUncertainMap(), code)) return *text;
  }
  return apiGatewayCodeMap().value(code);
}

bool ErrorMessageConfig::isPermissionDenied(const QString& text) {
  const QString lowered = text.toLower();
  return lowered.contains(QLatin1String("required permissions")) ||
         lowered.contains(QLatin1String("permissiondenied"));
}

ErrorResolution ErrorMessageConfig::resolveUserFriendlyError(const QString& text,
                                                             const TextProducer& fallback,
                                                             const TextProducer& technicalFallback) {
  if (isPermissionDenied(text)) {
    return {std::nullopt, *getStatusCodeMessage(HttpStatusCode::Forbidden)};
  }
  if (auto code = extractErrorCode(text)) {
    if (auto message = getErrorCodeMessage(*code)) return {std::nullopt, *message};
    return resolveFallback(QString::fromLatin1(fallback_branch::kUserFriendlyUnknownErrorCode), text,
                           fallback);
  }
  if (auto message = getApiGatewayMessage(text)) return {std::nullopt, *message};
  if (looksTechnical(text.toLower())) {
    return resolveFallback(QString::fromLatin1(fallback_branch::kTechnicalError), text,
                           technicalFallback);
  }
  return resolveFallback(QString::fromLatin1(fallback_branch::kFallback), text, fallback);
}

QString ErrorMessageConfig::getUserFriendlyErrorMessage(const QString& text,
                                                        const TextProducer& fallback,
                                                        const TextProducer& technicalFallback) {
  return resolveUserFriendlyError(text, fallback, technicalFallback).message;
}

QString ErrorMessageConfig::resolveGeneric(const QString& label, const ErrorValue& error) {
  ProjectLogger::diagnostic(lcConfig(), describeFallback(label, error));
  return genericMessage();
}

QString ErrorMessageConfig::describeFallback(const QString& label, const ErrorValue& error) {
  return QStringLiteral("GenericErrorFallback branch=") + label + QStringLiteral(" errorType=") +
         error.typeName() + QStringLiteral(" detail=") + shortDetail(error);
}

int ErrorMessageConfig::errorCodeCount() { return int(errorCodeMap().size()); }

}  // namespace oklavo
