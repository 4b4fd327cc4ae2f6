#include "core/printer/sunmi_receipt.h"

#include <QHash>
#include <QStringList>

namespace oklavo {

namespace {

QString text(const QString& value);
QString text(double value);
QString text(bool value);
QString text(const QDateTime& value);
QString text(const SunmiReceiptCustomer& value);
QString text(const std::vector<SunmiReceiptLine>& lines);
size_t hashOf(double value, size_t seed);
size_t hashOf(bool value, size_t seed);
size_t hashOf(const QString& value, size_t seed);
size_t hashOf(const QDateTime& value, size_t seed);
size_t hashOf(const SunmiReceiptCustomer& value, size_t seed);
size_t hashOf(const std::vector<SunmiReceiptLine>& lines, size_t seed);

QString text(const QString& value) { return value; }
QString text(double value) { return QString::number(value, 'g', 15); }
QString text(bool value) { return value ? QStringLiteral("true") : QStringLiteral("false"); }
QString text(const QDateTime& value) { return value.toString(Qt::ISODateWithMs); }
template <typename T>
QString text(const std::optional<T>& value) {
  return value ? text(*value) : QStringLiteral("null");
}
QString text(const SunmiReceiptCustomer& value) { return value.toString(); }
QString text(const std::vector<SunmiReceiptLine>& lines) {
  QStringList parts;
  for (const auto& line : lines) parts << line.toString();
  return QLatin1Char('[') + parts.join(QStringLiteral(", ")) + QLatin1Char(']');
}

class Form {
 public:
  explicit Form(const char* type) : type_(QString::fromLatin1(type)) {}
  template <typename T>
  Form& add(const char* name, const T& value) {
    fields_ << QString::fromLatin1(name) + QStringLiteral(": ") + text(value);
    return *this;
  }
  QString done() const { return type_ + QLatin1Char('(') + fields_.join(QStringLiteral(", ")) + QLatin1Char(')'); }

 private:
  QString type_;
  QStringList fields_;
};

size_t hashOf(double value, size_t seed) { return ::qHash(value, seed); }
size_t hashOf(bool value, size_t seed) { return ::qHash(value, seed); }
size_t hashOf(const QString& value, size_t seed) { return qHash(value, seed); }
size_t hashOf(const QDateTime& value, size_t seed) { return qHash(value, seed); }
template <typename T>
size_t hashOf(const std::optional<T>& value, size_t seed) {
  return value ? hashOf(*value, seed ^ 0x9e3779b9u) : ::qHash(0, seed);
}
size_t hashOf(const SunmiReceiptCustomer& value, size_t seed) { return qHash(value, seed); }
size_t hashOf(const std::vector<SunmiReceiptLine>& lines, size_t seed) {
  for (const auto& line : lines) seed = qHash(line, seed);
  return ::qHash(lines.size(), seed);
}

template <typename... T>
size_t combine(size_t seed, const T&... values) {
  QtPrivate::QHashCombine mix;
  ((seed = mix(seed, hashOf(values, 0))), ...);
  return seed;
}

}  // namespace

QString SunmiReceiptLine::toString() const {
  return Form("SunmiReceiptLine")
      .add("name", name)
      .add("quantity", quantity)
      .add("total", total)
      .add("unitPrice", unitPrice)
      .add("discountAmount", discountAmount)
      .add("discountPercent", discountPercent)
      .add("unit", unit)
      .add("vatRate", vatRate)
      .add("netTotal", netTotal)
      .add("isOverriddenPrice", isOverriddenPrice)
      .add("originalUnitPrice", originalUnitPrice)
      .add("overriddenUnitPrice", overriddenUnitPrice)
      .done();
}

QString SunmiReceiptCustomer::toString() const {
  return Form("SunmiReceiptCustomer")
      .add("name", name)
      .add("taxNumber", taxNumber)
      .add("taxOffice", taxOffice)
      .add("address", address)
      .add("isCompany", isCompany)
      .done();
}

QString SunmiReceipt::toString() const {
  return Form("SunmiReceipt")
      .add("dateTime", dateTime)
      .add("lines", lines)
      .add("total", total)
      .add("paymentLabel", paymentLabel)
      .add("basketDiscountAmount", basketDiscountAmount)
      .add("basketDiscountPercent", basketDiscountPercent)
      .add("businessName", businessName)
      .add("businessTitle", businessTitle)
      .add("businessAddress", businessAddress)
      .add("businessPhone", businessPhone)
      .add("businessEmail", businessEmail)
      .add("businessTaxNumber", businessTaxNumber)
      .add("businessTaxOffice", businessTaxOffice)
      .add("logoUrl", logoUrl)
      .add("invoiceNumber", invoiceNumber)
      .add("ettn", ettn)
      .add("pdfUrl", pdfUrl)
      .add("documentType", documentType)
      .add("transactionNo", transactionNo)
      .add("customer", customer)
      .add("cashierName", cashierName)
      .add("cashReceived", cashReceived)
      .add("cashChange", cashChange)
      .done();
}

size_t qHash(const SunmiReceiptLine& l, size_t seed) {
  return combine(seed, l.name, l.quantity, l.total, l.unitPrice, l.discountAmount, l.discountPercent, l.unit,
                 l.vatRate, l.netTotal, l.isOverriddenPrice, l.originalUnitPrice, l.overriddenUnitPrice);
}

size_t qHash(const SunmiReceiptCustomer& c, size_t seed) {
  return combine(seed, c.name, c.taxNumber, c.taxOffice, c.address, c.isCompany);
}

size_t qHash(const SunmiReceipt& r, size_t seed) {
  return combine(seed, r.dateTime, r.lines, r.total, r.paymentLabel, r.basketDiscountAmount, r.basketDiscountPercent,
                 r.businessName, r.businessTitle, r.businessAddress, r.businessPhone, r.businessEmail,
                 r.businessTaxNumber, r.businessTaxOffice, r.logoUrl, r.invoiceNumber, r.ettn, r.pdfUrl,
                 r.documentType, r.transactionNo, r.customer, r.cashierName, r.cashReceived, r.cashChange);
}

}  // namespace oklavo
