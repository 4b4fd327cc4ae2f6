#include "core/payment_device/pavo/pavo_sale_data.h"

#include <QRegularExpression>
#include <nlohmann/json.hpp>

#include "core/payment_device/pavo/pavo_values.h"
#include "core/utils/json_limits.h"

namespace oklavo {

using namespace pavo;

PavoOnlinePayment PavoOnlinePayment::fromJson(const Json& m) {
  PavoOnlinePayment p;
  p.cardNo = readText(entry(m, "CardNo"));
  p.transactionNo = readText(entry(m, "TransactionNo"));
  p.batchNo = readText(entry(m, "BatchNo"));
  p.authorizationCode = readText(entry(m, "AuthorizationCode"));
  p.online = readText(entry(m, "Online"));
  p.acquirerTransaction = readText(entry(m, "AcquirerTransaction"));
  p.acquirerName = readText(entry(m, "AcquirerName"));
  p.acquirerId = readText(entry(m, "AcquirerId"));
  p.responseCode = readText(entry(m, "ResponseCode"));
  p.additionalData = readText(entry(m, "AdditionalData"));
  return p;
}

std::optional<QString> PavoOnlinePayment::normalizedAdditionalData() const {
  if (!additionalData || additionalData->isEmpty()) return std::nullopt;
  const std::optional<Json> decoded = parseJsonLimited<Json>(additionalData->toStdString());
  if (decoded && decoded->is_object()) return QString::fromStdString(decoded->dump());
  return additionalData;
}

PavoAddedPayment PavoAddedPayment::fromJson(const Json& m) {
  PavoAddedPayment p;
  p.id = readInt(entry(m, "Id"));
  p.saleId = readInt(entry(m, "SaleId"));
  p.statusId = readInt(entry(m, "StatusId"));
  p.merchantId = readInt(entry(m, "MerchantId"));
  p.paymentAmount = readReal(entry(m, "PaymentAmount"));
  p.reservedText = readText(entry(m, "ReservedText"));
  p.paymentTypeId = readInt(entry(m, "PaymentTypeId"));
  p.paymentMediatorId = readInt(entry(m, "PaymentMediatorId"));
  p.operationTypeId = readInt(entry(m, "OperationTypeId"));
  p.isExternal = readBool(entry(m, "IsExternal"));
  if (const std::optional<Json> online = readMap(entry(m, "OnlinePayment"))) {
    p.onlinePayment = PavoOnlinePayment::fromJson(*online);
  }
  p.currencyCode = readText(entry(m, "CurrencyCode"));
  p.exchangeRate = readReal(entry(m, "ExchangeRate"));
  p.convertedTotal = readReal(entry(m, "ConvertedTotal"));
  p.mediatorPaymentReference = readText(entry(m, "MediatorPaymentReference"));
  p.externalReference = readText(firstEntry(m, {"ExternalReference", "ExternalReferenceText"}));
  return p;
}

PavoFinancialDocumentType PavoFinancialDocumentType::fromJson(const Json& m) {
  PavoFinancialDocumentType t;
  t.id = readInt(entry(m, "Id")).value_or(0);
  t.name = readText(entry(m, "Name"));
  t.cancellable = readBool(entry(m, "Cancellable"));
  return t;
}

PavoFinancialDocument PavoFinancialDocument::fromJson(const Json& m) {
  PavoFinancialDocument d;
  d.id = readInt(entry(m, "Id")).value_or(0);
  d.invoiceNo = readText(entry(m, "InvoiceNo"));
  d.documentNo = readText(entry(m, "DocumentNo"));
  if (const std::optional<Json> type = readMap(entry(m, "Type"))) d.type = PavoFinancialDocumentType::fromJson(*type);
  return d;
}

PavoSaleData PavoSaleData::fromJson(const Json& m) {
  PavoSaleData s;
  s.id = readInt(entry(m, "Id")).value_or(0);
  s.statusId = readInt(entry(m, "StatusId")).value_or(0);
  s.saleNumber = readText(entry(m, "SaleNumber"));
  s.orderNo = readText(entry(m, "OrderNo"));
  s.grossPrice = readReal(entry(m, "GrossPrice"));
  s.totalPrice = readReal(entry(m, "TotalPrice"));
  s.remainingPaymentAmount = readReal(entry(m, "RemainingPaymentAmount"));
  s.saleInquiryLink = readText(entry(m, "SaleInquieryLink"));
  for (const Json& p : readMapList(entry(m, "AddedPayments"))) s.addedPayments.push_back(PavoAddedPayment::fromJson(p));
  for (const Json& d : readMapList(entry(m, "FinancialDocuments"))) {
    s.financialDocuments.push_back(PavoFinancialDocument::fromJson(d));
  }
  return s;
}

std::optional<long long> PavoCommitMapper::paymentStatus(std::optional<long long> pavoStatus) {
  if (!pavoStatus) return std::nullopt;
  switch (*pavoStatus) {
    case 2: return int(CommitSalePaymentStatus::completed);
    case 10: return int(CommitSalePaymentStatus::completePayment);
    case 5: return int(CommitSalePaymentStatus::cancelled);
    case 12: return int(CommitSalePaymentStatus::completeCancel);
    default: return int(CommitSalePaymentStatus::failed);
  }
}

QString PavoCommitMapper::maskedCardNumber(const QString& cardNo) {
  QString digits = cardNo;
  digits.remove(QRegularExpression(QStringLiteral("[^0-9]")));
  if (digits.size() < 4) return QStringLiteral("***");
  return QStringLiteral("***") + digits.right(4);
}

std::vector<CommitSaleAddedPayment> PavoCommitMapper::toCommitAddedPayments(const PavoSaleData& data) {
  std::vector<CommitSaleAddedPayment> out;
  for (const PavoAddedPayment& p : data.addedPayments) {
    CommitSaleAddedPayment c;
    c.id = p.id;
    c.saleId = p.saleId;
    c.statusId = paymentStatus(p.statusId);
    c.merchantId = p.merchantId;
    c.paymentAmount = p.paymentAmount;
    c.reservedText = p.reservedText;
    c.paymentTypeId = p.paymentTypeId;
    c.paymentMediatorId = p.paymentMediatorId;
    c.operationTypeId = p.operationTypeId;
    c.isExternal = p.isExternal;
    if (p.onlinePayment) {
      const PavoOnlinePayment& o = *p.onlinePayment;
      CommitSaleOnlinePayment online;
      if (o.cardNo) online.cardNo = maskedCardNumber(*o.cardNo);
      online.transactionNo = o.transactionNo;
      online.batchNo = o.batchNo;
      online.authorizationCode = o.authorizationCode;
      online.online = o.online;
      online.acquirerTransaction = o.acquirerTransaction;
      online.acquirerName = o.acquirerName;
      online.acquirerId = o.acquirerId;
      online.responseCode = o.responseCode;
      online.additionalData = o.normalizedAdditionalData();
      c.onlinePayment = online;
    }
    c.currencyCode = p.currencyCode;
    c.exchangeRate = p.exchangeRate;
    c.convertedTotal = p.convertedTotal;
    c.mediatorPaymentReference = p.mediatorPaymentReference;
    c.externalReference = p.externalReference;
    out.push_back(std::move(c));
  }
  return out;
}

std::vector<CommitSaleFinancialDocument> PavoCommitMapper::toCommitFinancialDocuments(const PavoSaleData& data) {
  std::vector<CommitSaleFinancialDocument> out;
  for (const PavoFinancialDocument& d : data.financialDocuments) {
    CommitSaleFinancialDocument c;
    c.id = d.id;
    c.invoiceNo = d.invoiceNo;
    c.documentNo = d.documentNo;
    c.invoiceUrl = data.saleInquiryLink;
    if (d.type) c.type = CommitSaleFinancialDocumentType{d.type->id, d.type->name, d.type->cancellable};
    out.push_back(std::move(c));
  }
  return out;
}

}  // namespace oklavo
