/*
 * Builds the sample images, lines and receipt that printer tests feed to the code under test, and
 * flattens a finished payload into strings that are easy to compare. fixedReceipt starts its lines
 * with receiptLine and then overrides single fields, while itemTexts works at the other end, on
 * the payload's items array. Nothing here keeps state, and the functions are inline so that
 * several test files can include them.
 */
#pragma once
// Receipts and payload readers the printer tests share.

#include <QBuffer>
#include <QImage>
#include <QStringList>
#include <nlohmann/json.hpp>

#include "core/printer/sunmi_receipt.h"
#include "core/utils/json_fwd.h"

namespace oklavo::testing {

// QImage::save picks the format from the name given, since a buffer has no file extension to go
// by.
inline QByteArray pngOf(const QImage& image) {
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  image.save(&buffer, "PNG");
  return bytes;
}

// The net total starts equal to the total, meaning no discount reached the line. A caller that
// adds one must lower netTotal too.
inline SunmiReceiptLine receiptLine(const QString& name, double quantity, double unitPrice, double total) {
  SunmiReceiptLine l;
  l.name = name;
  l.quantity = quantity;
  l.unitPrice = unitPrice;
  l.total = total;
  l.netTotal = total;
  return l;
}

// One string per payload item: a text item's text, a row's columns joined
// by "|", otherwise the item's type.
inline QStringList itemTexts(const Json& payload) {
  QStringList out;
  for (const Json& item : payload["items"]) {
    const std::string type = item["type"].get<std::string>();
    if (type == "text") {
      out << QString::fromStdString(item["text"].get<std::string>());
    } else if (type == "row") {
      QStringList cols;
      for (const Json& c : item["cols"]) cols << QString::fromStdString(c.get<std::string>());
      out << cols.join(QLatin1Char('|'));
    } else {
      out << QString::fromStdString(type);
    }
  }
  return out;
}

// A receipt with every section: business, invoice, company customer, a
// changed price, line and basket discounts, two VAT rates and cash change.
inline SunmiReceipt fixedReceipt() {
  SunmiReceipt r;
  // A fixed time keeps the output the same on every run.
  r.dateTime = QDateTime(QDate(2026, 3, 5), QTime(9, 7, 42));
  SunmiReceiptLine tea = receiptLine(QStringLiteral("Çay (Rize) 500 g"), 2, 45, 90);
  tea.vatRate = 10;
  tea.netTotal = 81;
  tea.discountAmount = 9;
  tea.discountPercent = 10;
  SunmiReceiptLine cheese = receiptLine(QStringLiteral("Ezine Peyniri Tam Yağlı Özel Seri"), 0.75, 320, 240);
  cheese.unit = QStringLiteral("kg");
  cheese.vatRate = 10;
  // The basket's 10.5 is spread as 3.5 percent of cheese (8.4) and soap (2.1).
  cheese.netTotal = 231.6;
  SunmiReceiptLine bag = receiptLine(QStringLiteral("Poşet"), 1, 0.5, 0.5);
  bag.vatRate = 20;
  bag.netTotal = 0.5;
  SunmiReceiptLine soap = receiptLine(QStringLiteral("Sıvı Sabun"), 1, 60, 60);
  soap.vatRate = 20;
  soap.netTotal = 57.9;
  soap.isOverriddenPrice = true;
  soap.originalUnitPrice = 65;
  soap.overriddenUnitPrice = 60;
  r.lines = {tea, cheese, bag, soap};
  r.basketDiscountAmount = 10.5;
  r.basketDiscountPercent = 3.5;
  // The amounts agree: 390.5 of line totals, less 9 and 10.5, is 371, and the net totals 81 +
  // 231.6 + 0.5 + 57.9 reach the same sum. The VAT table is printed when these two meet.
  r.total = 371;
  r.paymentLabel = QStringLiteral("Nakit");
  r.cashReceived = 400;
  r.cashChange = 29;
  r.businessName = QStringLiteral("Oklavo Şarküteri");
  r.businessTitle = QStringLiteral("Oklavo Gıda Ticaret Ltd. Şti.");
  r.businessAddress = QStringLiteral("Moda Caddesi No: 15 Kadıköy / İstanbul");
  r.businessPhone = QStringLiteral("0216 555 12 34");
  r.businessEmail = QStringLiteral("Iletisim@Oklavo.Example");
  r.businessTaxNumber = QStringLiteral("1234567890");
  r.businessTaxOffice = QStringLiteral("Kadıköy");
  r.invoiceNumber = QStringLiteral("OKL2026000000123");
  r.ettn = QStringLiteral("0f8fad5b-d9cb-469f-a165-70867728950e");
  r.pdfUrl = QStringLiteral("https://e.oklavo.example/fatura/0f8fad5b-d9cb-469f-a165-70867728950e");
  r.documentType = QStringLiteral("e-Arşiv");
  r.transactionNo = QStringLiteral("s-48213");
  r.customer = SunmiReceiptCustomer{QStringLiteral("Deniz İnşaat A.Ş."), QStringLiteral("9876543210"),
                                    QStringLiteral("Üsküdar"), QStringLiteral("Altunizade Mah. Kısıklı Cad. No: 4 Üsküdar İstanbul"),
                                    std::nullopt};
  r.cashierName = QStringLiteral("ilknur şahin");
  return r;
}

}  // namespace oklavo::testing
