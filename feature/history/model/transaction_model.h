#pragma once
// The records of the transaction history ("İşlemler") as the back-end sends
// them: one page of activities with its filter groups, the staff and sales
// point lists, and the detail of one activity. The readers are tolerant
// where the back-end is known to vary (numbers as texts, PascalCase second
// keys, payments in three shapes) and strict where a wrong kind means the
// reply is not what it claims to be (the meta record, money objects).
//
// Times: the back-end writes ISO-8601 texts, with "Z", with an offset such as
// "+03:00", or with no zone at all. A text with a zone is read as the instant
// it names; one without is read as UTC. Screens show every time in the
// shop's zone (`activityTimeText`), so an offset is never dropped.

#include <QDateTime>
#include <QString>
#include <QTimeZone>
#include <optional>
#include <utility>
#include <vector>

#include "core/model/read_only_list.h"
#include "core/utils/json_fwd.h"

namespace oklavo {

// ---------------------------------------------------------------- list

struct TransactionMessage {
  std::optional<QString> type;
  std::optional<QString> message;
  bool operator==(const TransactionMessage&) const = default;
};

// The server's report on a reply; strict: a field of the wrong kind throws.
struct TransactionMeta {
  std::optional<QString> responseDateTime;
  std::optional<QString> elapsedTime;
  std::optional<qint64> statusCode;
  ReadOnlyList<TransactionMessage> messages;
  std::optional<QString> errorCode;
  bool operator==(const TransactionMeta&) const = default;

