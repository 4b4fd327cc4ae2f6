#pragma once
// The receipt of a paid sale as one immutable value, gathered before it is
// laid out: its lines, the optional invoice customer, the business header
// and the payment. Amounts are Turkish lira as doubles; the builders round
// them to two decimals where they compute them. `SunmiPaperWidth` is one of
// the two paper rolls of the built-in printer with its line and column
// widths in characters.

#include <QDateTime>
#include <QString>
#include <QtGlobal>
#include <optional>
#include <vector>

namespace oklavo {

struct SunmiReceiptLine {
  QString name;
  double quantity = 0.0;
  // Gross amount, before the line's own discount and its share of a basket
  // discount.
  double total = 0.0;
  double unitPrice = 0.0;
  // The line's own discount (not its share of a basket discount).
  double discountAmount = 0.0;
  std::optional<double> discountPercent;
  std::optional<QString> unit;
  // Absent when the line carries no VAT.
  std::optional<double> vatRate;
  // After all discounts: the amount VAT is computed on.
  double netTotal = 0.0;
  bool isOverriddenPrice = false;
  std::optional<double> originalUnitPrice;
  std::optional<double> overriddenUnitPrice;

  bool operator==(const SunmiReceiptLine&) const = default;
  QString toString() const;
};

struct SunmiReceiptCustomer {
  QString name;
  std::optional<QString> taxNumber;
  std::optional<QString> taxOffice;
  std::optional<QString> address;
  // Absent: the payload decides from the tax number and office.
  std::optional<bool> isCompany;

  bool operator==(const SunmiReceiptCustomer&) const = default;
  QString toString() const;
};

struct SunmiReceipt {
  QDateTime dateTime;
  std::vector<SunmiReceiptLine> lines;
  double total = 0.0;
  QString paymentLabel;
  double basketDiscountAmount = 0.0;
  std::optional<double> basketDiscountPercent;
  std::optional<QString> businessName;
  std::optional<QString> businessTitle;
  std::optional<QString> businessAddress;
  std::optional<QString> businessPhone;
  std::optional<QString> businessEmail;
  std::optional<QString> businessTaxNumber;
  std::optional<QString> businessTaxOffice;
  std::optional<QString> logoUrl;
  std::optional<QString> invoiceNumber;
  std::optional<QString> ettn;
  std::optional<QString> pdfUrl;
  std::optional<QString> documentType;
  std::optional<QString> transactionNo;
  std::optional<SunmiReceiptCustomer> customer;
  std::optional<QString> cashierName;
  std::optional<double> cashReceived;
  std::optional<double> cashChange;

  bool operator==(const SunmiReceipt&) const = default;
  QString toString() const;
};

size_t qHash(const SunmiReceiptLine& line, size_t seed = 0);
size_t qHash(const SunmiReceiptCustomer& customer, size_t seed = 0);
size_t qHash(const SunmiReceipt& receipt, size_t seed = 0);

// The two paper rolls. Every column list adds up to `lineWidth`.
struct SunmiPaperWidth {
  enum class Value { mm58, mm80 };
  Value value = Value::mm58;

  static SunmiPaperWidth mm58() { return {Value::mm58}; }
  static SunmiPaperWidth mm80() { return {Value::mm80}; }

  int millimetres() const { return value == Value::mm80 ? 80 : 58; }
  int lineWidth() const { return value == Value::mm80 ? 48 : 32; }
  int largeLineWidth() const { return value == Value::mm80 ? 36 : 24; }
  int smallLineWidth() const { return value == Value::mm80 ? 57 : 38; }
  std::vector<int> rowWidths() const { return value == Value::mm80 ? std::vector{36, 12} : std::vector{22, 10}; }
  std::vector<int> paymentWidths() const { return value == Value::mm80 ? std::vector{34, 14} : std::vector{20, 12}; }
  std::vector<int> itemWidths() const { return value == Value::mm80 ? std::vector{31, 6, 11} : std::vector{17, 5, 10}; }
  std::vector<int> vatWidths() const {
    return value == Value::mm80 ? std::vector{8, 13, 13, 14} : std::vector{6, 9, 8, 9};
  }
  // Printer dots across the paper.
  int dots() const { return value == Value::mm80 ? 576 : 384; }
  QString name() const { return value == Value::mm80 ? QStringLiteral("mm80") : QStringLiteral("mm58"); }

  bool operator==(const SunmiPaperWidth&) const = default;
};

}  // namespace oklavo
