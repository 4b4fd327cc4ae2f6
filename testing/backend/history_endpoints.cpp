/*
 * Keeps a list of sales and drafts for one simulated server and answers the list, detail,
 * filter-name and draft-to-basket routes from it. The list is filled from three sides: demo sales
 * seeded at registration, a hook on the ledger for sales it books, and a hook on the basket book
 * for baskets turned into drafts. The ledger and the book must exist before registration, because
 * seeding writes to the one and the hooks are attached to both. The hooks refer to the history
 * weakly, while the routes that read it share its ownership. Customer names are filled in again on
 * each list or detail request.
 */
#include "testing/backend/history_endpoints.h"

#include <QTimeZone>
#include <algorithm>
#include <map>

#include "testing/backend/account_endpoints.h"
#include "testing/backend/endpoint_replies.h"
#include "testing/backend/sim_basket.h"
#include "testing/backend/sim_sales_ledger.h"
#include "testing/backend/sim_sessions.h"

namespace oklavo::sim {

namespace {

using History = std::shared_ptr<SimHistory>;

// Finds a server's history by address. The entries are weak, so this table does not keep a history
// alive; registration removes the entry when the server is destroyed, before another server could
// reuse the address.
std::map<const BackendServer*, std::weak_ptr<SimHistory>>& histories() {
  static std::map<const BackendServer*, std::weak_ptr<SimHistory>> all;
  return all;
}

// The customers' names, from the server's party accounts when it has them.
void nameCustomers(SimHistory& history, BackendServer* server) {
  // Looked up at request time and not at registration, so the party accounts may be registered
  // after the history. Without them the activities keep the names they have.
  const auto accounts = accountsOf(*server);
  if (!accounts) return;
  history.nameCustomers([&](const QString& id) { return accounts->partyName(id); });
}

SimResponse invalid(const QString& message) {
  return SimBasketBook::refuse(QStringLiteral("Error.ValidationError"), 400, message);
}

// Anything but a live session's bearer.
bool unauthorised(BackendServer* server, const SimRequest& r) { return !SimSessions::liveBearer(server, r); }

// Collects every occurrence of a repeated key in query order: Types=1 and Types=2 give "1" and
// "2". A value such as "1,2" is not split here.
std::vector<QString> values(const SimRequest& r, const char* key) {
  std::vector<QString> out;
  for (const auto& [k, v] : r.query) {
    if (k == QLatin1String(key)) out.push_back(v);
  }
  return out;
}

// The position is the status number that activities carry: the hooks below write 1 for failed, 2
// for completed and 5 for draft. Reordering the names would make the filter select other rows, and
// the loop bound in statusCode must follow the length.
const char* const kStatusNames[] = {"payment", "failed", "completed", "cancelled", "suspended", "draft"};

// A sale status filter value: its name or its number.
std::optional<int> statusCode(const QString& value) {
  // A number is returned without a range check, so "9" is accepted and simply matches no activity
  // with a listed status. An unknown name gives nothing, which list() answers with 400.
  bool isNumber = false;
  const int n = value.toInt(&isNumber);
  if (isNumber) return n;
  for (int i = 0; i < 6; ++i) {
    if (value.compare(QLatin1String(kStatusNames[i]), Qt::CaseInsensitive) == 0) return i;
  }
  return std::nullopt;
}

// A payment type filter value: "0" to "6", or a name.
std::optional<int> paymentCode(const QString& value) {
  // Unlike the status names, these are compared with case: "Cash" gives 0, "cash" gives nothing.
  // list() skips a value it cannot read here, and with none left it applies no payment filter.
  bool isNumber = false;
  const int n = value.toInt(&isNumber);
  if (isNumber) return n;
  const char* names[] = {"Cash", "CreditCard", "FoodCard", "CurrentAccount", "Partial", "BankTransfer", "LinkPayment"};
  for (int i = 0; i < 7; ++i) {
    if (value == QLatin1String(names[i])) return i;
  }
  return std::nullopt;
}

// Each pair is the value a client sends back as a filter, then the label to show for it.
Json group(int type, const std::vector<std::pair<QString, QString>>& entries) {
  Json values = Json::array();
  for (const auto& [id, name] : entries) values.push_back({{"id", id.toStdString()}, {"name", name.toStdString()}});
  return {{"filterType", type}, {"filterValues", values}};
}

// The ids must stay readable by list(): status ids are names that statusCode knows, payment ids
// are numbers that paymentCode takes as well as names, and "true" is the text HasInvoice is
// compared with. Staff and the sales point come from the server's data, the rest is fixed.
Json filterGroups(const SimData& data) {
  std::vector<std::pair<QString, QString>> staff;
  for (const auto& u : data.users) staff.emplace_back(u.id, u.name);
  Json groups = Json::array();
  groups.push_back(group(0, staff));
  // Payment types are offered by their names, which the till sends back.
  groups.push_back(group(1, {{"0", "Cash"}, {"1", "CreditCard"}, {"2", "FoodCard"}, {"3", "CurrentAccount"}}));
  groups.push_back(group(2, {{data.salesPoint.id, data.salesPoint.name}}));
  groups.push_back(group(3, {{"1", "Satış"}, {"2", "Cari Satış"}, {"3", "Tahsilat"}, {"4", "Avans Tahsilatı"},
                             {"5", "Ödeme"}}));
  groups.push_back(group(4, {{"payment", "Ödeme Bekliyor"}, {"failed", "Başarısız"}, {"completed", "Tamamlandı"},
                             {"cancelled", "İptal Edildi"}}));
  groups.push_back(group(5, {{"true", "Faturalı"}, {"false", "Faturasız"}}));
  return groups;
}

// Checks the paging, the dates, the types and the statuses before it looks at any activity, then
// filters the whole history and cuts the page out of the matches. The counts therefore describe
// all matches, not the page.
SimResponse list(const History& history, BackendServer* server, const SimRequest& r) {
  // A missing value becomes an empty text, which toInt rejects, so leaving out either one ends in
  // the same 400 as a bad number.
  bool pageOk = false;
  bool sizeOk = false;
  const int page = r.queryValue(QStringLiteral("Page")).value_or(QString()).toInt(&pageOk);
  const int pageSize = r.queryValue(QStringLiteral("PageSize")).value_or(QString()).toInt(&sizeOk);
  if (!pageOk || !sizeOk || page < 1 || pageSize < 1 || pageSize > 100) {
    return invalid(QStringLiteral("Page ve PageSize zorunludur (PageSize 1-100)."));
  }
  const QTimeZone shop(history->shopOffsetSeconds);
  std::optional<QDate> from;
  std::optional<QDate> to;
  // Both bounds go through the same parsing, each written through its slot pointer. Only the first
  // ten characters are read, so a full timestamp is cut to its day. A bound that is not sent stays
  // empty and does not limit the rows.
  for (const auto& [key, slot] : {std::pair{"StartDate", &from}, std::pair{"EndDate", &to}}) {
    if (const auto v = r.queryValue(QString::fromLatin1(key))) {
      const QDate d = QDate::fromString(v->left(10), QStringLiteral("yyyy-MM-dd"));
      if (!d.isValid()) return invalid(QStringLiteral("Tarih biçimi geçersiz."));
      *slot = d;
    }
  }
  std::vector<int> types;
  for (const auto& v : values(r, "Types")) {
    bool isNumber = false;
    const int t = v.toInt(&isNumber);
    if (!isNumber) return invalid(QStringLiteral("Types geçersiz."));
    types.push_back(t);
  }
  std::vector<int> statuses;
  for (const auto& v : values(r, "SaleStatuses")) {
    const auto s = statusCode(v);
    if (!s) return invalid(QStringLiteral("SaleStatuses geçersiz."));
    statuses.push_back(*s);
  }
  std::vector<int> payments;
  for (const auto& v : values(r, "PaymentTypes")) {
    if (const auto p = paymentCode(v)) payments.push_back(*p);
  }
  const std::vector<QString> employees = values(r, "EmployeeIds");
  const std::vector<QString> salesPoints = values(r, "SalesPointIds");
  const std::optional<QString> hasInvoice = r.queryValue(QStringLiteral("HasInvoice"));
  const QString search = r.queryValue(QStringLiteral("SearchTerm")).value_or(QString()).trimmed();
  nameCustomers(*history, server);
  const SimData& data = server->data();
  // The server has one sales point, so this filter is decided once for all rows. When it does not
  // match, the loop below stops at once and the reply is still a 200 with no items and the filter
  // groups.
  const bool salesPointMatches =
      salesPoints.empty() || std::find(salesPoints.begin(), salesPoints.end(), data.salesPoint.id) != salesPoints.end();

  std::vector<SimActivity> matching;
  for (const SimActivity& a : history->all()) {
    if (!salesPointMatches) break;
    // The day is taken on the shop's clock: with an offset of 10800 seconds, a sale at 22:30 UTC
    // belongs to the next day.
    const QDate day = a.at.toTimeZone(shop).date();
    if (from && day < *from) continue;
    if (to && day > *to) continue;
    // Values of one filter are alternatives, while the different filters must all hold.
    if (!types.empty() && std::find(types.begin(), types.end(), a.activityType) == types.end()) continue;
    if (!statuses.empty() && std::find(statuses.begin(), statuses.end(), a.status) == statuses.end()) continue;
    // An activity without a payment type fails as soon as this filter is set. A split sale carries
    // one type of its own, so filtering by cash (0) does not find demo sale 1002, although part of
    // it was paid in cash.
    if (!payments.empty() && (!a.paymentType || std::find(payments.begin(), payments.end(), *a.paymentType) == payments.end())) {
      continue;
    }
    if (!employees.empty() && std::find(employees.begin(), employees.end(), a.employeeId) == employees.end()) continue;
    // "true" keeps rows with an invoice number. Any other text counts as false and keeps the rows
    // without one.
    if (hasInvoice && (*hasInvoice == QLatin1String("true")) == a.invoiceNumber.isEmpty()) continue;
    if (!search.isEmpty()) {
      // The customer name can only match because nameCustomers ran before this loop.
      bool found = a.id.contains(search, Qt::CaseInsensitive) || a.originalId.contains(search, Qt::CaseInsensitive) ||
                   a.invoiceNumber.contains(search, Qt::CaseInsensitive) ||
                   a.customerName.contains(search, Qt::CaseInsensitive);
      for (const Json& item : a.items) {
        if (item.contains("productName") && item["productName"].is_string() &&
            toQString(item["productName"]).contains(search, Qt::CaseInsensitive)) {
          found = true;
        }
      }
      if (!found) continue;
    }
    matching.push_back(a);
  }
  const qint64 total = qint64(matching.size());
  Json items = Json::array();
  // The index is computed in 64 bits, so a very large page number cannot overflow the product.
  // Page 3 of size 20 covers indexes 40 to 59; a page past the end gives no items but the true
  // counts.
  for (qint64 i = qint64(page - 1) * pageSize; i < total && i < qint64(page) * pageSize; ++i) {
    items.push_back(matching[std::size_t(i)].rowJson(data.salesPoint.id, data.salesPoint.name));
  }
  Json result = Json::object();
  result["items"] = std::move(items);
  result["totalCount"] = total;
  // Rounds up: 41 matches at 20 a page give (41 + 19) / 20 = 3 pages, and no matches give 0.
  result["totalPageCount"] = (total + pageSize - 1) / pageSize;
  result["currentPage"] = page;
  result["filters"] = filterGroups(data);
  return okResult(std::move(result));
}

// The user a "Bearer <token>" value belongs to.
const SimUser* historyUserOf(BackendServer* server, const QString& authorization) {
  // Sales and baskets store the caller's whole authorization value as their owner, so the
  // seven-character prefix is cut off here; a bare token works too.
  QString token = authorization;
  if (token.startsWith(QLatin1String("Bearer "))) token = token.mid(7);
  const auto id = SimSessions::of(*server).userOfToken(token);
  if (!id) return nullptr;
  // The result points into the server's user list, so callers copy the id and name out at once. A
  // token whose user is not in the list gives null.
  for (const auto& u : server->data().users) {
    if (u.id == *id) return &u;
  }
  return nullptr;
}

// An empty lineIds means every line of the basket, which is how a draft is listed; a sale passes
// the ids of the lines it covers.
Json linesOf(const SimBasketBook& book, const SimBasket& basket, const QStringList& lineIds) {
  Json items = Json::array();
  for (const auto& line : basket.lines) {
    if (!lineIds.isEmpty() && !lineIds.contains(line.lineId)) continue;
    // A paid line keeps the basket-discount share it was paid with, so its
    // total is what the sale took for it: the lines add up to the sale.
    const SimLineAmounts amounts = book.lineAmounts(basket, line);
    // Quantities are held in thousandths, money in kuruş and percentages in hundredths: 1500
    // becomes 1.5 units, 1250 becomes 12.50 lira or 12.5 percent. The reply gets plain decimal
    // numbers.
    const double quantity = double(line.quantityMilli) / 1000.0;
    items.push_back({{"productId", line.productId.toStdString()},
                     {"productName", line.productName.toStdString()},
                     {"unit", line.unit.toStdString()},
                     {"unitPrice", double(line.unitPriceKurus()) / 100.0},
                     {"originalUnitPrice", double(line.originalPriceKurus) / 100.0},
                     {"quantity", quantity},
                     {"discount", double(amounts.lineDiscount + amounts.basketShare) / 100.0},
                     {"discountPercentage", line.discountPercentHundredths
                                                ? Json(double(*line.discountPercentHundredths) / 100.0)
                                                : Json(nullptr)},
                     {"imageUrl", nullptr},
                     {"lineTotal", double(amounts.lineTotal) / 100.0},
                     {"taxRate", line.vatRate}});
  }
  return items;
}

// The demo sales of the day before, at fixed times of the shop's clock, with
// lines that add up to their totals; the ledger's demo sales (the ones to
// refund) get the same figures. The second is sold to the first demo
// customer, partly on the customer's account.
void seedDemo(SimHistory& history, const SimData& data, SimSalesLedger& ledger) {
  // The day is stepped back after moving to the shop's offset. Around midnight the UTC date can
  // differ from the shop's, and "yesterday" would then be off by one.
  const QDate yesterday = history.now().toOffsetFromUtc(history.shopOffsetSeconds).date().addDays(-1);
  struct DemoLine {
    std::size_t product;
    double quantity;
  };
  // DemoLine.product is an index into the server's product list, so the demo sales change when
  // that list is reordered. Payment type 4 marks the split sale handled below.
  const struct {
    const char* id;
    QTime time;
    std::vector<DemoLine> lines;
    int paymentType;
    SimActivity::Zone zone;
    const char* customerId;
  } demo[] = {
      {"1001", QTime(10, 15), {{0, 2}, {1, 2}, {2, 1}}, 0, SimActivity::Zone::utc, nullptr},
      {"1002", QTime(13, 40), {{5, 1}, {0, 1}}, 4, SimActivity::Zone::none, kDemoCustomerId},
      {"1003", QTime(17, 5), {{3, 0.5}, {1, 1}}, 1, SimActivity::Zone::offset, nullptr},
  };
  for (const auto& d : demo) {
    SimActivity a;
    a.id = QString::fromLatin1(d.id);
    a.originalId = a.id;
    a.at = QDateTime(yesterday, d.time, QTimeZone(history.shopOffsetSeconds));
    a.zone = d.zone;
    qint64 total = 0;
    for (const DemoLine& l : d.lines) {
      // With a shorter product list the line is left out, and the total covers only the lines that
      // remain.
      if (l.product >= data.products.size()) continue;
      const SimProduct& p = data.products[l.product];
      const qint64 price = toKurus(p.price);
      // Computed in whole kuruş so that the lines add up exactly: half a unit at 333 kuruş is 333
      // * 500 / 1000 = 166.5, rounded away from zero to 167.
      const qint64 lineTotal = divRoundHalfAway(price * toMilli(l.quantity), 1000);
      total += lineTotal;
      a.items.push_back({{"productId", p.id.toStdString()},
                         {"productName", p.name.toStdString()},
                         {"unit", p.unit.toStdString()},
                         {"unitPrice", double(price) / 100.0},
                         {"originalUnitPrice", double(price) / 100.0},
                         {"quantity", l.quantity},
                         {"discount", 0.0},
                         {"discountPercentage", nullptr},
                         {"imageUrl", nullptr},
                         {"lineTotal", double(lineTotal) / 100.0},
                         {"taxRate", p.vatRate}});
    }
    a.total = double(total) / 100.0;
    a.paymentType = d.paymentType;
    if (d.customerId) {
      a.customerId = QString::fromLatin1(d.customerId);
      a.activityType = 2;
    }
    if (!data.users.empty()) {
      a.employeeId = data.users.front().id;
      a.employeeName = data.users.front().name;
    }
    // The invoice serial is read from the demo id, so these ids have to be numeric; toLongLong
    // would give 0 for other text.
    const qint64 serial = a.id.toLongLong();
    a.invoiceNumber = SimSalesLedger::invoiceNumberOf(serial);
    ledger.noteIssuedInvoice(serial);
    a.invoiceUrl = QStringLiteral("https://fatura.invalid/demo-%1.pdf").arg(a.id);
    // (payment type, kuruş): the split sale pays 100 lira in cash and the
    // rest on the account.
    std::vector<std::pair<int, qint64>> parts;
    if (d.paymentType == 4) {
      // The minimum keeps the account part from going below zero: a total of 25000 kuruş splits
      // into 10000 cash and 15000 on account, a total of 7000 into 7000 and 0.
      const qint64 cash = std::min<qint64>(10000, total);
      parts = {{kOpenAccountPaymentType, total - cash}, {0, cash}};
    } else {
      parts = {{d.paymentType, total}};
    }
    // The ledger takes the same payments under other field names, so both lists are built side by
    // side from one set of parts and cannot disagree on amounts.
    nlohmann::ordered_json ledgerPayments = nlohmann::ordered_json::array();
    for (const auto& [type, kurus] : parts) {
      a.payments.push_back({{"paymentType", historyPaymentName(type).toStdString()},
                            {"amount", {{"value", double(kurus) / 100.0}, {"currency", "TRY"}}},
                            {"info", nullptr},
                            {"transactionReference", nullptr}});
      nlohmann::ordered_json payment = {{"paymentTypeId", type},
                                        {"paymentType", historyPaymentName(type).toStdString()},
                                        {"paymentAmount", double(kurus) / 100.0}};
      // Only card payments (type 1) carry provider references in the ledger; demo sale 1003 gets
      // "RRN-1003".
      if (type == 1) {
        payment["providerRefId"] = "RRN-" + a.id.toStdString();
        payment["transactionReference"] = "5521";
      }
      ledgerPayments.push_back(std::move(payment));
    }
    // Must come before the activity is moved into the history, since its id and total are still
    // read here.
    ledger.addCompleted(a.id, std::move(ledgerPayments), a.total);
    history.add(std::move(a));
  }
}

}  // namespace

// Registers the history under the server, seeds the demo sales, attaches the two hooks and adds
// the routes. The caller gets shared ownership; the ledger and the book are held weakly, so their
// owner must keep them alive for bookings and draft conversions to work.
std::shared_ptr<SimHistory> registerHistoryEndpoints(BackendServer& server, const std::shared_ptr<SimSalesLedger>& ledger,
                                                     const std::shared_ptr<SimBasketBook>& book) {
  auto history = std::make_shared<SimHistory>();
  BackendServer* srv = &server;
  // Tested before the entry is written, so registering again on the same server replaces the
  // history without connecting a second cleanup. The captured key is only compared as an address
  // and never dereferenced, as the object is already being torn down when the signal fires.
  if (!histories().count(srv)) {
    const BackendServer* key = srv;
    QObject::connect(srv, &QObject::destroyed, [key] { histories().erase(key); });
  }
  histories()[srv] = history;
  // A weak reference here and in the ledger's hook avoids an ownership cycle between ledger and
  // history. Once the ledger is gone, no status is reported.
  const std::weak_ptr<SimSalesLedger> weakLedger = ledger;
  history->statusOf = [weakLedger](const QString& id) -> std::optional<int> {
    const auto l = weakLedger.lock();
    return l ? l->statusOf(id) : std::nullopt;
  };
  seedDemo(*history, server.data(), *ledger);

  const std::weak_ptr<SimHistory> weak = history;
  const std::weak_ptr<SimBasketBook> weakBook = book;
  // Turns each commit the ledger reports, failed ones included, into an activity. If the history
  // or the book no longer exists, the booking is not listed.
  ledger->onBooked.push_back([weak, weakBook, srv](const SimSaleCommit& commit) {
    const auto h = weak.lock();
    const auto b = weakBook.lock();
    if (!h || !b) return;
    SimActivity a;
    a.id = SimSalesLedger::bare(commit.saleId);
    // The sale's reference as the till writes it: the cancel commits the
    // part after its first dash.
    a.originalId = QStringLiteral("s-") + a.id;
    a.at = h->now().toOffsetFromUtc(h->shopOffsetSeconds);
    a.status = commit.isSuccessPayment ? 2 : 1;
    a.invoiceNumber = commit.invoiceNumber;
    if (!commit.ettn.isEmpty()) a.invoiceUrl = QStringLiteral("https://fatura.invalid/") + commit.ettn + QStringLiteral(".pdf");
    // The commit itself holds no amounts or lines here; they come from the book's sale record.
    // When that is not found, the activity is still added with its id, time, status and invoice
    // details.
    if (const SimSale* sale = b->findSale(a.id)) {
      a.total = double(sale->amountKurus) / 100.0;
      a.basketId = sale->basketId;
      a.customerId = sale->customerId.value_or(QString());
      // A customer id made only of blanks counts as no customer, so the sale does not become type
      // 2.
      if (a.customerId.trimmed().isEmpty()) a.customerId.clear();
      if (!a.customerId.isEmpty()) a.activityType = 2;
      if (const SimUser* user = historyUserOf(srv, sale->owner)) {
        a.employeeId = user->id;
        a.employeeName = user->name;
      }
      // Only the lines this sale paid for are listed, since a basket can hold others.
      if (const SimBasket* basket = b->find(sale->basketId)) a.items = linesOf(*b, *basket, sale->lineIds);
      if (sale->plannedPayments.is_array()) {
        for (const Json& p : sale->plannedPayments) {
          // Entries that are not objects or have no numeric type are skipped; testing for an
          // object first matters because value() throws on other kinds of JSON.
          if (!p.is_object() || !p.value("paymentType", Json()).is_number()) continue;
          const int type = p["paymentType"].get<int>();
          if (!a.paymentType) a.paymentType = type;
          a.payments.push_back({{"paymentType", historyPaymentName(type).toStdString()},
                                {"amount", {{"value", p.value("amount", 0.0)}, {"currency", "TRY"}}},
                                {"info", nullptr},
                                {"transactionReference", nullptr}});
        }
        // The first payment sets the row's type, and a second one replaces it with the split type:
        // cash alone stays 0, cash plus card becomes a split sale.
        if (a.payments.size() > 1) a.paymentType = kSplitPaymentType;
      }
    }
    // Removing first keeps one row per sale: a failed attempt is replaced when the same sale is
    // booked again.
    h->remove(a.id);
    h->add(std::move(a));
  });
  // The prefixed basket id becomes the invoice id that ConvertToBasket later looks up, and
  // basketId leads from there back to the basket. Converting the same basket again replaces its
  // row.
  book->onConvertedToDraft.push_back([weak, weakBook, srv](const SimBasket& basket) {
    const auto h = weak.lock();
    const auto b = weakBook.lock();
    if (!h || !b) return;
    SimActivity a;
    a.id = QStringLiteral("draft-") + basket.id;
    a.at = h->now().toOffsetFromUtc(h->shopOffsetSeconds);
    a.status = 5;
    a.basketId = basket.id;
    a.total = double(b->totals(basket).total) / 100.0;
    if (basket.customer) {
      a.customerId = basket.customer->customerId;
      // Trimming removes the joining space when either the name or the surname is missing.
      a.customerName = (basket.customer->name.value_or(QString()) + QLatin1Char(' ') +
                        basket.customer->surname.value_or(QString())).trimmed();
      a.activityType = 2;
    }
    if (const SimUser* user = historyUserOf(srv, basket.owner)) {
      a.employeeId = user->id;
      a.employeeName = user->name;
    }
    a.items = linesOf(*b, basket, {});
    h->remove(a.id);
    h->add(std::move(a));
  });

  // The handler shares ownership of the history, so the list stays available even if the caller
  // drops the returned pointer.
  server.route(QStringLiteral("GET"), QStringLiteral("/App/Activity/List"), [history, srv](const SimRequest& r) {
    if (unauthorised(srv, r)) return SimBasketBook::refuse(QStringLiteral("Error.Unauthorized"), 401);
    return list(history, srv, r);
  });

  server.route(QStringLiteral("GET"), QStringLiteral("/App/Activity/Get"), [history, srv](const SimRequest& r) {
    if (unauthorised(srv, r)) return SimBasketBook::refuse(QStringLiteral("Error.Unauthorized"), 401);
    // The till asks by the activity's record id ("originalId") when the
    // list gave one, else by the row's id.
    const QString id = r.queryValue(QStringLiteral("Id")).value_or(QString());
    // Has to run before the copy below is taken, or the detail would lack names filled in by this
    // call.
    nameCustomers(*history, srv);
    const std::vector<SimActivity> all = history->all();
    // An empty id is kept out of the search, as it would match any activity whose originalId is
    // empty.
    if (!id.isEmpty()) {
      // Two full passes give originalId precedence: a row matching by its plain id is used only
      // when no row anywhere has that originalId.
      for (const SimActivity& a : all) {
        if (a.originalId == id) return okResult(a.detailJson(srv->data().salesPoint.name));
      }
      for (const SimActivity& a : all) {
        if (a.id == id) return okResult(a.detailJson(srv->data().salesPoint.name));
      }
    }
    return SimBasketBook::refuse(QStringLiteral("Error.ActivityNotFound"), 404, QStringLiteral("İşlem bulunamadı."));
  });

  // Lists the same users, with the same ids, as the staff filter group, so an id from either works
  // in EmployeeIds.
  server.route(QStringLiteral("GET"), QStringLiteral("/App/Sale/ListEmployees"), [srv](const SimRequest& r) {
    if (unauthorised(srv, r)) return SimBasketBook::refuse(QStringLiteral("Error.Unauthorized"), 401);
    Json result = Json::array();
    for (const auto& u : srv->data().users) result.push_back({{"id", u.id.toStdString()}, {"name", u.name.toStdString()}});
    return okResult(std::move(result));
  });

  // An array of one, because the server's data holds a single sales point.
  server.route(QStringLiteral("GET"), QStringLiteral("/App/Sale/ListSalesPointNames"), [srv](const SimRequest& r) {
    if (unauthorised(srv, r)) return SimBasketBook::refuse(QStringLiteral("Error.Unauthorized"), 401);
    const auto& sp = srv->data().salesPoint;
    Json result = Json::array();
    result.push_back({{"salesPointId", sp.id.toStdString()}, {"name", sp.name.toStdString()}});
    return okResult(std::move(result));
  });

  // Every refusal comes before the first change, so a refused call leaves both baskets and the
  // draft row as they were. The checks run in order: session, book, resolution, draft, and last
  // the conflict with the active basket.
  server.route(QStringLiteral("POST"), QStringLiteral("/App/Invoice/ConvertToBasket/{invoiceId}"),
               [history, weakBook, srv](const SimRequest& r) {
                 const std::optional<QString> owner = r.header(QStringLiteral("Authorization"));
                 if (!owner || unauthorised(srv, r)) return SimBasketBook::refuse(QStringLiteral("Error.Unauthorized"), 401);
                 const auto b = weakBook.lock();
                 if (!b) return SimBasketBook::refuse(QStringLiteral("Error.InvoiceNotFound"), 404);
                 const QString invoiceId = r.pathParams.at(QStringLiteral("invoiceId"));
                 const Json* resolution = nullptr;
                 if (r.json && r.json->is_object() && r.json->contains("conflictResolution")) {
                   resolution = &(*r.json)["conflictResolution"];
                 }
                 // The resolution is required even when there is no conflict to settle. It must be
                 // an integer in the JSON, so 1.0 and "1" are refused.
                 if (!resolution || !resolution->is_number_integer() || resolution->get<int>() < 0 ||
                     resolution->get<int>() > 2) {
                   return invalid(QStringLiteral("conflictResolution 0, 1 veya 2 olmalıdır."));
                 }
                 SimActivity* draft = history->find(invoiceId);
                 SimBasket* basket = draft ? b->find(draft->basketId) : nullptr;
                 // Both sides must agree: the row must be listed as a draft and its basket must
                 // still be in the draft state. A row whose basket has moved on is answered as not
                 // found.
                 if (!draft || draft->status != 5 || !basket || basket->status != SimBasketStatus::draftSale) {
                   return SimBasketBook::refuse(QStringLiteral("Error.InvoiceNotFound"), 404,
                                                QStringLiteral("Taslak fatura bulunamadı."));
                 }
                 // When the draft's basket is already the caller's current one, there is nothing
                 // to set aside.
                 if (SimBasket* current = b->currentBasketOf(*owner); current && current->id != basket->id) {
                   if (!current->lines.empty()) {
                     const int choice = resolution->get<int>();
                     if (choice == 0) {
                       return SimBasketBook::refuse(QStringLiteral("Error.ActiveBasketNotEmptyRetryRequired"), 400,
                                                    QStringLiteral("Aktif sepet boş değil."));
                     }
                     current->status = choice == 1 ? SimBasketStatus::cancelled : SimBasketStatus::parking;
                   } else {
                     // An empty active basket holds nothing to keep, so it is cancelled whatever
                     // resolution was sent, 0 included.
                     current->status = SimBasketStatus::cancelled;
                   }
                 }
                 // The basket goes to the caller, who need not be the one who made the draft.
                 // State, owner and the book's active entry change together, since later lookups
                 // go by the caller's authorization value.
                 basket->status = SimBasketStatus::active;
                 basket->owner = *owner;
                 b->setActive(*owner, basket->id);
                 const QString basketId = basket->id;
                 // Ends the draft's row, so a second call with the same id gets 404. The draft
                 // pointer must not be used after this.
                 history->remove(invoiceId);
                 Json result = Json::object();
                 result["basketId"] = basketId.toStdString();
                 return okResult(std::move(result));
               });
  return history;
}

// Null both for a server that was never registered and for one whose history has already been
// released.
std::shared_ptr<SimHistory> historyOf(const BackendServer& server) {
  const auto it = histories().find(&server);
  return it == histories().end() ? nullptr : it->second.lock();
}

}  // namespace oklavo::sim
