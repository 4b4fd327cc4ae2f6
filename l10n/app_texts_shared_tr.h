#pragma once
// The Turkish texts of the UI kit's overlays, of the shared records' names and
// of the sign-in drawer; part of OKLAVO_L10N_TEXTS (app_texts_tr.h), in the
// same X(key, text) form.

// clang-format off
#define OKLAVO_L10N_TEXTS_SHARED(X)                                                               \
  X(alertConfirmTitle, "Onay")                                                                    \
  X(alertConfirm, "Onayla")                                                                       \
  X(alertCancel, "Vazgeç")                                                                        \
  X(alertSuccessTitle, "Başarılı")                                                                \
  X(alertWarningTitle, "Uyarı")                                                                   \
  X(alertErrorTitle, "Başarısız")                                                                 \
  X(alertClose, "Kapat")                                                                          \
  X(reportAction, "Bildir")                                                                       \
  X(alertPleaseWait, "Lütfen Bekleyin")                                                           \
  X(alertLoading, "Yükleniyor...")                                                                \
  X(alertPaymentConfirming, "Ödeme onaylanıyor, fatura oluşturuluyor...")                         \
  X(alertPaymentWaitingTitle, "İşleme Bağlı Cihazdan Devam Edebilirsiniz")                        \
  X(alertPaymentWaitingMessage, "Ödeme ve fatura işleminiz bağlı cihaza yönlendirilmiştir. İşleminize bağlı cihazdan devam edebilirsiniz.") \
  X(alertPaymentDeviceBusy, "Ödeme cihazında işlem devam ediyor, lütfen bekleyin")                \
  X(transactionTypeTransfer, "Para Transferi")                                                    \
  X(transactionTypeSupplierPayment, "Tedarikçi Ödemesi")                                          \
  X(transactionTypeCustomerCollection, "Müşteriden Tahsilat")                                     \
  X(transactionTypeSalesInvoice, "Satış Faturası")                                                \
  X(transactionTypePurchaseInvoice, "Alış Faturası")                                              \
  X(transactionTypeCashIn, "Nakit Giriş")                                                         \
  X(transactionTypeCashOut, "Nakit Çıkış")                                                        \
  X(transactionTypeOpeningBalance, "Açılış Bakiyesi")                                             \
  X(transactionTypeCollection, "Tahsilat")                                                        \
  X(transactionTypePayment, "Ödeme")                                                              \
  X(transactionTypeSalary, "Maaş")                                                                \
  X(transactionTypeTaxPayment, "Vergi Ödemesi")                                                   \
  X(transactionTypeBankFee, "Banka Komisyonu")                                                    \
  X(transactionTypePaymentCancellation, "Ödeme İptali")                                           \
  X(transactionTypeAdvanceCollection, "Avans Tahsilatı")                                          \
  X(transactionTypePosSalesInvoice, "Cari Satış")                                                 \
  X(collectionTypeCollection, "Fatura Tahsilatı")                                                 \
  X(transactionSideCredit, "Alacağı")                                                             \
  X(transactionSideDebt, "Borcu")                                                                 \
  X(signInDrawerNoCompanyName, "Şirket İsmi Bulunamadı")                                          \
  X(signInDrawerCustomerNumber, "Müşteri Numarası")                                               \
  X(signInDrawerSalesPoint, "Satış Noktası")                                                      \
  X(signInDrawerDeviceInfo, "Cihaz Bilgisi")
// clang-format on
