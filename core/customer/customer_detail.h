#pragma once
// The full party record of the back-end and the reply of
//   GET /App/Party/GetDetail?Id=&Page=&PageSize= -> {result: {detail, items, counters}, meta}
// The account card, the customer form and the invoice-information check
// read it. Reading rules as in party_account.h.

#include <QString>
#include <optional>

#include "core/customer/party_account.h"
#include "core/enum/transaction_side.h"
#include "core/model/phone.h"
#include "core/model/tax_info.h"

namespace oklavo {

// The opening balance entered for a party: {"amount", "date", "type"}.
struct CustomerOpeningBalance {
  std::optional<double> amount;
  std::optional<QString> date;
  // 0 (or {"id": 0}) credit, 1 (or {"id": 1}) debt; anything else absent.
  std::optional<TransactionSide> type;

  static CustomerOpeningBalance fromJson(const Json& json);
  Json toJson() const;
  QString toString() const;
  bool operator==(const CustomerOpeningBalance&) const = default;
};

using CustomerLocation = LocationInfo;

struct CustomerDetail {
  std::optional<QString> id;
  std::optional<QString> name;
  std::optional<BalanceInfo> balance;
  // 0 company, 1 individual.
  std::optional<int> personType;
  std::optional<QString> commercialTitle;
  // A phone object without "phoneNumber" fails the reader.
  std::optional<Phone> phone;
  std::optional<QString> email;
  std::optional<TaxInfo> taxInfo;
  std::optional<QString> address;
  std::optional<LocationInfo> district;
  std::optional<LocationInfo> city;
  std::optional<CustomerOpeningBalance> openingBalance;
  std::optional<ReadOnlyList<OpenInvoiceItem>> openInvoices;

  static CustomerDetail fromJson(const Json& json);
  // All thirteen keys, absent values as null.
  Json toJson() const;
  QString toString() const;
  bool operator==(const CustomerDetail&) const = default;
};

// The party and one page of its account history.
struct CustomerDetailResult {
  std::optional<CustomerDetail> detail;
  // The rows of the requested page, in the server's order.
  std::optional<ReadOnlyList<CustomerTransaction>> items;
  std::optional<int> totalCount;
  std::optional<int> totalPageCount;
  // From 1.
  std::optional<int> currentPage;

  // The counters kept, `detail` and `items` replaced.
  CustomerDetailResult copyWith(std::optional<CustomerDetail> newDetail,
                                std::optional<ReadOnlyList<CustomerTransaction>> newItems) const;

  static CustomerDetailResult fromJson(const Json& json);
  Json toJson() const;
  QString toString() const;
  bool operator==(const CustomerDetailResult&) const = default;
};

struct CustomerDetailResponse {
  std::optional<CustomerDetailResult> result;
  std::optional<ResponseMeta> meta;

  static CustomerDetailResponse fromJson(const Json& json);
  Json toJson() const;
  QString toString() const;
  bool operator==(const CustomerDetailResponse&) const = default;
};

}  // namespace oklavo
