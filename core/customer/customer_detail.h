#pragma once
// The full party record of the back-end (the customer account card, the
// customer form and the invoice-information check read it), and its REST
// client:
//   GET /App/Party/GetDetail?Id=&Page=&PageSize= -> {result: {detail, ...}, meta}
// Transport failures and error statuses reach the caller as
// `http::HttpFailure`; a reply without a body or of the wrong shape fails
// with `JsonReadError`.

#include <QCoroTask>
#include <QString>
#include <memory>
#include <optional>

#include "core/model/json_read.h"
#include "core/model/phone.h"
#include "core/model/tax_info.h"

namespace oklavo {

namespace http {
class HttpClient;
}

// Side of an account transaction.
enum class TransactionSide { credit = 0, debt = 1 };

struct CustomerLocation {
  std::optional<int> id;
  std::optional<QString> name;
  bool operator==(const CustomerLocation&) const = default;
};

struct CustomerOpeningBalance {
  std::optional<double> amount;
  std::optional<QString> date;
  std::optional<TransactionSide> type;
  bool operator==(const CustomerOpeningBalance&) const = default;
};

struct CustomerDetail {
  std::optional<QString> id;
  std::optional<QString> name;
  // 0 company, 1 individual.
  std::optional<int> personType;
  std::optional<QString> commercialTitle;
  std::optional<Phone> phone;
  std::optional<QString> email;
  std::optional<TaxInfo> taxInfo;
  std::optional<QString> address;
  std::optional<CustomerLocation> city;
  std::optional<CustomerLocation> district;
  std::optional<CustomerOpeningBalance> openingBalance;

  // camelCase keys; numbers of the ids and the person type may carry a
  // fraction (dropped).
  static CustomerDetail fromJson(const Json& json);
  Json toJson() const;
  bool operator==(const CustomerDetail&) const = default;
};

class CustomerDetailService {
 public:
  explicit CustomerDetailService(std::shared_ptr<http::HttpClient> client) : client_(std::move(client)) {}
  virtual ~CustomerDetailService() = default;

  // The reply's result.detail; none when the reply carries none.
  virtual QCoro::Task<std::optional<CustomerDetail>> getCustomerDetail(QString partyId,
                                                                       std::optional<int> page = std::nullopt,
                                                                       std::optional<int> pageSize = std::nullopt);

 private:
  std::shared_ptr<http::HttpClient> client_;
};

}  // namespace oklavo