  static TransactionMeta fromJson(const Json& json);
  Json toJson() const;
};

struct FilterValue {
  std::optional<QString> id;
  std::optional<QString> name;
  bool operator==(const FilterValue&) const = default;
};

struct TransactionFilter {
  std::optional<QString> filterType;
  ReadOnlyList<FilterValue> filterValues;
  bool operator==(const TransactionFilter&) const = default;
};

struct Employee {
  std::optional<QString> id;
  std::optional<QString> name;
  bool operator==(const Employee&) const = default;
};

struct SalesPoint {
  std::optional<QString> salesPointId;
  std::optional<QString> name;
  bool operator==(const SalesPoint&) const = default;
};

struct TransactionCustomer {
  std::optional<QString> id;
  std::optional<QString> name;
  bool operator==(const TransactionCustomer&) const = default;
  Json toJson() const;
};

struct TransactionSalesPoint {
  std::optional<QString> id;
  std::optional<QString> name;
  bool operator==(const TransactionSalesPoint&) const = default;
};

struct TransactionInvoice {
  std::optional<QString> invoiceNumber;
  std::optional<QString> url;
  bool operator==(const TransactionInvoice&) const = default;
};

struct TotalAmount {
  std::optional<double> value;
  std::optional<QString> formattedValue;
  std::optional<double> originalValue;
  std::optional<double> discountAmount;
  std::optional<double> discountPercentage;
  bool operator==(const TotalAmount&) const = default;
  // Strict: any number for the reals, a text for the formatted value.
  static TotalAmount fromJson(const Json& json);
  Json toJson() const;
};

struct Money {
  std::optional<double> value;
  std::optional<QString> currency;
  bool operator==(const Money&) const = default;
  // Strict: a number (or null) under "value", a text (or null) under
  // "currency"; anything else throws.
  static Money fromJson(const Json& json);
  Json toJson() const;
};

enum class InvoicePaymentStatus { unpaid = 10, partial = 20, paid = 30 };

// Sale states of a detail; activity rows carry the wider integer status.
enum class SalesStatus { payment = 0, failed = 1, completed = 2, cancelled = 3 };

// Activity kinds and statuses of a row.
namespace activity_type {
inline constexpr int sale = 1, currentAccountSale = 2, collection = 3, advanceCollection = 4, payment = 5;
}
namespace activity_status {
inline constexpr int payment = 0, failed = 1, completed = 2, cancelled = 3, suspended = 4, draft = 5;
}

struct TransactionItem {
  std::optional<QString> id;
  std::optional<QDateTime> date;
  std::optional<QString> operationId;
  std::optional<Employee> employee;
  std::optional<TotalAmount> totalAmount;
  std::optional<qint64> paymentType;
  std::optional<TransactionSalesPoint> salesPoint;
  std::optional<TransactionCustomer> customer;
  std::optional<TransactionInvoice> invoice;
  std::optional<QString> type;
  std::optional<qint64> activityType;
  std::optional<qint64> activityStatus;
  std::optional<InvoicePaymentStatus> paymentStatus;
  std::optional<QString> originalId;
  std::optional<QString> description;
  std::optional<QString> basketId;
  std::optional<QString> tableName;
  std::optional<QString> locationName;
  bool operator==(const TransactionItem&) const = default;
};

struct TransactionResult {
  // None when the reply's "items" is absent or not an array.
  std::optional<ReadOnlyList<TransactionItem>> items;
  std::optional<qint64> totalCount;
  std::optional<qint64> totalPageCount;
  std::optional<qint64> currentPage;
  ReadOnlyList<TransactionFilter> filters;
  bool operator==(const TransactionResult&) const = default;
  static TransactionResult fromJson(const Json& json);
};

struct TransactionResponse {
  std::optional<TransactionResult> result;
  std::optional<TransactionMeta> meta;
  bool operator==(const TransactionResponse&) const = default;
  // Never throws: a meta of the wrong shape empties the whole reply.
  static TransactionResponse fromJson(const Json& json);
};

struct EmployeeResponse {
  ReadOnlyList<Employee> result;
  std::optional<TransactionMeta> meta;
  bool operator==(const EmployeeResponse&) const = default;
  static EmployeeResponse fromJson(const Json& json);  // strict
};

struct SalesPointResponse {
  ReadOnlyList<SalesPoint> result;
  std::optional<TransactionMeta> meta;
  bool operator==(const SalesPointResponse&) const = default;
  static SalesPointResponse fromJson(const Json& json);  // strict
};

namespace transaction_json {
std::optional<qint64> safeInt(const Json* value);
// Throws `JsonReadError` for a text that is not a number.
std::optional<double> safeDouble(const Json* value);
std::optional<QString> safeString(const Json* value);
// `safeString` for a text a screen shows: without bidirectional controls.
std::optional<QString> shownString(const Json* value);
// The instant an ISO-8601 text names, in UTC; none for a text shorter than
// a date and time to the second, or one that cannot be read.
std::optional<QDateTime> dateTime(const std::optional<QString>& text);
std::optional<QString> filterType(const Json* value);
std::optional<InvoicePaymentStatus> invoicePaymentStatus(const Json* value);
std::optional<SalesStatus> salesStatus(const Json* value);
// The row reader; throws only for a money real that is not a number.
TransactionItem itemFromJson(const Json& object);
}  // namespace transaction_json

// The filter groups offered when the server sends none.
std::vector<TransactionFilter> defaultTransactionFiltersWhenEmpty(const std::vector<Employee>& employees,
                                                                  const std::vector<SalesPoint>& salesPoints);
// The staff and sales points the server's "Staff" and "SalesPoint" groups name
// (the last non-empty group of each kind wins).
std::pair<std::vector<Employee>, std::vector<SalesPoint>> employeesAndSalesPointsFromFilters(
    const std::vector<TransactionFilter>& filters);

// The time zone times are shown in: the till's own.
QTimeZone shopTimeZone();
// "dd/MM/yyyy HH:mm" of an instant in `zone`.
QString activityTimeText(const QDateTime& instant, const QTimeZone& zone = shopTimeZone());
QString activityDateText(const QDateTime& instant, const QTimeZone& zone = shopTimeZone());
QString activityClockText(const QDateTime& instant, const QTimeZone& zone = shopTimeZone());

// ---------------------------------------------------------------- detail

struct SaleItem {
  std::optional<QString> productId;
  std::optional<QString> productName;
  std::optional<QString> unit;
  std::optional<double> unitPrice;
  std::optional<double> originalUnitPrice;
  std::optional<double> quantity;
  std::optional<double> discount;
  std::optional<double> discountPercentage;
  std::optional<QString> imageUrl;
  std::optional<double> lineTotal;
  std::optional<double> taxRate;
  bool operator==(const SaleItem&) const = default;
  static SaleItem fromJson(const Json& json);
  Json toJson() const;
};

struct PaymentAttempt {
  std::optional<QString> paymentType;
  std::optional<Money> amount;
  std::optional<QString> info;
  std::optional<QString> transactionReference;
  bool operator==(const PaymentAttempt&) const = default;
};

struct TransactionPlannedPayment {
  std::optional<qint64> paymentType;
  std::optional<double> amount;
  std::optional<QString> foodCard;
  bool operator==(const TransactionPlannedPayment&) const = default;
};

struct TransactionSaleGroup {
  ReadOnlyList<SaleItem> items;
  ReadOnlyList<TransactionPlannedPayment> plannedPayments;
  bool operator==(const TransactionSaleGroup&) const = default;
};

struct TransactionDetailResult {
  std::optional<QString> id;
  std::optional<QString> originalId;
  std::optional<QString> operationId;
  ReadOnlyList<SaleItem> items;
  ReadOnlyList<PaymentAttempt> paymentBreakdowns;
  std::optional<TransactionCustomer> customer;
  std::optional<QString> employeeName;
  std::optional<QString> salesPointName;
  std::optional<QString> invoiceNumber;
  std::optional<QString> invoiceUrl;
  std::optional<Money> discountedTotal;
  std::optional<Money> originalTotal;
  std::optional<QDateTime> operationDate;
  std::optional<QString> type;
  std::optional<TransactionSaleGroup> saleGroup;
  std::optional<QString> customerName;
  std::optional<TotalAmount> totalAmount;
  ReadOnlyList<QString> paymentType;
  std::optional<SalesStatus> status;
  std::optional<InvoicePaymentStatus> paymentStatus;
  std::optional<QString> tableName;
  std::optional<QString> locationName;
  bool operator==(const TransactionDetailResult&) const = default;

  // Throws `JsonReadError` on the strict parts (meta-like objects of the
  // wrong kind, money objects, non-numeric reals).
  static TransactionDetailResult fromJson(const Json& json);
  Json toJson() const;
};

struct TransactionDetailResponse {
  std::optional<TransactionDetailResult> result;
  std::optional<TransactionMeta> meta;
  bool operator==(const TransactionDetailResponse&) const = default;
  static TransactionDetailResponse fromJson(const Json& json);
};

namespace transaction_detail_json {
std::optional<QString> paymentTypeIntToString(std::optional<qint64> value);
std::optional<qint64> paymentTypeStringToInt(const std::optional<QString>& value);
std::vector<PaymentAttempt> plannedPaymentsToAttempts(const std::vector<TransactionPlannedPayment>& planned);
std::vector<TransactionPlannedPayment> paymentAttemptsToPlannedPayments(const std::vector<PaymentAttempt>& attempts);
std::optional<TotalAmount> totalAmountFromDetailJson(const Json& object);
QString activityTypeDisplayName(const QString& name);
}  // namespace transaction_detail_json

}  // namespace oklavo
