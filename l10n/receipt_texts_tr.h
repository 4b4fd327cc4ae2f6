/*
 * Hands out the fixed wording of a receipt, its on-screen preview and its plain-text rendering as
 * functions without parameters or state, so they can be called in any order. QStringLiteral stores
 * the characters as UTF-16 at compile time, so a call does not decode text. Blanks and colons
 * inside a string are part of the layout: texts meant to be joined to a value carry their own
 * separators, while plain labels leave the spacing to the caller. Changing a blank here therefore
 * changes the printed line.
 */
#pragma once
// The Turkish texts printed on a sales receipt and shown by its preview.

#include <QString>

namespace oklavo::receipttexts {

inline QString salesReceiptHeading() { return QStringLiteral("SATIŞ FİŞİ"); }
inline QString phonePrefix() { return QStringLiteral("TEL: "); }
// Has a blank on both sides because it stands between two values: "KADIKÖY" + " V.D. " + "123"
// gives "KADIKÖY V.D. 123".
inline QString taxOfficeSuffix() { return QStringLiteral(" V.D. "); }
inline QString identityNumberLabel() { return QStringLiteral("TCKN"); }
inline QString taxNumberLabel() { return QStringLiteral("VKN"); }
inline QString datePrefix() { return QStringLiteral("TARİH: "); }
inline QString timePrefix() { return QStringLiteral("SAAT: "); }
inline QString receiptNumberLabel() { return QStringLiteral("FİŞ NO"); }
// The letters are spaced by one blank and the two words by three, which makes 19 characters. Code
// that centres or wraps the title has to count those blanks.
inline QString documentTitle() { return QStringLiteral("B İ L G İ   F İ Ş İ"); }
inline QString documentKindLabel() { return QStringLiteral("TÜR"); }
inline QString scenarioLabel() { return QStringLiteral("SENARYO"); }
inline QString invoiceKindLabel() { return QStringLiteral("FATURA TİPİ"); }
inline QString invoiceKindSale() { return QStringLiteral("SATIŞ"); }
inline QString invoiceNumberLabel() { return QStringLiteral("FATURA NO"); }
inline QString ettnLabel() { return QStringLiteral("ETTN:"); }
inline QString customerLabel() { return QStringLiteral("SAYIN"); }
inline QString customerTaxOfficeLabel() { return QStringLiteral("VERGİ DAİRESİ"); }
inline QString customerTaxNumberLabel() { return QStringLiteral("MÜŞTERİ VKN/TCKN"); }
inline QString addressLabel() { return QStringLiteral("ADRES"); }
// The two leading blanks indent this line below the product it belongs to; the two discount labels
// that follow start the same way. Trimming the text would lose the indent.
inline QString newPriceLabel() { return QStringLiteral("  YENİ FİYAT"); }
// Turkish writes the percent sign before the number, so the value is appended directly: "10" gives
// "  YÜZDE İNDİRİM %10".
inline QString percentDiscountLabel() { return QStringLiteral("  YÜZDE İNDİRİM %"); }
inline QString priceDiscountLabel() { return QStringLiteral("  FİYAT İNDİRİMİ"); }
inline QString subtotalLabel() { return QStringLiteral("ARA TOPLAM"); }
inline QString lineDiscountsLabel() { return QStringLiteral("ÜRÜN İNDİRİMLERİ"); }
inline QString basketTotalLabel() { return QStringLiteral("SEPET TOPLAMI"); }
inline QString basketDiscountLabel() { return QStringLiteral("SEPET İNDİRİMİ"); }
inline QString totalDiscountLabel() { return QStringLiteral("TOPLAM İSKONTO"); }
inline QString vatBaseLabel() { return QStringLiteral("MATRAH (KDV HARİÇ)"); }
inline QString vatAmountLabel() { return QStringLiteral("HESAPLANAN KDV"); }
inline QString grandTotalLabel() { return QStringLiteral("GENEL TOPLAM"); }
inline QString amountInWordsPrefix() { return QStringLiteral("YALNIZ: "); }
// The same word as vatTableVat(), here heading the rate column and there the amount column. The
// two headings cannot be told apart by their text.
inline QString vatTableRate() { return QStringLiteral("KDV"); }
inline QString vatTableBase() { return QStringLiteral("MATRAH"); }
inline QString vatTableVat() { return QStringLiteral("KDV"); }
inline QString vatTableTotal() { return QStringLiteral("TOPLAM"); }
inline QString paymentPrefix() { return QStringLiteral("ÖDEME: "); }
inline QString cashWord() { return QStringLiteral("NAKİT"); }
inline QString changeLabel() { return QStringLiteral("PARA ÜSTÜ"); }
inline QString cashierLabel() { return QStringLiteral("KASİYER"); }
// Wraps an amount together with savingsSuffix(): "KAZANCINIZ: " + "5,00" + " TL" gives
// "KAZANCINIZ: 5,00 TL".
inline QString savingsPrefix() { return QStringLiteral("KAZANCINIZ: "); }
inline QString savingsSuffix() { return QStringLiteral(" TL"); }
// First half of a sentence that qrHintSecond() finishes. Neither half has a blank at the join, so
// they belong on separate lines or need one put between them.
inline QString qrHintFirst() { return QStringLiteral("FATURANIZA KAREKODU OKUTARAK"); }
inline QString qrHintSecond() { return QStringLiteral("ULAŞABİLİRSİNİZ."); }
inline QString footerNotice() { return QStringLiteral("BU BELGE OKLAVO SATIŞ UYGULAMASI ÜZERİNDEN DÜZENLENMİŞTİR."); }
inline QString noFiscalValue() { return QStringLiteral("MALİ DEĞERİ YOKTUR"); }
inline QString notADeliveryNote() { return QStringLiteral("İRSALİYE YERİNE GEÇMEZ"); }
inline QString unitPieceShort() { return QStringLiteral("AD"); }
inline QString eArchiveInvoice() { return QStringLiteral("e-ARŞİV FATURA"); }
inline QString eInvoice() { return QStringLiteral("e-FATURA"); }

// Document types of an invoice code: 0, 1, 2.
inline QString documentTypeInvoice() { return QStringLiteral("Fatura"); }
// Mixed case, unlike the upper-case "e-FATURA" of eInvoice(). The two are not interchangeable
// where the text is compared or the case of a heading matters.
inline QString documentTypeEInvoice() { return QStringLiteral("e-Fatura"); }
inline QString documentTypeEArchive() { return QStringLiteral("e-Arşiv"); }
inline QString splitPaymentLabel() { return QStringLiteral("Parçalı"); }
inline QString genericPaymentLabel() { return QStringLiteral("Ödeme"); }

// Amount in words.
inline QString zeroWord() { return QStringLiteral("SIFIR"); }
// Turkish says 100 as YÜZ alone, without a word for one before it, while 200 is İKİ YÜZ.
inline QString hundredWord() { return QStringLiteral("YÜZ"); }
// Blanks on both sides separate the lira words from the kuruş words: "YİRMİ" + " TL " + "ELLİ" + "
// KURUŞ" gives "YİRMİ TL ELLİ KURUŞ". When no kuruş part follows, a trailing blank stays at the
// end.
inline QString liraInWords() { return QStringLiteral(" TL "); }
inline QString kurusInWords() { return QStringLiteral(" KURUŞ"); }

// The text renderer's placeholders.
inline QString qrPlaceholder() { return QStringLiteral("[QR]"); }
inline QString logoPlaceholder() { return QStringLiteral("[LOGO]"); }

// The preview screen.
inline QString previewTitle() { return QStringLiteral("Fiş Önizleme"); }
inline QString previewPrint() { return QStringLiteral("Yazdır"); }
inline QString previewContinue() { return QStringLiteral("Devam Et"); }
inline QString routeUnknown() { return QStringLiteral("bilinmiyor"); }

// The sale detail's status after the last poll is not known: the receipt is
// not printed as settled.
inline QString saleStatusUnknown() {
  // The sentence also says that nothing was printed, so it fits a path that stops before the
  // printer is reached.
  return QStringLiteral("Satışın durumu henüz bilinmiyor, fiş basılmadı.");
}

}  // namespace oklavo::receipttexts
