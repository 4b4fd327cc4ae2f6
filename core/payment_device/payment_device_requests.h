#pragma once
// What the till asks a payment terminal to do: a sale, the cancellation of a
// terminal sale, the collection of a customer's open invoices, or the look-up
// of an earlier sale; and the split-payment plan a sale is paid with.

#include <QDate>
#include <QDateTime>
#include <QString>
#include <QVariantMap>
#include <optional>
#include <vector>

#include "core/enum/payment_type.h"

namespace oklavo {

struct PartialPaymentPart {
  double amount = 0;  // lira
  PaymentType paymentType = PaymentType::cash;
  // The cash handed over, for the change.
  std::optional<double> givenAmount;
  bool operator==(const PartialPaymentPart&) const = default;
};

struct PartialPaymentPlan {
  QString saleId;
  double totalAmount = 0;  // lira
  std::vector<PartialPaymentPart> parts;
  std::optional<QString> orderNo;
  QString currency = QStringLiteral("TRY");
  // Empty, or "saleExportDto" and the selected customer's data.
  QVariantMap metadata;

  bool isSinglePart() const { return parts.size() == 1; }
  // The first rule the plan breaks, as the text shown to the cashier; none
  // for a valid plan.
  std::optional<QString> validationError() const;
  bool operator==(const PartialPaymentPlan&) const = default;
};

struct PaymentDeviceSaleRequest {
  QString saleId;
  double amount = 0;  // lira
  // The single part's type, or `partial` for a plan of several parts.
  PaymentType paymentType = PaymentType::creditCard;
  QString currency = QStringLiteral("TRY");
  // The terminal falls back to the sale id.
  std::optional<QString> orderNo;
  QVariantMap metadata;
  std::vector<PartialPaymentPart> partialParts;

  // A request for paying `plan`.
  static PaymentDeviceSaleRequest fromPlan(const PartialPaymentPlan& plan);
  bool operator==(const PaymentDeviceSaleRequest&) const = default;
};

struct PaymentDeviceCancelRequest {
  QString saleId;
  std::optional<long long> providerSaleId;
  std::optional<QString> saleNumber;
  // The card network reference, second choice for the order number.
  std::optional<QString> rrn;
  std::optional<QString> orderNo;
  std::optional<QString> invoiceNo;
  QString cancelReason;
  QVariantMap extraData;
  bool operator==(const PaymentDeviceCancelRequest&) const = default;
};

struct PaymentDeviceInvoiceData {
  QString invoiceNo;
  QDateTime invoiceDate;  // only the date is sent
  bool operator==(const PaymentDeviceInvoiceData&) const = default;
};

struct PaymentDeviceCollectionRequest {
  QString collectionId;
  double amount = 0;
  QString currency = QStringLiteral("TRY");
  QString orderNo;
  QString saleReason;
  std::vector<PaymentDeviceInvoiceData> invoices;
  PaymentType paymentType = PaymentType::creditCard;
  QVariantMap metadata;
  bool operator==(const PaymentDeviceCollectionRequest&) const = default;
};

struct PaymentDeviceSaleLookupRequest {
  std::optional<long long> providerSaleId;
  std::optional<QString> saleNumber;
  QString orderNo;
  bool operator==(const PaymentDeviceSaleLookupRequest&) const = default;
};

}  // namespace oklavo
