/*
 * Simulates the backend's customer and supplier account routes on a BackendServer. A request
 * passes the sign-in and permission gate, its JSON body is read into a SimMovement, SimAccounts
 * books it, and the answer goes out in a result and meta envelope. Hooks tie the parts together:
 * booked movements are added to the history, and sales on open account become invoices. Card
 * collections take two steps, opened by a route and booked when the payment hub reports success.
 * Earlier sales are taken over once during registration, so the history has to be in place before
 * it.
 */
#include "testing/backend/account_endpoints.h"

#include <QDateTime>
#include <QPointer>
#include <cmath>
#include <map>

#include "testing/backend/customer_endpoints.h"
#include "testing/backend/endpoint_replies.h"
#include "testing/backend/history_endpoints.h"
#include "testing/backend/sim_payment_hubs.h"
#include "testing/backend/sim_receipt_document.h"
#include "testing/backend/sim_sessions.h"

namespace oklavo::sim {

namespace {

// Keyed by the server's address. Entries are erased when their server is destroyed, or a new
// server at the same address would be handed the old accounts.
std::map<const BackendServer*, std::shared_ptr<SimAccounts>>& stores() {
  static std::map<const BackendServer*, std::shared_ptr<SimAccounts>> all;
  return all;
}

// An empty error code becomes JSON null and an empty message leaves the messages array empty, so
// success and refusal share one shape.
Json meta(int status, const QString& errorCode, const QString& message) {
  Json messages = Json::array();
  if (!message.isEmpty()) messages.push_back(toJson(message));
  return Json{{"responseDateTime", toJson(QDateTime::currentDateTimeUtc().toString(Qt::ISODateWithMs))},
              {"elapsedTime", "00:00:00.004"},
              {"statusCode", status},
              {"messages", messages},
              {"errorCode", errorCode.isEmpty() ? Json(nullptr) : toJson(errorCode)}};
}

// The status goes both into the HTTP answer and into meta, so the two agree.
SimResponse reply(Json result, int status = 200) {
  return SimResponse::json(status, Json{{"result", std::move(result)}, {"meta", meta(status, {}, {})}});
}

SimResponse refuse(int status, const QString& errorCode, const QString& message = {}) {
  return SimResponse::json(status, Json{{"result", nullptr}, {"meta", meta(status, errorCode, message)}});
}

// Keeps the status of the refusal but knows two codes: 404 becomes Error.NotFound, while 400 or
// 409, say, both carry Error.ValidationError.
SimResponse refuse(const SimCustomerRefusal& r) {
  return refuse(r.status, r.status == 404 ? QStringLiteral("Error.NotFound") : QStringLiteral("Error.ValidationError"),
                r.message);
}

SimResponse unauthorized() { return refuse(401, QStringLiteral("Error.Unauthorized"), QStringLiteral("Oturum bulunamadı.")); }
SimResponse forbidden() {
  return refuse(403, QStringLiteral("Error.Forbidden"), QStringLiteral("Bu işlem için yetkiniz bulunmuyor."));
}
SimResponse badBody(const char* message) { return refuse(400, QStringLiteral("Error.ValidationError"), QString::fromUtf8(message)); }

// A text member; false when missing or of another kind.
bool textOf(const Json& body, const char* key, QString& out, bool allowEmpty = false) {
  // Blank text counts as empty but is stored untrimmed, and the limit is 250 UTF-16 units. `out`
  // may already be overwritten when the answer is false, so callers must not use it then.
  const auto it = body.find(key);
  if (it == body.end() || !it->is_string()) return false;
  out = toQString(*it);
  return out.size() <= 250 && (allowEmpty || !out.trimmed().isEmpty());
}

// An amount in lira with at most two decimals, as kuruş.
bool centsOf(const Json& body, const char* key, qint64& out) {
  const auto it = body.find(key);
  if (it == body.end() || !it->is_number()) return false;
  const double value = it->get<double>();
  // Bounds the value before scaling: 1e12 lira are 1e14 kuruş, well inside qint64.
  if (!std::isfinite(value) || std::fabs(value) > 1e12) return false;
  const double cents = value * 100;
  // Doubles rarely hit the kuruş exactly, hence the tolerance: 4.35 gives 434.99999999999994 and
  // passes as 435, while 12.345 gives 1234.5 and is refused. Zero and negative amounts pass this
  // function.
  if (std::fabs(cents - std::round(cents)) > 1e-6) return false;
  out = qint64(std::llround(cents));
  return true;
}

bool isoDate(const QString& text) {
  return QDateTime::fromString(text, Qt::ISODateWithMs).isValid() || QDateTime::fromString(text, Qt::ISODate).isValid();
}

// The key must be present, though its array may be empty. Ids are appended to `out`, so it should
// start empty, and a false answer can leave some of them in it.
bool idsOf(const Json& body, const char* key, QStringList& out) {
  const auto it = body.find(key);
  if (it == body.end() || !it->is_array() || it->size() > 500) return false;
  for (const Json& id : *it) {
    if (!id.is_string()) return false;
    out << toQString(id);
  }
  return true;
}

bool collectionTypeOf(const Json& body, int& out) {
  const auto it = body.find("collectionType");
  // A JSON 1.0 is a float to the parser and is refused; the value has to be written as the integer
  // 1 or 2.
  if (it == body.end() || !it->is_number_integer()) return false;
  out = it->get<int>();
  return out == 1 || out == 2;
}

// A booked collection, advance or supplier payment as the history lists it.
SimActivity movementActivity(BackendServer& server, const SimHistory& history, const SimMovement& m,
                             const QString& transactionId, const QString& partyName) {
  SimActivity a;
  a.id = transactionId;
  a.originalId = transactionId;
  QDateTime at = QDateTime::fromString(m.date, Qt::ISODateWithMs);
  if (!at.isValid()) at = QDateTime::fromString(m.date, Qt::ISODate);
  // A collection dated today is booked now; another day keeps its date.
  const QDateTime now = history.now();
  // Days are compared in the shop's offset, not in UTC: with an offset of 10800 seconds, 22:30 UTC
  // on 4 May is already 5 May at the shop. A date that cannot be read is treated as now as well.
  if (!at.isValid() || at.toOffsetFromUtc(history.shopOffsetSeconds).date() ==
                           now.toOffsetFromUtc(history.shopOffsetSeconds).date()) {
    at = now;
  }
  a.at = at.toOffsetFromUtc(history.shopOffsetSeconds);
  // The same status the takeover of earlier sales below asks for.
  a.status = 2;
  a.total = double(m.cents) / 100.0;
  a.customerId = m.partyId;
  a.customerName = partyName;
  a.description = m.description;
  int payment = 0;
  const char* name = "Nakit";
  // Supplier payments get type 5; the three collections get 4 when collectionType is 2, else 3.
  // Cash and supplier payments keep the payment values set above the switch.
  switch (m.kind) {
    case SimMovement::Kind::supplierPayment:
      a.activityType = 5;
      break;
    case SimMovement::Kind::cashCollection:
      a.activityType = m.collectionType == 2 ? 4 : 3;
      break;
    case SimMovement::Kind::transferCollection:
      a.activityType = m.collectionType == 2 ? 4 : 3;
      payment = 5;
      name = "Havale/EFT";
      break;
    case SimMovement::Kind::cardCollection:
      a.activityType = m.collectionType == 2 ? 4 : 3;
      payment = 1;
      name = "Kredi Kartı";
      break;
  }
  a.paymentType = payment;
  // The history names a payment by its label, while paymentType on the activity itself is the
  // number.
  a.payments.push_back({{"paymentType", name},
                        {"amount", {{"value", a.total}, {"currency", "TRY"}}},
                        {"info", nullptr},
                        {"transactionReference", nullptr}});
  // The owner is the whole Authorization header, but sessions are looked up by the bare token, so
  // the seven characters of "Bearer " are cut off. If no user is found, the employee fields keep
  // their defaults.
  QString token = m.owner;
  if (token.startsWith(QLatin1String("Bearer "))) token = token.mid(7);
  if (const auto userId = SimSessions::of(server).userOfToken(token)) {
    if (const SimUser* user = server.data().findUser(*userId)) {
      a.employeeId = user->id;
      a.employeeName = user->name;
    }
  }
  return a;
}

}  // namespace

// Returns null for a server on which registerAccountEndpoints has not run.
std::shared_ptr<SimAccounts> accountsOf(BackendServer& server) {
  auto it = stores().find(&server);
  return it == stores().end() ? nullptr : it->second;
}

std::shared_ptr<SimAccounts> registerAccountEndpoints(BackendServer& server, std::shared_ptr<SimCustomers> customers,
                                                      SimPaymentHubs* payments) {
  // Shared, because the route handlers hold it too and keep it alive as long as they exist.
  auto accounts = std::make_shared<SimAccounts>(std::move(customers));
  if (!stores().count(&server)) {
    const BackendServer* key = &server;
    // Connected on the first registration for a server; a repeated call finds the entry and
    // replaces its accounts without a second handler. The pointer serves as a map key and is not
    // dereferenced.
    QObject::connect(&server, &QObject::destroyed, [key] { stores().erase(key); });
  }
  stores()[&server] = accounts;
  QPointer<BackendServer> owner(&server);

  // Every collection, advance and payment booked is listed in the history.
  const std::weak_ptr<SimAccounts> weakAccounts = accounts;
  // The hook is stored inside the accounts themselves, so a shared pointer here would form a cycle
  // and they would not be freed. The history is looked up at each booking, so one registered later
  // is still found.
  accounts->onMovementBooked.push_back([owner, weakAccounts](const SimMovement& m, const QString& transactionId) {
    const auto a = weakAccounts.lock();
    if (!owner || !a) return;
    if (const auto history = historyOf(*owner)) {
      history->add(movementActivity(*owner, *history, m, transactionId, a->partyName(m.partyId)));
    }
  });
  // The history's earlier sales to a customer (the demo's) are on that
  // customer's account already.
  if (const auto history = historyOf(server)) {
    for (const SimActivity& sale : history->all()) {
      // Only sales (type 2) with a customer and status 2 are taken over.
      if (sale.activityType != 2 || sale.customerId.isEmpty() || sale.status != 2) continue;
      qint64 onAccount = 0;
      for (const Json& p : sale.payments) {
        if (p.value("paymentType", Json()) == Json("Açık Hesap")) {
          // Adds up the open account share in kuruş: a sale paid 60 in cash and 40 on account
          // gives an invoice of 4000, and one paid wholly in cash gives none.
          onAccount += qRound64(p["amount"].value("value", 0.0) * 100);
        }
      }
      if (onAccount > 0) {
        accounts->addInvoice(sale.customerId, onAccount, sale.at.toUTC().toString(Qt::ISODate),
                             QStringLiteral("Açık hesap satışı ") + sale.id);
      }
    }
  }
  // A sale paid in part or in whole on the customer's account ("Açık
  // Hesap") is a sales invoice on that account for that part: it raises the
  // balance, and collections settle it.
  if (payments) {
    // Holds the accounts weakly, so this hook does not keep them alive; once they are gone, paid
    // sales pass by without effect.
    payments->onSalePaid.push_back([weakAccounts](const SimSale& sale) {
      const auto a = weakAccounts.lock();
      const QString customerId = sale.customerId.value_or(QString()).trimmed();
      if (!a || customerId.isEmpty() || !sale.plannedPayments.is_array()) return;
      qint64 onAccount = 0;
      for (const Json& p : sale.plannedPayments) {
        // Planned payments carry the type as a number, unlike the labels in the history. Json()
        // stands in for a missing key and is not a number, so incomplete entries are skipped, not
        // refused.
        if (!p.is_object() || !p.value("paymentType", Json()).is_number() ||
            p["paymentType"].get<double>() != kOpenAccountPaymentType || !p.value("amount", Json()).is_number()) {
          continue;
        }
        onAccount += qRound64(p["amount"].get<double>() * 100);
      }
      if (onAccount <= 0) return;
      // Dated with the moment of payment, in UTC.
      a->addInvoice(customerId, onAccount, QDateTime::currentDateTimeUtc().toString(Qt::ISODate),
                    QStringLiteral("Açık hesap satışı ") + SimSalesLedger::bare(sale.id));
    });
  }

  // The signed-in user holding `permission` (empty: any user), else the refusal.
  auto gate = [owner](const SimRequest& r, const char* permission) -> std::optional<SimResponse> {
    // The order decides the status: no server or no user gives 401, and a known user lacking the
    // permission gives 403.
    if (!owner) return unauthorized();
    const SimUser* user = signedInUser(*owner, r);
    if (!user) return unauthorized();
    if (permission && !user->permissions.contains(QString::fromLatin1(permission))) return forbidden();
    return std::nullopt;
  };

  server.route("GET", "/App/Party/GetDetail", [accounts, gate](const SimRequest& r) {
    if (auto refused = gate(r, nullptr)) return *refused;
    // Both reads share this flag, so one check after them covers both. A missing Page means 1 and
    // a missing PageSize 20.
    bool bad = false;
    const int page = positiveQueryValue(r, QStringLiteral("Page"), &bad).value_or(1);
    const int pageSize = positiveQueryValue(r, QStringLiteral("PageSize"), &bad).value_or(20);
    const QString id = r.queryValue(QStringLiteral("Id")).value_or(QString());
    if (bad || pageSize > 100 || id.isEmpty()) return badBody("Geçersiz sorgu.");
    Json result = accounts->detailResult(id, page, pageSize);
    // A null result stands for an unknown party; it must be caught here, since reply would send it
    // out as a success.
    if (result.is_null()) return refuse(404, QStringLiteral("Error.NotFound"), QStringLiteral("Cari hesap bulunamadı."));
    return reply(std::move(result));
  });

  // The common fields of the collection bodies.
  auto readCollection = [](const Json& body, SimMovement& m) -> const char* {
    // Returns the message for the first wrong field, or nullptr when all are read. The description
    // may be empty but has to be present as a text.
    if (!textOf(body, "partyId", m.partyId)) return "partyId zorunludur.";
    if (!centsOf(body, "amount", m.cents)) return "Tutar geçersiz.";
    if (!collectionTypeOf(body, m.collectionType)) return "Geçersiz tahsilat türü.";
    if (!textOf(body, "description", m.description, true)) return "Açıklama geçersiz.";
    return nullptr;
  };

  // Shared by the cash and transfer routes, which differ in the kind they pass. Everything is
  // checked before book is called, so a bad body changes no account.
  auto record = [accounts, gate, readCollection](const SimRequest& r, SimMovement::Kind kind) {
    if (auto refused = gate(r, kWriteCustomerPermission)) return *refused;
    if (!r.json || !r.json->is_object()) return badBody("İstek gövdesi okunamadı.");
    const Json& body = *r.json;
    SimMovement m;
    m.kind = kind;
    // Kept as the raw header; movementActivity later finds the employee through it.
    m.owner = r.header(QStringLiteral("Authorization")).value_or(QString());
    if (const char* wrong = readCollection(body, m)) return badBody(wrong);
    if (!textOf(body, "date", m.date) || !isoDate(m.date)) return badBody("Tarih geçersiz.");
    if (!idsOf(body, "targetInvoiceIds", m.targetInvoiceIds)) return badBody("targetInvoiceIds geçersiz.");
    // A transfer also needs an account, and its accountType must be the integer 0; cash bodies are
    // not asked for either.
    if (kind == SimMovement::Kind::transferCollection) {
      if (!textOf(body, "accountId", m.accountId)) return badBody("Hesap seçilmelidir.");
      const auto type = body.find("accountType");
      if (type == body.end() || !type->is_number_integer() || type->get<int>() != 0)
        return badBody("Havale tahsilatı bir banka hesabına yapılır.");
    }
    QString transactionId;
    // A refusal comes back as a value and ends the request; the transaction id is used once there
    // is none.
    if (auto refused = accounts->book(m, &transactionId)) return refuse(*refused);
    return reply(accounts->movementResult(m.partyId, transactionId));
  };
  server.route("POST", "/App/Party/CashRecordCustomerPayment",
               [record](const SimRequest& r) { return record(r, SimMovement::Kind::cashCollection); });
  server.route("POST", "/App/Party/RecordCustomerPayment",
               [record](const SimRequest& r) { return record(r, SimMovement::Kind::transferCollection); });

  server.route("POST", "/App/Party/RecordSupplierPayment", [accounts, gate](const SimRequest& r) {
    // Paying a supplier needs a different permission from collecting from a customer.
    if (auto refused = gate(r, kWriteSupplierPermission)) return *refused;
    if (!r.json || !r.json->is_object()) return badBody("İstek gövdesi okunamadı.");
    const Json& body = *r.json;
    SimMovement m;
    m.kind = SimMovement::Kind::supplierPayment;
    m.owner = r.header(QStringLiteral("Authorization")).value_or(QString());
    if (!textOf(body, "partyId", m.partyId)) return badBody("partyId zorunludur.");
    if (!textOf(body, "accountId", m.accountId)) return badBody("Hesap seçilmelidir.");
    if (!centsOf(body, "amount", m.cents)) return badBody("Tutar geçersiz.");
    if (!textOf(body, "date", m.date) || !isoDate(m.date)) return badBody("Tarih geçersiz.");
    if (!textOf(body, "description", m.description, true)) return badBody("Açıklama geçersiz.");
    const auto type = body.find("accountType");
    // Wider than for transfers: 0, 1 and 2 are accepted. The type is checked but not kept in the
    // movement, which carries the account id.
    if (type == body.end() || !type->is_number_integer() || type->get<int>() < 0 || type->get<int>() > 2)
      return badBody("Hesap türü geçersiz.");
    QString transactionId;
    if (auto refused = accounts->book(m, &transactionId)) return refuse(*refused);
    return reply(accounts->movementResult(m.partyId, transactionId));
  });

  // Without payment hubs the card route is not registered at all.
  if (payments) {
    // The hubs are not owned here; the pointer turns null when they are destroyed, and the route
    // then answers 503.
    QPointer<SimPaymentHubs> hubs(payments);
    server.route("POST", "/App/Party/InitiateInvoiceCollection", [accounts, gate, readCollection, hubs](const SimRequest& r) {
      if (auto refused = gate(r, kWriteCustomerPermission)) return *refused;
      if (!hubs) return refuse(503, QStringLiteral("Error.ServiceUnavailable"));
      if (!r.json || !r.json->is_object()) return badBody("İstek gövdesi okunamadı.");
      SimMovement m;
      m.kind = SimMovement::Kind::cardCollection;
      if (const char* wrong = readCollection(*r.json, m)) return badBody(wrong);
      if (!idsOf(*r.json, "invoiceIds", m.targetInvoiceIds)) return badBody("invoiceIds geçersiz.");
      // Checks without booking, before the hub opens a collection, so a movement the account would
      // refuse does not reach the card.
      if (auto refused = accounts->check(m)) return refuse(*refused);
      const QString owner = r.header(QStringLiteral("Authorization")).value_or(QString());
      const QString id = hubs->openCollection(owner, double(m.cents) / 100.0);
      // Stores with the collection what the hook below needs to rebuild the movement once the card
      // is charged.
      hubs->describeCollection(id, m.partyId, m.targetInvoiceIds, m.collectionType, m.description);
      return reply(Json{{"id", toJson(id)}});
    });
    payments->onCollectionBooked.push_back([accounts](const SimCollection& c) {
      // Collections without a party have no account to book on, and one whose result is still
      // unknown counts as not paid.
      if (c.partyId.isEmpty() || !c.isSuccessPayment.value_or(false)) return;
      SimMovement m;
      m.kind = SimMovement::Kind::cardCollection;
      m.owner = c.owner;
      m.partyId = c.partyId;
      // Back from lira to kuruş with rounding: 19.99 * 100 is 1998.9999999999998 as a double and
      // would lose a kuruş if cut off.
      m.cents = qRound64(c.amount * 100);
      m.collectionType = c.collectionType;
      m.targetInvoiceIds = c.invoiceIds;
      m.description = c.description;
      // The card has been charged by now, so this goes through bookCharged rather than the book
      // and refusal path of the routes.
      accounts->bookCharged(m);
    });
  }

  server.route("POST", "/App/Party/PrintReceipt/{transactionId}", [accounts, gate, owner](const SimRequest& r) {
    if (auto refused = gate(r, nullptr)) return *refused;
    const QString id = r.pathParams.count(QStringLiteral("transactionId")) ? r.pathParams.at(QStringLiteral("transactionId")) : QString();
    const SimStatementLine* line = nullptr;
    if (!accounts->findLine(id, nullptr, &line)) return refuse(404, QStringLiteral("Error.NotFound"), QStringLiteral("İşlem bulunamadı."));
    if (!line->printable) return badBody("Bu işlem için makbuz oluşturulamaz.");
    // Names the address served by the route below; the PDF itself is built when that address is
    // fetched.
    const QString url = (owner ? owner->baseUrl() : QString()) + QStringLiteral("/documents/receipts/") + id + QStringLiteral(".pdf");
    return reply(Json{{"documentUrl", toJson(url)}});
  });

  // The document PrintReceipt names. Like a storage link it needs no
  // session: the address itself is what PrintReceipt handed out, and only a
  // printable line has one.
  server.route("GET", "/documents/receipts/{file}", [accounts](const SimRequest& r) {
    const auto it = r.pathParams.find(QStringLiteral("file"));
    QString id = it == r.pathParams.end() ? QString() : it->second;
    const SimStatementLine* line = nullptr;
    // The suffix is tested first, which also ensures there are four characters to cut. A wrong
    // name, an unknown line and an unprintable one get the same 404.
    if (!id.endsWith(QStringLiteral(".pdf")) || !accounts->findLine(id.chopped(4), nullptr, &line) || !line->printable) {
      return SimResponse::raw(404, QByteArrayLiteral("not found"), "text/plain");
    }
    id.chop(4);
    // The first ten characters of an ISO date and time are its day.
    QStringList lines{QStringLiteral("Tahsilat Makbuzu"), QStringLiteral("Islem No: ") + id,
                      QStringLiteral("Tarih: ") + line->date.left(10)};
    if (!line->description.isEmpty()) lines << QStringLiteral("Aciklama: ") + line->description.left(40);
    // Shown without a sign, so a line of -1250 kuruş prints as 1250 in formatted form.
    lines << QStringLiteral("Tutar: ") + SimAccounts::formatted(line->amountCents < 0 ? -line->amountCents : line->amountCents) +
                 QStringLiteral(" TL");
    return SimResponse::raw(200, receiptPdf(lines), "application/pdf");
  });

  // Asks for the customer permission, whatever kind of movement the id belongs to. The success
  // answer has meta but no result member.
  server.route("DELETE", "/App/Transaction/Delete/{transactionId}", [accounts, gate](const SimRequest& r) {
    if (auto refused = gate(r, kWriteCustomerPermission)) return *refused;
    const QString id = r.pathParams.count(QStringLiteral("transactionId")) ? r.pathParams.at(QStringLiteral("transactionId")) : QString();
    if (auto refused = accounts->remove(id)) return refuse(*refused);
    return SimResponse::json(200, Json{{"meta", meta(200, {}, {})}});
  });

  return accounts;
}

}  // namespace oklavo::sim
