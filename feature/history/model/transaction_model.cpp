/*
 * Converts the JSON of transaction lists, transaction details and filters into records, and writes
 * some of those records back. Field tables built with wire::model describe the regular records,
 * while the rows, pages and details that arrive in several shapes are read by hand through the
 * scalar readers in transaction_json. Strict readers report a wrong kind of value by throwing
 * JsonReadError, and lenient ones convert what they can. The list path catches such errors,
 * dropping a single row or emptying the page or response, whereas the detail path lets them reach
 * the caller. Times are held as UTC instants and moved to a zone only when formatted.
 */
#include "feature/history/model/transaction_model.h"

#include <QLocale>
#include <QRegularExpression>
#include <cmath>
#include <limits>
#include <nlohmann/json.hpp>

#include "core/model/wire_fields.h"
#include "core/utils/date_time_helper.h"

namespace oklavo {

namespace {

using jsonread::firstPresent;

// Single-key form of firstPresent. The readers below treat a null pointer as "no value", which is
// why most of them can pass the result straight on to a scalar reader that accepts nullptr.
const Json* present(const Json& object, const char* key) { return firstPresent(object, {key}); }

// Being noreturn, it lets callers use the value right after the check without a return of their
// own. The message names the key and the kind found, for example "statusCode: expected number, got
// string".
[[noreturn]] void wrongKind(const char* key, const char* expected, const Json& value) {
  throw JsonReadError(std::string(key) + ": expected " + expected + ", got " + value.type_name());
}

// A missing key is no error and gives none, but a value of another kind throws instead of being
// converted. Use transaction_json::safeString where numbers should be accepted as text.
std::optional<QString> strictText(const Json& object, const char* key) {
  const Json* v = present(object, key);
  if (!v) return std::nullopt;
  if (!v->is_string()) wrongKind(key, "text", *v);
  return QString::fromStdString(v->get_ref<const std::string&>());
}

// Drops the fraction towards zero, so 12.9 gives 12 and -12.9 gives -12. NaN and the infinities
// give none.
std::optional<qint64> truncated(double d) {
  if (!std::isfinite(d)) return std::nullopt;
  const double t = std::trunc(d);
  // Converting a double outside the range of qint64 is undefined behaviour. The limit sits a
  // little under 2^63 (about 9.223e18), so whatever passes can be converted.
  if (t < -9.2e18 || t > 9.2e18) return std::nullopt;
  return qint64(t);
}

std::optional<qint64> integerOf(const Json& v) {
  // Must come before the is_number_integer test: the JSON library answers true there for unsigned
  // values as well, and reading one above the qint64 maximum as signed would turn it negative.
  if (v.is_number_unsigned()) {
    const auto u = v.get<std::uint64_t>();
    if (u > std::uint64_t(std::numeric_limits<qint64>::max())) return std::nullopt;
    return qint64(u);
  }
  if (v.is_number_integer()) return v.get<std::int64_t>();
  if (v.is_number_float()) return truncated(v.get<double>());
  return std::nullopt;
}

std::optional<qint64> strictTruncatedInt(const Json& object, const char* key) {
  const Json* v = present(object, key);
  if (!v) return std::nullopt;
  if (!v->is_number()) wrongKind(key, "number", *v);
  return integerOf(*v);
}

// The digits of the first "(<digits>)" of a text.
std::optional<qint64> codeInParentheses(const QString& value) {
  // A text such as "Paid (30)" gives 30. Digits too long for qint64 make toLongLong fail and the
  // result is none, not a clipped number.
  static const QRegularExpression re(QStringLiteral("\\((\\d+)\\)"));
  const auto match = re.match(value);
  if (!match.hasMatch()) return std::nullopt;
  bool ok = false;
  const qint64 code = match.captured(1).toLongLong(&ok);
  return ok ? std::optional<qint64>(code) : std::nullopt;
}

// A text cut before the first occurrence of `separator`, unless it starts with it.
QString cutBefore(const QString& value, const QString& separator) {
  const qsizetype at = value.indexOf(separator);
  // The test is > 0, not >= 0, so a text that begins with the separator stays whole instead of
  // becoming empty. With " (" as separator, "Sale (1)" gives "Sale".
  return at > 0 ? value.left(at) : value;
}

// Reads an object strictly first and falls back to the lenient reader when that throws
// JsonReadError. Whatever the lenient reader throws goes on to the caller; that is how an amount
// with unreadable text ends up rejecting a whole row. A value that is missing or not an object
// gives none without trying either reader.
template <typename Record>
std::optional<Record> safeRecord(const Json* value, Record (*strict)(const Json&), Record (*tolerant)(const Json&)) {
  if (!value || !value->is_object()) return std::nullopt;
  try {
    return strict(*value);
  } catch (const JsonReadError&) {
    return tolerant(*value);
  }
}

using wire::field;

// A double that may come as text; a text that holds no number fails the record.
struct SafeDouble : wire::Number {
  std::optional<double> read(const Json& o, const char* k) const { return transaction_json::safeDouble(present(o, k)); }
};

// Most records of a list row have two tables over the same keys. The plain one accepts just the
// declared kinds, and the kTolerant one uses the anyAsText, anyAsName or SafeDouble readers. A
// field added to one must be added to its twin, or it will disappear whenever the fallback is
// taken.
constexpr auto kEmployee =
    wire::model<Employee>("Employee", field("id", &Employee::id), field("name", &Employee::name, wire::name));
constexpr auto kTolerantEmployee = wire::model<Employee>("Employee", field("id", &Employee::id, wire::anyAsText),
                                                         field("name", &Employee::name, wire::anyAsName));
// Comes from the sales point list, where the identifier is called "salesPointId"; the sales point
// inside a transaction uses "id" and has its own table, kTxSalesPoint.
constexpr auto kSalesPoint = wire::model<SalesPoint>("SalesPoint", field("salesPointId", &SalesPoint::salesPointId),
                                                     field("name", &SalesPoint::name, wire::name));
constexpr auto kCustomer = wire::model<TransactionCustomer>("TransactionCustomer", field("id", &TransactionCustomer::id),
                                                            field("name", &TransactionCustomer::name, wire::name));
constexpr auto kTolerantCustomer =
    wire::model<TransactionCustomer>("TransactionCustomer", field("id", &TransactionCustomer::id, wire::anyAsText),
                                     field("name", &TransactionCustomer::name, wire::anyAsName));
constexpr auto kTxSalesPoint = wire::model<TransactionSalesPoint>(
    "TransactionSalesPoint", field("id", &TransactionSalesPoint::id), field("name", &TransactionSalesPoint::name, wire::name));
constexpr auto kTolerantTxSalesPoint = wire::model<TransactionSalesPoint>(
    "TransactionSalesPoint", field("id", &TransactionSalesPoint::id, wire::anyAsText),
    field("name", &TransactionSalesPoint::name, wire::anyAsName));
constexpr auto kInvoice = wire::model<TransactionInvoice>(
    "TransactionInvoice", field("invoiceNumber", &TransactionInvoice::invoiceNumber), field("url", &TransactionInvoice::url));
constexpr auto kTolerantInvoice = wire::model<TransactionInvoice>(
    "TransactionInvoice", field("invoiceNumber", &TransactionInvoice::invoiceNumber, wire::anyAsText),
    field("url", &TransactionInvoice::url, wire::anyAsText));
constexpr auto kTotalAmount = wire::model<TotalAmount>(
    "TotalAmount", field("value", &TotalAmount::value), field("formattedValue", &TotalAmount::formattedValue),
    field("originalValue", &TotalAmount::originalValue), field("discountAmount", &TotalAmount::discountAmount),
    field("discountPercentage", &TotalAmount::discountPercentage));
// Lets amounts arrive as text: a value of "12.50" is read as 12.5 here after the strict table has
// refused it. A text such as "abc" still throws from SafeDouble, so a broken amount is not taken
// for a missing one.
constexpr auto kTolerantTotal = wire::model<TotalAmount>(
    "TotalAmount", field("value", &TotalAmount::value, SafeDouble{}),
    field("formattedValue", &TotalAmount::formattedValue, wire::anyAsText),
    field("originalValue", &TotalAmount::originalValue, SafeDouble{}),
    field("discountAmount", &TotalAmount::discountAmount, SafeDouble{}),
    field("discountPercentage", &TotalAmount::discountPercentage, SafeDouble{}));
constexpr auto kMoney =
    wire::model<Money>("Money", field("value", &Money::value), field("currency", &Money::currency));

// Thin functions around the tables, because safeRecord takes plain function pointers and Objects
// takes the function as a template argument.
Employee strictEmployee(const Json& o) { return kEmployee.read(o); }
Employee tolerantEmployee(const Json& o) { return kTolerantEmployee.read(o); }
SalesPoint strictSalesPoint(const Json& o) { return kSalesPoint.read(o); }
TransactionCustomer strictCustomer(const Json& o) { return kCustomer.read(o); }
TransactionCustomer tolerantCustomer(const Json& o) { return kTolerantCustomer.read(o); }
TransactionSalesPoint strictTxSalesPoint(const Json& o) { return kTxSalesPoint.read(o); }
TransactionSalesPoint tolerantTxSalesPoint(const Json& o) { return kTolerantTxSalesPoint.read(o); }
TransactionInvoice strictInvoice(const Json& o) { return kInvoice.read(o); }
TransactionInvoice tolerantInvoice(const Json& o) { return kTolerantInvoice.read(o); }
TotalAmount tolerantTotal(const Json& o) { return kTolerantTotal.read(o); }

// Any number, the fraction dropped; another kind throws, a number outside
// qint64 reads as none.
struct StrictInteger : wire::Integer {
  std::optional<qint64> read(const Json& o, const char* k) const { return strictTruncatedInt(o, k); }
};

// A list of objects, each read by `Read` and written by `Write`; another
// kind, or an element that is not an object, throws naming `what` (the key
// unless given).
template <auto Read, auto Write = nullptr>
struct Objects {
  // Replaces the key in error messages when the key alone would be ambiguous, as with
  // "saleGroup.items". It must point to text that outlives the table, which string literals do.
  const char* what = nullptr;

