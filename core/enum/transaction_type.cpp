#include "core/enum/transaction_type.h"

namespace oklavo {
namespace {

struct Info {
  TransactionType type;
  const char* name;
  const char* label;
};

constexpr std::array<Info, 16> kInfos = {{
    {TransactionType::transfer, "transfer", "Para Transferi"},
    {TransactionType::supplierPayment, "supplierPayment", "Tedarikçi Ödemesi"},
    {TransactionType::customerCollection, "customerCollection", "Müşteriden Tahsilat"},
    {TransactionType::salesInvoice, "salesInvoice", "Satış Faturası"},
    {TransactionType::purchaseInvoice, "purchaseInvoice", "Alış Faturası"},
    {TransactionType::cashIn, "cashIn", "Nakit Giriş"},
    {TransactionType::cashOut, "cashOut", "Nakit Çıkış"},
    {TransactionType::openingBalance, "openingBalance", "Açılış Bakiyesi"},
    {TransactionType::collection, "collection", "Tahsilat"},
    {TransactionType::payment, "payment", "Ödeme"},
    {TransactionType::salary, "salary", "Maaş"},
    {TransactionType::taxPayment, "taxPayment", "Vergi Ödemesi"},
    {TransactionType::bankFee, "bankFee", "Banka Komisyonu"},
    {TransactionType::paymentCancellation, "paymentCancellation", "Ödeme İptali"},
    {TransactionType::advanceCollection, "advanceCollection", "Avans Tahsilatı"},
    {TransactionType::posSalesInvoice, "posSalesInvoice", "Cari Satış"},
}};

const Info& infoOf(TransactionType type) {
  for (const auto& info : kInfos) {
    if (info.type == type) return info;
  }
  return kInfos.front();  // not reached for a declared member
}

}  // namespace

const std::array<TransactionType, 16>& allTransactionTypes() {
  static const std::array<TransactionType, 16> all = [] {
    std::array<TransactionType, 16> out{};
    for (size_t i = 0; i < kInfos.size(); ++i) out[i] = kInfos[i].type;
    return out;
  }();
  return all;
}

int wireValue(TransactionType type) { return int(type); }

std::optional<TransactionType> transactionTypeFromInt(std::optional<int> id) {
  if (!id) return std::nullopt;
  for (const auto& info : kInfos) {
    if (int(info.type) == *id) return info.type;
  }
  return std::nullopt;
}

QString label(TransactionType type) { return QString::fromUtf8(infoOf(type).label); }

QString toString(TransactionType type) { return QStringLiteral("TransactionType.") + QLatin1String(infoOf(type).name); }

}  // namespace oklavo
