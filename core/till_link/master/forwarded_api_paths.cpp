/*
 * Decides whether a linked till's call may be forwarded, by comparing its method and path with a
 * fixed list. The path is cut at the first "?", the query is checked for its characters alone, and
 * the rest is compared with the patterns segment by segment. Literal segments must be equal, case
 * included, while a "{}" segment goes through its own character and escape checks. Nothing is
 * rewritten: the answer is a plain yes or no, and a call that matches no entry is refused.
 */
#include "core/till_link/master/forwarded_api_paths.h"

#include <QStringList>
#include <cctype>
#include <QUrl>

namespace oklavo {

const std::vector<ForwardedApiPath>& ForwardedApiPaths::table() {
  // Built once, on the first call, and shared by later ones. A new entry opens that call to linked
  // tills at once, so the method must be upper case and the pattern must have one "{}" for each
  // variable segment.
  static const std::vector<ForwardedApiPath> paths = {
      // Basket.
      {"GET", "/App/Basket/GetActiveBasket"},
      {"GET", "/App/Basket/GetBasket/{}"},
      {"POST", "/App/Basket/AddBasketItem"},
      {"DELETE", "/App/Basket/DeleteBasketItem/{}/{}"},
      {"PUT", "/App/Basket/UpdateQuantity"},
      {"PUT", "/App/Basket/UpdatePrice"},
      {"DELETE", "/App/Basket/CancelBasket/{}"},
      {"PUT", "/App/Basket/ApplyDiscount"},
      {"PUT", "/App/Basket/ApplyProductDiscount"},
      {"POST", "/App/Basket/SetLineComplimentary"},
      {"POST", "/App/Basket/UpdateLineNote"},
      {"POST", "/App/Basket/UpdateBasketNote"},
      {"PUT", "/App/Basket/ParkBasket"},
      {"GET", "/App/Basket/ListParkingBaskets"},
      {"PUT", "/App/Basket/ActivateParkingBasket"},
      {"DELETE", "/App/Basket/DeleteParkingBasket"},
      {"POST", "/App/Basket/ConvertBasketToDraft/{}"},
      {"GET", "/App/BasketCategory/ListBasketCategory"},
      {"POST", "/App/BasketCategory/CreateBasketCategory"},
      {"GET", "/App/Sale/ListPendingPaymentSales"},
      // Catalogue.
      {"GET", "/App/Product/ListProductByCategory"},
      {"GET", "/App/Product/SearchProduct"},
      {"GET", "/App/Product/GetProductDetail"},
      {"POST", "/App/Product/ToggleFavoriteProduct/{}"},
      {"POST", "/App/Product/QuickCreateProduct"},
      {"GET", "/App/Unit/ListUnit"},
      {"GET", "/App/Product/ListScalePluFormats"},
      {"GET", "/App/Product/ListScaleProducts/{}"},
      {"GET", "/App/Product/GenerateScalePluFile/{}"},
      {"GET", "/App/Product/ScaleSettings/{}"},
      {"PUT", "/App/Product/ScaleSettings/{}"},
      // Customers and their accounts. A card collection is opened here; its
      // card is charged on the master's terminal, which also commits it.
      {"GET", "/App/Party/ListCustomers"},
      {"GET", "/App/Party/GetDetail"},
      {"POST", "/App/Party/Create"},
      {"PUT", "/App/Party/Update"},
      {"POST", "/App/Party/RecordCustomerPayment"},
      {"POST", "/App/Party/CashRecordCustomerPayment"},
      {"POST", "/App/Party/RecordSupplierPayment"},
      {"POST", "/App/Party/InitiateInvoiceCollection"},
      {"POST", "/App/Party/PrintReceipt/{}"},
      {"DELETE", "/App/Transaction/Delete/{}"},
      {"GET", "/App/FinancialAccount/List"},
      // Tables and reservations.
      {"GET", "/App/TablePlan/GetTablePlan"},
      {"POST", "/App/TableSessions/OpenTableSession"},
      {"POST", "/App/TableSessions/MoveTableSession/{}"},
      {"POST", "/App/TableSessions/MergeTableSessions"},
      {"POST", "/App/TableSessions/CloseTableSession/{}"},
      {"POST", "/App/TableSessions/UpdateGuestCount/{}"},
      {"GET", "/App/Reservations/ListReservations"},
      {"POST", "/App/Reservations/CreateReservation"},
      {"PUT", "/App/Reservations/UpdateReservation/{}"},
      {"PUT", "/App/Reservations/UpdateReservationStatus/{}"},
      {"DELETE", "/App/Reservations/DeleteReservation/{}"},
      // History and the dashboard.
      {"GET", "/App/Activity/List"},
      {"GET", "/App/Activity/Get"},
      {"GET", "/App/Sale/GetSaleDetail"},
      {"GET", "/App/Sale/ListSalesPointNames"},
      {"GET", "/App/Sale/ListEmployees"},
      {"POST", "/App/Invoice/ConvertToBasket/{}"},
      {"POST", "/App/BusinessInsights/Dashboard"},
      // The linked till's own activity log.
      {"POST", "/App/Diagnostics/ClientActivities"},
  };
  return paths;
}

namespace {

// "%" passes here so that escapes get through; placeholderSegment then checks what follows it.
bool unreservedOrEscape(QChar c) {
  const char16_t u = c.unicode();
  return (u >= 'a' && u <= 'z') || (u >= 'A' && u <= 'Z') || (u >= '0' && u <= '9') || u == '-' || u == '.' ||
         u == '_' || u == '~' || u == '%';
}

bool placeholderSegment(const QString& segment) {
  // An empty segment would let "/App/Basket/GetBasket/" match with no id at all, so it is refused
  // along with the dot segments.
  if (segment.isEmpty() || segment == QLatin1String(".") || segment == QLatin1String("..")) return false;
  for (QChar c : segment) {
    if (!unreservedOrEscape(c)) return false;
  }
  // Escapes must be well formed and must not smuggle a separator, a dot
  // segment or a control character in.
  const QByteArray raw = segment.toLatin1();
  for (qsizetype i = 0; i < raw.size(); ++i) {
    if (raw[i] != '%') continue;
    // Both hex digits must lie inside the segment. For "%2" the size is 2 and i + 2 is 2, so it is
    // refused before raw[i + 2] is read.
    if (i + 2 >= raw.size() || !std::isxdigit(static_cast<unsigned char>(raw[i + 1])) ||
        !std::isxdigit(static_cast<unsigned char>(raw[i + 2]))) {
      return false;
    }
  }
  // The tests are repeated on the decoded bytes because an escape hides its meaning from the first
  // ones: "%2E%2E" has allowed characters but decodes to "..", and "%2F" decodes to "/".
  const QByteArray decoded = QByteArray::fromPercentEncoding(raw);
  if (decoded == "." || decoded == "..") return false;
  for (char c : decoded) {
    const auto u = static_cast<unsigned char>(c);
    if (c == '/' || c == '\\' || c == '?' || c == '#' || u < 0x20 || u == 0x7F) return false;
  }
  return true;
}

bool queryText(const QString& query) {
  for (QChar c : query) {
    const char16_t u = c.unicode();
    // Printable ASCII without blanks is required, so other characters must arrive percent-encoded.
    // An empty query passes.
    if (u <= 0x20 || u >= 0x7F || u == '#' || u == '\\') return false;
  }
  return true;
}

bool matches(const QString& pattern, const QStringList& segments) {
  const QStringList wanted = pattern.split(QLatin1Char('/'));
  // The counts must agree, so a placeholder cannot span two segments and a trailing "/" is not
  // ignored. "/App/Unit/ListUnit" splits into 4 parts, the first one empty, while
  // "/App/Unit/ListUnit/" splits into 5 and is refused.
  if (wanted.size() != segments.size()) return false;
  for (qsizetype i = 0; i < wanted.size(); ++i) {
    if (wanted[i] == QLatin1String("{}")) {
      if (!placeholderSegment(segments[i])) return false;
    } else if (wanted[i] != segments[i]) {
      return false;
    }
  }
  return true;
}

}  // namespace

bool ForwardedApiPaths::allows(const QString& method, const QString& path) {
  if (!path.startsWith(QLatin1Char('/'))) return false;
  // Cutting at the first "?" keeps query text out of the segment comparison. A later "?" belongs
  // to the query, which accepts it.
  const qsizetype q = path.indexOf(QLatin1Char('?'));
  const QString pathPart = q < 0 ? path : path.left(q);
  if (q >= 0 && !queryText(path.mid(q + 1))) return false;
  const QStringList segments = pathPart.split(QLatin1Char('/'));
  for (const ForwardedApiPath& entry : table()) {
    // The comparison is exact, so "get" does not match "GET". The same path may be listed under
    // two methods, as ScaleSettings is, so a wrong method moves on to the next entry instead of
    // ending the search.
    if (method != QLatin1String(entry.method)) continue;
    if (matches(QString::fromLatin1(entry.pattern), segments)) return true;
  }
  return false;
}

}  // namespace oklavo