  auto read(const Json& o, const char* k) const {
    using Record = std::remove_cvref_t<decltype(Read(o))>;
    // A missing list gives an empty optional, while a list with no elements gives an optional
    // holding an empty list, so the two cases remain distinct.
    const Json* list = present(o, k);
    if (!list) return std::optional<ReadOnlyList<Record>>();
    const std::string name = what ? what : k;
    if (!list->is_array()) wrongKind(name.c_str(), "array", *list);
    std::vector<Record> out;
    for (const Json& element : *list) {
      // One bad element fails the whole list. The hand-written readers for rows, filters and
      // detail items differ: they skip elements that are not objects.
      if (!element.is_object()) wrongKind((name + "[]").c_str(), "object", element);
      out.push_back(Read(element));
    }
    return std::optional<ReadOnlyList<Record>>(std::move(out));
  }
  // Compiled only when a table using it is written. With the default Write of nullptr the body
  // could not compile, so such a table can be read but not written until a writer is supplied.
  template <typename Record>
  Json write(const ReadOnlyList<Record>& list) const {
    Json out = Json::array();
    for (const Record& item : list) out.push_back(Write(item));
    return out;
  }
};

// An object read by R's own reader; any other kind reads as none.
template <typename R>
struct ObjectOrAbsent : wire::Record<R> {
  // Only the kind of the value is forgiven here. An error thrown by R::fromJson while reading an
  // actual object still goes up to whoever reads the enclosing record.
  std::optional<R> read(const Json& o, const char* k) const {
    const Json* v = present(o, k);
    return v && v->is_object() ? std::optional<R>(R::fromJson(*v)) : std::nullopt;
  }
};

// The meta's time: "responseDateTime", or "responseDateTimeOffset" when that
// is missing.
std::optional<QString> responseDateTime(const Json& o, const char* key) {
  // The second key is consulted only if the first has no value. A first value that is present but
  // not text throws and does not lead to the fallback.
  if (auto value = strictText(o, key)) return value;
  return strictText(o, "responseDateTimeOffset");
}

// The back-end writes a message's type as a number elsewhere; its text form
// is kept so an error reply stays readable.
constexpr auto kMessage = wire::model<TransactionMessage>(
    "TransactionMessage", field("type", &TransactionMessage::type, wire::anyAsText),
    field("message", &TransactionMessage::message));
TransactionMessage readMessage(const Json& o) { return kMessage.read(o); }
Json messageJson(const TransactionMessage& m) { return kMessage.write(m); }

// Used for reading and writing, so the list of messages needs both a reader and a writer function.
// A status code with a fraction loses it, and one sent as text throws.
constexpr auto kMeta = wire::model<TransactionMeta>(
    "TransactionMeta",
    field("responseDateTime", &TransactionMeta::responseDateTime,
          wire::Keyed<responseDateTime, basketjson::str>{}),
    field("elapsedTime", &TransactionMeta::elapsedTime),
    field("statusCode", &TransactionMeta::statusCode, StrictInteger{}),
    field("messages", &TransactionMeta::messages, Objects<readMessage, messageJson>{}),
    field("errorCode", &TransactionMeta::errorCode));

// Read only: the result list is given no writer. A reply with a malformed list or meta throws to
// the caller, unlike TransactionResponse, which turns errors into an empty response.
constexpr auto kEmployeeResponse = wire::model<EmployeeResponse>(
    "EmployeeResponse", field("result", &EmployeeResponse::result, Objects<strictEmployee>{}),
    field("meta", &EmployeeResponse::meta, wire::Nested<TransactionMeta>{}));
constexpr auto kSalesPointResponse = wire::model<SalesPointResponse>(
    "SalesPointResponse", field("result", &SalesPointResponse::result, Objects<strictSalesPoint>{}),
    field("meta", &SalesPointResponse::meta, wire::Nested<TransactionMeta>{}));
constexpr auto kResponse = wire::model<TransactionResponse>(
    "TransactionResponse", field("result", &TransactionResponse::result, ObjectOrAbsent<TransactionResult>{}),
    field("meta", &TransactionResponse::meta, ObjectOrAbsent<TransactionMeta>{}));

// The position in this array is the numeric code the back-end may send for a filter type: 0 is
// "Staff" and 3 is "OperationType". Inserting or reordering names changes the meaning of the
// numbers, so new ones belong at the end under their own code.
const QString kFilterTypes[] = {
    QStringLiteral("Staff"),    QStringLiteral("PaymentType"), QStringLiteral("SalesPoint"),
    QStringLiteral("OperationType"), QStringLiteral("SaleStatus"), QStringLiteral("HasInvoice"),
    QStringLiteral("Category"), QStringLiteral("StockStatus"), QStringLiteral("CriticalStockStatus"),
    QStringLiteral("CollectionChannel"), QStringLiteral("VatRate"), QStringLiteral("InvoiceStatus")};

// Never insists on a shape: anything but an array gives no groups, and elements that are not
// objects are skipped. A group without a usable "filterValues" list is still kept, with no values,
// which is why employeesAndSalesPointsFromFilters has to check for empty groups.
std::vector<TransactionFilter> readFilters(const Json* value) {
  std::vector<TransactionFilter> groups;
  if (!value || !value->is_array()) return groups;
  for (const Json& element : *value) {
    if (!element.is_object()) continue;
    TransactionFilter group;
    group.filterType = transaction_json::filterType(present(element, "filterType"));
    std::vector<FilterValue> values;
    if (const Json* list = present(element, "filterValues"); list && list->is_array()) {
      for (const Json& v : *list) {
        if (!v.is_object()) continue;
        values.push_back({transaction_json::safeString(present(v, "id")),
                          transaction_json::safeString(present(v, "name"))});
      }
    }
    group.filterValues = std::move(values);
    groups.push_back(std::move(group));
  }
  return groups;
}

// Builds a group whose values use the same text as id and name, so the name can serve as the
// filter's key as well as its label.
TransactionFilter fixedGroup(const QString& type, std::initializer_list<const char*> names) {
  std::vector<FilterValue> values;
  for (const char* name : names) values.push_back({QString::fromLatin1(name), QString::fromLatin1(name)});
  return {type, std::move(values)};
}

}  // namespace

// ------------------------------------------------------------ scalar readers

namespace transaction_json {

// Numbers lose their fraction but text must be a whole number: 12.5 gives 12, " 7 " gives 7 and
// "12.5" as text gives none. Booleans, lists and objects give none too. It never throws for a
// wrong kind, so callers can try another key or form afterwards.
std::optional<qint64> safeInt(const Json* value) {
  if (!value || value->is_null()) return std::nullopt;
  if (value->is_number()) return integerOf(*value);
  if (value->is_string()) {
    bool ok = false;
    const qint64 parsed = QString::fromStdString(value->get_ref<const std::string&>()).trimmed().toLongLong(&ok);
    return ok ? std::optional<qint64>(parsed) : std::nullopt;
  }
  return std::nullopt;
}

// Differs from safeInt in one way that callers depend on: text that is not a number throws instead
// of giving none. Parsing follows the C locale, so "12.5" works and "12,5" throws. In a list that
// costs the row, in a detail the entire read.
std::optional<double> safeDouble(const Json* value) {
  if (!value || value->is_null()) return std::nullopt;
  if (value->is_number()) return value->get<double>();
  if (value->is_string()) {
    bool ok = false;
    const double parsed = QString::fromStdString(value->get_ref<const std::string&>()).trimmed().toDouble(&ok);
    // The quoted input is cut to 40 bytes to keep a long value from filling the message.
    if (!ok) throw JsonReadError("not a number: " + value->get<std::string>().substr(0, 40));
    return parsed;
  }
  return std::nullopt;
}

std::optional<QString> safeString(const Json* value) {
  if (!value || value->is_null()) return std::nullopt;
  return jsonread::textForm(*value);
}

// Use this for text that is shown to the user, such as descriptions and table names. Identifiers
// go through safeString, which leaves their characters as they came.
std::optional<QString> shownString(const Json* value) {
  std::optional<QString> text = safeString(value);
  if (text) *text = withoutBidiControls(std::move(*text));
  return text;
}

// Accepts "yyyy-MM-dd", a T or a space, then "HH:mm:ss", with an optional fraction and zone after
// it. For example, "2024-03-05 14:30:00.250+03:00" becomes 11:30:00 UTC on that day. Anything
// shorter than 19 characters or with an impossible date or time gives none.
std::optional<QDateTime> dateTime(const std::optional<QString>& text) {
  if (!text || text->size() < 19) return std::nullopt;
  QString head = text->left(19);
  if (head.at(10) == QLatin1Char(' ')) head[10] = QLatin1Char('T');
  const QDate date = QDate::fromString(head.left(10), QStringLiteral("yyyy-MM-dd"));
  const QTime time = QTime::fromString(head.mid(11), QStringLiteral("HH:mm:ss"));
  if (head.at(10) != QLatin1Char('T') || !date.isValid() || !time.isValid()) return std::nullopt;
  // The clock time is first taken as UTC, and the offset is corrected below. Text without a zone
  // therefore stays as written and counts as UTC, not as local time.
  QDateTime instant(date, time, Qt::UTC);
  // What follows the seconds: an optional fraction, then an optional zone.
  QString rest = text->mid(19);
  // The fraction is skipped rather than stored, so instants have whole-second precision. It has to
  // go before the zone is examined, since the zone pattern is anchored to the start of the
  // remaining text.
  if (rest.startsWith(QLatin1Char('.')) || rest.startsWith(QLatin1Char(','))) {
    qsizetype i = 1;
    while (i < rest.size() && rest.at(i).isDigit()) ++i;
    rest = rest.mid(i);
  }
  // Takes "+03:00", "+0300" and "+03"; in the last form the minutes capture is empty and counts as
  // 0.
  static const QRegularExpression offset(QStringLiteral("^([+-])(\\d{2}):?(\\d{2})?$"));
  if (rest == QLatin1String("Z") || rest == QLatin1String("z")) return instant;
  if (const auto m = offset.match(rest); m.hasMatch()) {
    const int hours = m.captured(2).toInt();
    const int minutes = m.captured(3).isEmpty() ? 0 : m.captured(3).toInt();
    if (hours <= 18 && minutes < 60) {
      const int seconds = (hours * 3600 + minutes * 60) * (m.captured(1) == QLatin1String("-") ? -1 : 1);
      // An offset says how far local time is ahead of UTC, so it is subtracted: +03:00 is 10800
      // seconds and moves 14:30 back to 11:30, while -05:00 moves it forward to 19:30.
      return instant.addSecs(-seconds);
    }
  }
  // Reached when nothing follows the seconds, and also when the remainder is no recognised zone or
  // its hours or minutes are out of range. The time is then left as UTC instead of being rejected.
  return instant;
}

// Text is kept as it is, and a number is looked up by position: 2 gives "SalesPoint". A number
// outside the table is returned as its digits, so 12 gives "12" and a group of an unknown type is
// not lost.
std::optional<QString> filterType(const Json* value) {
  if (!value || value->is_null()) return std::nullopt;
  if (value->is_string()) return QString::fromStdString(value->get_ref<const std::string&>());
  if (value->is_number()) {
    const std::optional<qint64> index = integerOf(*value);
    if (!index) return jsonread::textForm(*value);
    if (*index >= 0 && *index < qint64(std::size(kFilterTypes))) return kFilterTypes[*index];
    return QString::number(*index);
  }
  return jsonread::textForm(*value);
}

// Accepts the code as a number, as numeric text or in parentheses after a label: 20, "20" and
// "Partial (20)" all give partial. Codes other than 10, 20 and 30 give none, which lets callers go
// on to the alternative key.
std::optional<InvoicePaymentStatus> invoicePaymentStatus(const Json* value) {
  std::optional<qint64> code = safeInt(value);
  if (!code && value && value->is_string()) code = codeInParentheses(QString::fromStdString(value->get<std::string>()));
  if (!code) return std::nullopt;
  switch (*code) {
    case 10: return InvoicePaymentStatus::unpaid;
    case 20: return InvoicePaymentStatus::partial;
    case 30: return InvoicePaymentStatus::paid;
    default: return std::nullopt;
  }
}

std::optional<SalesStatus> salesStatus(const Json* value) {
  std::optional<qint64> code = safeInt(value);
  if (!code && value && value->is_string()) code = codeInParentheses(QString::fromStdString(value->get<std::string>()));
  // The range check guards the cast below, which would otherwise accept any number. The
  // enumerators of SalesStatus must keep matching codes 0 to 3; a new status needs this limit
  // raised.
  if (!code || *code < 0 || *code > 3) return std::nullopt;
  return SalesStatus(int(*code));
}

// Reads one row of the list, trying the alternative keys under which the same fact may arrive.
// Most fields become none when unreadable, but an amount whose text holds no number throws, and
// TransactionResult::fromJson relies on that to leave the row out.
TransactionItem itemFromJson(const Json& o) {
  TransactionItem item;
  item.id = safeString(present(o, "id"));
  item.date = dateTime(safeString(present(o, "date")));
  item.operationId = safeString(present(o, "operationId"));
  // A bare cashier id gives an employee without a name. The "employee" key has to be read after
  // it, because the fuller record is meant to replace this one.
  if (const Json* cashier = present(o, "cashierId")) item.employee = Employee{jsonread::textForm(*cashier), std::nullopt};
  if (const Json* employee = present(o, "employee")) item.employee = safeRecord(employee, &strictEmployee, &tolerantEmployee);
  if (const Json* total = present(o, "totalAmount")) {
    // "amount" is considered only when "totalAmount" has no value, so a row that carries both
    // shows the total.
    item.totalAmount = safeRecord(total, &TotalAmount::fromJson, &tolerantTotal);
  } else if (const Json* amount = present(o, "amount")) {
    item.totalAmount = safeRecord(amount, &TotalAmount::fromJson, &tolerantTotal);
  }
  item.paymentType = safeInt(present(o, "paymentType"));
  item.salesPoint = safeRecord(present(o, "salesPoint"), &strictTxSalesPoint, &tolerantTxSalesPoint);
  item.customer = safeRecord(present(o, "customer"), &strictCustomer, &tolerantCustomer);
  if (const Json* invoice = present(o, "invoice")) {
    item.invoice = safeRecord(invoice, &strictInvoice, &tolerantInvoice);
  } else if (const Json* number = present(o, "invoiceNumber")) {
    item.invoice = TransactionInvoice{jsonread::textForm(*number), std::nullopt};
  }
  item.type = safeString(present(o, "type"));
  item.activityType = safeInt(present(o, "activityType"));
  // The first key that yields an integer wins. A key that is present but unreadable does not stop
  // the search, so a textual "activityStatus" can still be followed by a numeric "status".
  for (const char* key : {"activityStatus", "ActivityStatus", "status"}) {
    if (const auto status = safeInt(present(o, key))) {
      item.activityStatus = status;
      break;
    }
  }
  item.paymentStatus = invoicePaymentStatus(present(o, "paymentStatus"));
  if (!item.paymentStatus) item.paymentStatus = invoicePaymentStatus(present(o, "PaymentStatus"));
  item.originalId = safeString(present(o, "originalId"));
  item.description = shownString(present(o, "description"));
  item.basketId = safeString(present(o, "basketId"));
  item.tableName = shownString(present(o, "tableName"));
  item.locationName = shownString(present(o, "locationName"));
  return item;
}

}  // namespace transaction_json

// ------------------------------------------------------------------ records

TransactionMeta TransactionMeta::fromJson(const Json& o) { return kMeta.read(o); }
Json TransactionMeta::toJson() const { return kMeta.write(*this); }

Json TransactionCustomer::toJson() const { return kCustomer.write(*this); }

TotalAmount TotalAmount::fromJson(const Json& o) { return kTotalAmount.read(o); }
Json TotalAmount::toJson() const { return kTotalAmount.write(*this); }

Money Money::fromJson(const Json& o) { return kMoney.read(o); }
Json Money::toJson() const { return kMoney.write(*this); }

// Reads one page of the list. The counters are read before the try block, so they survive when the
// rows or filters fail and are discarded.
TransactionResult TransactionResult::fromJson(const Json& o) {
  TransactionResult page;
  page.totalCount = transaction_json::safeInt(present(o, "totalCount"));
  page.totalPageCount = transaction_json::safeInt(present(o, "totalPageCount"));
  page.currentPage = transaction_json::safeInt(present(o, "currentPage"));
  try {
    if (const Json* items = present(o, "items"); items && items->is_array()) {
      std::vector<TransactionItem> rows;
      rows.reserve(items->size());
      for (const Json& element : *items) {
        // Skipped or rejected rows make the page shorter than the back-end sent it, so the number
        // of items here need not agree with totalCount.
        if (!element.is_object()) continue;
        try {
          rows.push_back(transaction_json::itemFromJson(element));
        } catch (const JsonReadError&) {
          // A row whose amount cannot be read is left out of the page.
        }
      }
      page.items = std::move(rows);
    }
    page.filters = readFilters(present(o, "filters"));
  } catch (const std::exception&) {
    // Errors other than a row's JsonReadError land here. Rows already read are not published in
    // part: both the items and the filters are emptied together.
    page.items = ReadOnlyList<TransactionItem>{};
    page.filters = {};
  }
  return page;
}

// Never passes a reading error on. If either the result or the meta throws, both are given up and
// the caller receives a default response, so a damaged meta also costs the rows that came with it.
TransactionResponse TransactionResponse::fromJson(const Json& o) {
  try {
    return kResponse.read(o);
  } catch (const std::exception&) {
    return {};
  }
}

EmployeeResponse EmployeeResponse::fromJson(const Json& o) { return kEmployeeResponse.read(o); }

SalesPointResponse SalesPointResponse::fromJson(const Json& o) { return kSalesPointResponse.read(o); }

// Builds the filter groups to offer from the known employees and sales points plus fixed choices.
// The Staff and SalesPoint groups appear only if their lists are not empty, and entries without an
// id are left out because there would be nothing to filter by.
std::vector<TransactionFilter> defaultTransactionFiltersWhenEmpty(const std::vector<Employee>& employees,
                                                                  const std::vector<SalesPoint>& salesPoints) {
  std::vector<TransactionFilter> groups;
  if (!employees.empty()) {
    std::vector<FilterValue> values;
    for (const auto& e : employees) {
      if (e.id && !e.id->isEmpty()) values.push_back({e.id, e.name});
    }
    groups.push_back({QStringLiteral("Staff"), std::move(values)});
  }
  groups.push_back(fixedGroup(QStringLiteral("PaymentType"), {"Cash", "CreditCard", "FoodCard", "CurrentAccount",
                                                               "Partial", "BankTransfer", "LinkPayment"}));
  if (!salesPoints.empty()) {
    std::vector<FilterValue> values;
    for (const auto& s : salesPoints) {
      if (s.salesPointId && !s.salesPointId->isEmpty()) values.push_back({s.salesPointId, s.name});
    }
    groups.push_back({QStringLiteral("SalesPoint"), std::move(values)});
  }
  groups.push_back(fixedGroup(QStringLiteral("SaleStatus"), {"payment", "failed", "completed", "cancelled"}));
  groups.push_back(fixedGroup(QStringLiteral("HasInvoice"), {"true", "false"}));
  return groups;
}

// The reverse direction: recovers employees and sales points from the filter groups. If a type
// occurs more than once, the last group with values replaces the earlier ones.
std::pair<std::vector<Employee>, std::vector<SalesPoint>> employeesAndSalesPointsFromFilters(
    const std::vector<TransactionFilter>& filters) {
  std::vector<Employee> employees;
  std::vector<SalesPoint> salesPoints;
  for (const auto& group : filters) {
    // Without this check a later empty group would clear the names collected from an earlier one.
    if (group.filterValues.empty()) continue;
    if (group.filterType == QLatin1String("Staff")) {
      employees.clear();
      for (const auto& v : group.filterValues) employees.push_back({v.id, v.name});
    } else if (group.filterType == QLatin1String("SalesPoint")) {
      salesPoints.clear();
      for (const auto& v : group.filterValues) salesPoints.push_back({v.id, v.name});
    }
  }
  return {std::move(employees), std::move(salesPoints)};
}

// Single source for the zone passed to the formatting functions below; it is the zone set on the
// device, not one taken from the transaction.
QTimeZone shopTimeZone() { return QTimeZone::systemTimeZone(); }

QString activityTimeText(const QDateTime& instant, const QTimeZone& zone) {
  // As the sale's detail shows it.
  return DateTimeHelper::formatBranchDateTime(instant.toTimeZone(zone));
}
// Conversion to the zone comes before formatting because it can change the day: 22:30 UTC on 5
// March at +03:00 shows as 06.03 here and as 01:30 in activityClockText.
QString activityDateText(const QDateTime& instant, const QTimeZone& zone) {
  return instant.toTimeZone(zone).toString(QStringLiteral("dd.MM.yyyy"));
}
QString activityClockText(const QDateTime& instant, const QTimeZone& zone) {
  return instant.toTimeZone(zone).toString(QStringLiteral("HH:mm"));
}

// ------------------------------------------------------------------- detail

namespace transaction_detail_json {

// Each text returned here is understood by paymentTypeStringToInt, including the plain digits of
// an unknown code, so a code survives the trip to text and back. Keep both tables in step when
// adding a type.
std::optional<QString> paymentTypeIntToString(std::optional<qint64> value) {
  if (!value) return std::nullopt;
  switch (*value) {
    case 0: return QStringLiteral("Nakit");
    case 1: return QStringLiteral("Kredi Kartı");
    case 2: return QStringLiteral("Yemek Kartı");
    case 3: return QStringLiteral("CurrentAccount");
    default: return QString::number(*value);
  }
}

std::optional<qint64> paymentTypeStringToInt(const std::optional<QString>& value) {
  if (!value) return std::nullopt;
  const QString key = value->toLower().trimmed();
  static const std::pair<const char*, int> table[] = {
      {"cash", 0}, {"nakit", 0}, {"creditcard", 1}, {"credit_card", 1}, {"kredi kart", 1}, {"kredi kartı", 1},
      {"kredi karti", 1}, {"foodcard", 2}, {"food_card", 2}, {"yemek kartı", 2}, {"yemek karti", 2},
      {"yemek kart", 2}, {"currentaccount", 3}, {"current_account", 3}, {"cari hesap", 3}, {"cari", 3}};
  for (const auto& [name, code] : table) {
    if (key == QString::fromUtf8(name)) return code;
  }
  // Unknown names may still be a bare code: "7" gives 7, and other text gives none.
  bool ok = false;
  const qint64 parsed = value->toLongLong(&ok);
  return ok ? std::optional<qint64>(parsed) : std::nullopt;
}

// Gives planned payments the form of real attempts so that the detail can show one kind of list. A
// plan has no currency or transaction reference, so both stay empty, and the food card goes into
// info.
std::vector<PaymentAttempt> plannedPaymentsToAttempts(const std::vector<TransactionPlannedPayment>& planned) {
  std::vector<PaymentAttempt> out;
  for (const auto& p : planned) {
    std::optional<Money> amount;
    if (p.amount) amount = Money{p.amount, std::nullopt};
    out.push_back({paymentTypeIntToString(p.paymentType), amount, p.foodCard, std::nullopt});
  }
  return out;
}

// Opposite of plannedPaymentsToAttempts, with losses: the currency and the transaction reference
// have no place in a planned payment, and a payment type that paymentTypeStringToInt does not know
// becomes none.
std::vector<TransactionPlannedPayment> paymentAttemptsToPlannedPayments(const std::vector<PaymentAttempt>& attempts) {
  std::vector<TransactionPlannedPayment> out;
  for (const auto& a : attempts) {
    out.push_back({paymentTypeStringToInt(a.paymentType), a.amount ? a.amount->value : std::nullopt, a.info});
  }
  return out;
}

// Takes the first of the three keys that holds an object, so the order states the preference. The
// older-looking "amount" shape is tried last and assembled field by field.
std::optional<TotalAmount> totalAmountFromDetailJson(const Json& o) {
  for (const char* key : {"totalAmount", "discountedTotal", "originalTotal"}) {
    if (const Json* v = present(o, key); v && v->is_object()) return TotalAmount::fromJson(*v);
  }
  if (const Json* amount = present(o, "amount"); amount && amount->is_object()) {
    TotalAmount total;
    const Json* value = present(*amount, "value");
    // Only a real number becomes the value, but the formatted text below uses whatever was sent: a
    // value of 120 with currency "TRY" gives "120 TRY".
    if (value && value->is_number()) total.value = value->get<double>();
    const Json* currency = present(*amount, "currency");
    if (value && currency) total.formattedValue = jsonread::textForm(*value) + QLatin1Char(' ') + jsonread::textForm(*currency);
    total.originalValue = transaction_json::safeDouble(present(*amount, "originalValue"));
    total.discountAmount = transaction_json::safeDouble(present(*amount, "discountAmount"));
    total.discountPercentage = transaction_json::safeDouble(present(*amount, "discountPercentage"));
    return total;
  }
  return std::nullopt;
}

// Matches exactly, including case, and returns an unknown name unchanged so that a new kind still
// has a label.
QString activityTypeDisplayName(const QString& name) {
  static const std::pair<const char*, const char*> table[] = {{"Sale", "Satış"},
                                                              {"CurrentAccountSale", "Cari Satış"},
                                                              {"Collection", "Tahsilat"},
                                                              {"AdvanceCollection", "Avans Tahsilatı"},
                                                              {"DirectCashCollection", "Ödeme"}};
  for (const auto& [from, to] : table) {
    if (name == QLatin1String(from)) return QString::fromUtf8(to);
  }
  return name;
}

}  // namespace transaction_detail_json

namespace {

// The object under `key`, or nullptr; a value that is neither null nor an
// object fails the whole read.
const Json* objectAt(const Json& o, const char* key) {
  const Json* v = present(o, key);
  if (v && !v->is_object()) wrongKind(key, "object", *v);
  return v;
}

// Gives the display name inside a nested object. A value there of another kind throws through
// objectAt, so it is not treated as a missing name.
std::optional<QString> nameOf(const Json& o, const char* key) {
  const Json* v = objectAt(o, key);
  return v ? transaction_json::shownString(present(*v, "name")) : std::nullopt;
}

// There is no strict twin: product lines are always read leniently, with numbers allowed as text.
// A price or quantity whose text is no number still throws and fails the detail.
constexpr auto kSaleItem = wire::model<SaleItem>(
    "SaleItem", field("productId", &SaleItem::productId, wire::anyAsText),
    field("productName", &SaleItem::productName, wire::anyAsName),
    field("unit", &SaleItem::unit, wire::anyAsText), field("unitPrice", &SaleItem::unitPrice, SafeDouble{}),
    field("originalUnitPrice", &SaleItem::originalUnitPrice, SafeDouble{}),
    field("quantity", &SaleItem::quantity, SafeDouble{}), field("discount", &SaleItem::discount, SafeDouble{}),
    field("discountPercentage", &SaleItem::discountPercentage, SafeDouble{}),
    field("imageUrl", &SaleItem::imageUrl, wire::anyAsText), field("lineTotal", &SaleItem::lineTotal, SafeDouble{}),
    field("taxRate", &SaleItem::taxRate, SafeDouble{}));
Json saleItemJson(const SaleItem& item) { return item.toJson(); }

// A money object; another kind throws naming `what`.
struct MoneyObject : wire::Record<Money> {
  const char* what;
  std::optional<Money> read(const Json& o, const char* k) const {
    const Json* v = present(o, k);
    if (!v) return std::nullopt;
    if (!v->is_object()) wrongKind(what, "object", *v);
    return Money::fromJson(*v);
  }
};

// The empty braces initialise the wire::Record base of MoneyObject, and the text after them is the
// name used in its errors.
constexpr auto kPayment = wire::model<PaymentAttempt>(
    "PaymentAttempt", field("paymentType", &PaymentAttempt::paymentType),
    field("amount", &PaymentAttempt::amount, MoneyObject{{}, "payments[].amount"}),
    field("info", &PaymentAttempt::info), field("transactionReference", &PaymentAttempt::transactionReference));
Json paymentList(const ReadOnlyList<PaymentAttempt>& payments) {
  Json out = Json::array();
  for (const PaymentAttempt& p : payments) out.push_back(kPayment.write(p));
  return out;
}

constexpr auto kPlannedPayment = wire::model<TransactionPlannedPayment>(
    "TransactionPlannedPayment", field("paymentType", &TransactionPlannedPayment::paymentType, StrictInteger{}),
    field("amount", &TransactionPlannedPayment::amount), field("foodCard", &TransactionPlannedPayment::foodCard));
TransactionPlannedPayment readPlannedPayment(const Json& o) { return kPlannedPayment.read(o); }
Json plannedPaymentJson(const TransactionPlannedPayment& p) { return kPlannedPayment.write(p); }

// The explicit names make an error point to the nested place, for example "saleGroup.items[]:
// expected object, got string".
constexpr auto kSaleGroup = wire::model<TransactionSaleGroup>(
    "TransactionSaleGroup",
    field("items", &TransactionSaleGroup::items, Objects<&SaleItem::fromJson, saleItemJson>{"saleGroup.items"}),
    field("plannedPayments", &TransactionSaleGroup::plannedPayments,
          Objects<readPlannedPayment, plannedPaymentJson>{"saleGroup.plannedPayments"}));
Json saleGroupJson(const TransactionSaleGroup& group) { return kSaleGroup.write(group); }

// Writes UTC with milliseconds and a Z, for example "2024-03-05T11:30:00.000Z", a form that
// transaction_json::dateTime can read back.
Json instantText(const QDateTime& at) {
  return Json(at.toUTC().toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzzZ")).toStdString());
}

// What the detail is written as: not every key it is read from.
constexpr auto kDetailResult = wire::model<TransactionDetailResult>(
    "TransactionDetailResult", field("id", &TransactionDetailResult::id),
    field("operationId", &TransactionDetailResult::operationId), field("items", &TransactionDetailResult::items),
    field("paymentBreakdowns", &TransactionDetailResult::paymentBreakdowns, wire::WriteOnly<paymentList>{}),
    field("customer", &TransactionDetailResult::customer),
    field("employeeName", &TransactionDetailResult::employeeName),
    field("salesPointName", &TransactionDetailResult::salesPointName),
    field("invoiceNumber", &TransactionDetailResult::invoiceNumber),
    field("invoiceUrl", &TransactionDetailResult::invoiceUrl),
    field("discountedTotal", &TransactionDetailResult::discountedTotal),
    field("originalTotal", &TransactionDetailResult::originalTotal),
    field("operationDate", &TransactionDetailResult::operationDate, wire::WriteOnly<instantText>{}),
    field("type", &TransactionDetailResult::type),
    field("saleGroup", &TransactionDetailResult::saleGroup, wire::WriteOnly<saleGroupJson>{}),
    field("totalAmount", &TransactionDetailResult::totalAmount),
    field("customerName", &TransactionDetailResult::customerName),
    field("paymentType", &TransactionDetailResult::paymentType),
    field("tableName", &TransactionDetailResult::tableName),
    field("locationName", &TransactionDetailResult::locationName));

constexpr auto kDetailResponse = wire::model<TransactionDetailResponse>(
    "TransactionDetailResponse",
    field("result", &TransactionDetailResponse::result, ObjectOrAbsent<TransactionDetailResult>{}),
    field("meta", &TransactionDetailResponse::meta, wire::Nested<TransactionMeta>{}));

}  // namespace

// A value that is not an object reads as an empty line.
SaleItem SaleItem::fromJson(const Json& o) { return o.is_object() ? kSaleItem.read(o) : SaleItem{}; }
Json SaleItem::toJson() const { return kSaleItem.write(*this); }

// Reads a detail by hand because the same fact can come flat, nested or under another key. Later
// steps depend on earlier ones: payments must be settled before the sale group is built, and the
// group before missing payments are taken from it. Errors are not caught here, so a nested value
// of the wrong kind, or an amount with unreadable text, fails the entire detail.
TransactionDetailResult TransactionDetailResult::fromJson(const Json& o) {
  using namespace transaction_json;
  using namespace transaction_detail_json;
  jsonread::requireObject(o, "TransactionDetailResult");
  TransactionDetailResult r;
  r.id = safeString(present(o, "id"));
  r.originalId = safeString(present(o, "originalId"));
  r.operationId = safeString(present(o, "operationId"));
  r.employeeName = shownString(present(o, "employeeName"));
  // The nested objects are looked at only when the flat name is missing, so a malformed one causes
  // an error only in that case.
  if (!r.employeeName) r.employeeName = nameOf(o, "employee");
  r.salesPointName = shownString(present(o, "salesPointName"));
  if (!r.salesPointName) r.salesPointName = nameOf(o, "relatedAccountInfo");
  if (!r.salesPointName) r.salesPointName = nameOf(o, "salesPoint");
  // Fetched up front, so an invoice that is not an object throws even if the flat number and URL
  // are both present.
  const Json* invoice = objectAt(o, "invoice");
  r.invoiceNumber = safeString(present(o, "invoiceNumber"));
  if (!r.invoiceNumber && invoice) r.invoiceNumber = safeString(present(*invoice, "invoiceNumber"));
  r.invoiceUrl = safeString(present(o, "invoiceUrl"));
  if (!r.invoiceUrl && invoice) r.invoiceUrl = safeString(present(*invoice, "url"));

  // Kind: the "type" text (or its "name"), else from "activityType".
  const Json* type = present(o, "type");
  if (type && type->is_object()) type = present(*type, "name");
  r.type = safeString(type);
  if (r.type) {
    bool isNumber = false;
    // A type that is merely a number says nothing to the reader, so it is discarded and the name
    // is taken from "activityType" instead.
    r.type->trimmed().toLongLong(&isNumber);
    if (isNumber) r.type.reset();
  }
  if (!r.type || r.type->isEmpty()) {
    const Json* activity = present(o, "activityType");
    if (const auto code = safeInt(activity)) {
      static const char* names[] = {"Satış", "Cari Satış", "Tahsilat", "Avans Tahsilatı", "Ödeme"};
      // Codes start at 1 and the array at 0, hence the subtraction: 2 gives "Cari Satış". A code
      // outside 1 to 5 gives an empty text rather than none.
      r.type = (*code >= 1 && *code <= 5) ? QString::fromUtf8(names[*code - 1]) : QString();
    } else if (activity) {
      // For a labelled text, "Sale (1)" is cut to "Sale" and then shown as "Satış".
      r.type = activityTypeDisplayName(cutBefore(jsonread::textForm(*activity), QStringLiteral(" (")));
    }
  }
  r.status = salesStatus(present(o, "status"));
  r.paymentStatus = invoicePaymentStatus(present(o, "paymentStatus"));
  if (!r.paymentStatus) r.paymentStatus = invoicePaymentStatus(present(o, "PaymentStatus"));
  r.tableName = shownString(present(o, "tableName"));
  r.locationName = shownString(present(o, "locationName"));
  r.operationDate = dateTime(safeString(present(o, "operationDate")));
  if (!r.operationDate) r.operationDate = dateTime(safeString(present(o, "date")));

  std::vector<SaleItem> products;
  if (const Json* list = present(o, "items"); list && list->is_array()) {
    for (const Json& e : *list) {
      if (e.is_object()) products.push_back(SaleItem::fromJson(e));
    }
  }
  std::vector<PaymentAttempt> payments;
  if (const Json* list = present(o, "payments"); list && list->is_array()) {
    for (const Json& e : *list) {
      if (e.is_object()) payments.push_back(kPayment.read(e));
    }
  }
  // The breakdown is a second source for payments, used only if the first list gave nothing; the
  // two are never merged, which would count payments twice.
  if (payments.empty()) {
    if (const Json* list = present(o, "paymentBreakdowns"); list && list->is_array()) {
      for (const Json& e : *list) {
        if (!e.is_object()) continue;
        PaymentAttempt p;
        if (const Json* t = present(e, "paymentType")) {
          if (t->is_string()) {
            p.paymentType = cutBefore(QString::fromStdString(t->get<std::string>()), QStringLiteral(" "));
          } else if (t->is_number_integer() || t->is_number_unsigned()) {
            p.paymentType = paymentTypeIntToString(integerOf(*t));
          }
        }
        if (const Json* a = present(e, "amount"); a && (a->is_number() || a->is_string())) {
          // The breakdown sends a bare amount without a currency, so the currency stays empty. An
          // amount given as text must be numeric, or safeDouble throws.
          p.amount = Money{safeDouble(a), std::nullopt};
        }
        p.transactionReference = safeString(present(e, "transactionReference"));
        payments.push_back(std::move(p));
      }
    }
  }
  if (const Json* c = objectAt(o, "customer")) r.customer = strictCustomer(*c);
  if (const Json* m = present(o, "discountedTotal"); m && m->is_object()) r.discountedTotal = Money::fromJson(*m);
  if (const Json* m = present(o, "originalTotal"); m && m->is_object()) r.originalTotal = Money::fromJson(*m);

  const Json* group = present(o, "saleGroup");
  // Top-level items take precedence: when there are some, the group is rebuilt from them and the
  // payments, and a "saleGroup" in the reply is not read. With neither items nor a group, the
  // items are empty and saleGroup stays unset.
  if (!products.empty() || !group) {
    r.items = products;
    if (!products.empty()) r.saleGroup = TransactionSaleGroup{products, paymentAttemptsToPlannedPayments(payments)};
  } else {
    if (!group->is_object()) wrongKind("saleGroup", "object", *group);
    r.saleGroup = kSaleGroup.read(*group);
    r.items = r.saleGroup->items;
  }
  // Has an effect only for a group taken from the reply. A group rebuilt above got its plans from
  // these same payments, so if they are empty its plans are empty too.
  if (payments.empty() && r.saleGroup) payments = plannedPaymentsToAttempts(r.saleGroup->plannedPayments);
  r.paymentBreakdowns = payments;
  r.totalAmount = totalAmountFromDetailJson(o);

  // The name inside the customer record is preferred, then the flat "customerName", and last the
  // name of the current account.
  r.customerName = r.customer ? r.customer->name : std::nullopt;
  if (!r.customerName) r.customerName = shownString(present(o, "customerName"));
  if (!r.customerName) r.customerName = nameOf(o, "currentAccount");

  // One entry per payment with a known type, so two cash payments list cash twice. The
  // "paymentType" key is used only if the payments yield no type at all.
  std::vector<QString> types;
  for (const auto& p : payments) {
    if (p.paymentType) types.push_back(*p.paymentType);
  }
  // The key is tested first because at() throws on a missing one. A null value passes this test
  // but is neither a list nor text, so it adds nothing below.
  const Json* listed = o.contains("paymentType") ? &o.at("paymentType") : nullptr;
  if (types.empty() && listed && listed->is_array()) {
    for (const Json& e : *listed) types.push_back(jsonread::textForm(e));
  }
  if (types.empty() && listed && listed->is_string()) {
    // Cutting at " (" and not at the first space keeps names of several words: "Kredi Kartı (1)"
    // gives "Kredi Kartı".
    types.push_back(cutBefore(QString::fromStdString(listed->get<std::string>()), QStringLiteral(" (")));
  }
  r.paymentType = std::move(types);
  return r;
}

// Not a full copy of the record: originalId, status and paymentStatus have no field in the table
// and are missing from the output.
Json TransactionDetailResult::toJson() const { return kDetailResult.write(*this); }

// A result that is not an object gives a response without a result, but an error inside a result
// object is thrown to the caller, in contrast to TransactionResponse::fromJson.
TransactionDetailResponse TransactionDetailResponse::fromJson(const Json& o) { return kDetailResponse.read(o); }

}  // namespace oklavo
