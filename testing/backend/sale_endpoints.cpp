/*
 * Books, shows, checks and cancels sales over HTTP, and ties the results to the basket book. The
 * five routes share one SimSalesLedger, check for a live session before anything else, and leave
 * the decision about a sale to the ledger. linkSalesToBaskets adds the two directions between
 * ledger and book: the ledger asks the book whether a sale exists, and a booking moves the book's
 * sale to its new state. Call it after registerSaleEndpoints, which creates the ledger.
 */
#include "testing/backend/sale_endpoints.h"

#include "testing/backend/endpoint_replies.h"
#include "testing/backend/sim_basket.h"
#include "testing/backend/sim_sessions.h"

namespace oklavo::sim {

namespace {

using Ledger = std::shared_ptr<SimSalesLedger>;

// Gives nullopt unless the body is an object with a non-empty string saleId. Handlers rely on
// this: once they have an id, they use r.json without testing it again.
std::optional<QString> saleIdOf(const SimRequest& request) {
  if (!request.json || !request.json->is_object()) return std::nullopt;
  const auto it = request.json->find("saleId");
  if (it == request.json->end() || !it->is_string() || it->get<std::string>().empty()) return std::nullopt;
  return toQString(*it);
}

// Anything but a live session's bearer.
bool lacksAuthorisation(BackendServer* server, const SimRequest& request) {
  return !SimSessions::liveBearer(server, request);
}

SimResponse missingSaleId() {
  return SimBasketBook::refuse(QStringLiteral("Error.ValidationError"), 400, QStringLiteral("saleId zorunludur."));
}

// All four fields are present in both cases; an unpaid sale has them as null, so the shape of the
// answer does not depend on the payment.
Json invoiceOf(const SimSaleCommit& commit) {
  Json result = Json::object();
  if (commit.isSuccessPayment) {
    result["invoiceNumber"] = toJson(commit.invoiceNumber);
    result["ettn"] = toJson(commit.ettn);
    result["pdfUrl"] = toJson(QStringLiteral("https://fatura.invalid/") + commit.ettn + QStringLiteral(".pdf"));
    result["documentType"] = 1;
  } else {
    result["invoiceNumber"] = nullptr;
    result["ettn"] = nullptr;
    result["pdfUrl"] = nullptr;
    result["documentType"] = nullptr;
  }
  return result;
}

}  // namespace

std::shared_ptr<SimSalesLedger> registerSaleEndpoints(BackendServer& server) {
  auto ledger = std::make_shared<SimSalesLedger>();
  ledger->seedDemo();
  // The handlers live as long as the server.
  BackendServer* srv = &server;

  server.route(QStringLiteral("POST"), QStringLiteral("/App/Sale/CommitSale"), [ledger, srv](const SimRequest& r) {
    if (lacksAuthorisation(srv, r)) return SimBasketBook::refuse(QStringLiteral("Error.Unauthorized"), 401);
    const std::optional<QString> saleId = saleIdOf(r);
    if (!saleId) return missingSaleId();
    // The flag has no default: an absent or non-boolean value is refused before the ledger sees
    // the commit, so nothing is booked on a guess.
    const auto paid = r.json->find("isSuccessPayment");
    if (paid == r.json->end() || !paid->is_boolean()) {
      return SimBasketBook::refuse(QStringLiteral("Error.ValidationError"), 400,
                                   QStringLiteral("isSuccessPayment zorunludur."));
    }
    // The ledger gets the whole body, not just the id. Two outcomes are refusals, 404 and 409; any
    // other outcome goes on to the invoice.
    const SimSalesLedger::CommitOutcome outcome = ledger->commit(*r.json);
    if (outcome == SimSalesLedger::CommitOutcome::unknownSale) {
      return SimBasketBook::refuse(QStringLiteral("Error.SaleNotFound"), 404, QStringLiteral("Satış bulunamadı."));
    }
    if (outcome == SimSalesLedger::CommitOutcome::conflicting) {
      return SimBasketBook::refuse(QStringLiteral("Error.SaleAlreadyCommitted"), 409,
                                   QStringLiteral("Satış daha önce farklı bir sonuçla kaydedildi."));
    }
    // Read back from the ledger and not from the request, so the invoice is that of the recorded
    // commit. The dereference relies on a record existing after an accepted commit.
    return okResult(invoiceOf(*ledger->committed(*saleId)));
  });

  server.route(QStringLiteral("GET"), QStringLiteral("/App/Sale/GetSaleDetail"), [ledger, srv](const SimRequest& r) {
    if (lacksAuthorisation(srv, r)) return SimBasketBook::refuse(QStringLiteral("Error.Unauthorized"), 401);
    // A missing id is looked up as an empty string, so it needs no error answer of its own.
    std::optional<Json> detail = ledger->detailOf(r.queryValue(QStringLiteral("id")).value_or(QString()));
    if (!detail) {
      return SimBasketBook::refuse(QStringLiteral("Error.SaleNotFound"), 404, QStringLiteral("Satış bulunamadı."));
    }
    return okResult(std::move(*detail));
  });

  server.route(QStringLiteral("POST"), QStringLiteral("/App/Sale/ValidateSaleInvoice"), [ledger, srv](const SimRequest& r) {
    if (lacksAuthorisation(srv, r)) return SimBasketBook::refuse(QStringLiteral("Error.Unauthorized"), 401);
    const std::optional<QString> saleId = saleIdOf(r);
    if (!saleId) return missingSaleId();
    // The ledger returns an error code only when it objects; no code means the invoice is valid.
    if (const auto code = ledger->invoiceRefusal(*saleId)) {
      return SimBasketBook::refuse(*code, 400, QStringLiteral("Fatura bilgileri eksik."));
    }
    Json result = Json::object();
    result["isValid"] = true;
    return okResult(result);
  });

  server.route(QStringLiteral("POST"), QStringLiteral("/App/Sale/CommitCancelSale"), [ledger, srv](const SimRequest& r) {
    if (lacksAuthorisation(srv, r)) return SimBasketBook::refuse(QStringLiteral("Error.Unauthorized"), 401);
    const std::optional<QString> saleId = saleIdOf(r);
    if (!saleId) return missingSaleId();
    // The result of the call is not looked at, so the answer is true for any non-empty saleId.
    // Status 3 is what the sale's detail is to show from now on.
    ledger->cancel(*saleId);
    ledger->setStatus(*saleId, 3);
    return SimResponse::json(200, Json(true));
  });

  server.route(QStringLiteral("POST"), QStringLiteral("/App/Sale/CommitCancelSuspendedSale"),
               [ledger, srv](const SimRequest& r) {
                 if (lacksAuthorisation(srv, r)) return SimBasketBook::refuse(QStringLiteral("Error.Unauthorized"), 401);
                 const std::optional<QString> saleId = saleIdOf(r);
                 if (!saleId) return missingSaleId();
                 ledger->cancelSuspended(*saleId);
                 // A suspended sale gets status 5 instead of the 3 of a normal cancel, and the
                 // answer is an empty 204.
                 ledger->setStatus(*saleId, 5);
                 return SimResponse::raw(204, {}, {});
               });
  return ledger;
}

void linkSalesToBaskets(const std::shared_ptr<SimSalesLedger>& ledger, const std::shared_ptr<SimBasketBook>& book) {
  book->strictSales = true;
  // The ledger's callbacks hold the book weakly, so the ledger does not keep it alive. Once the
  // book is gone, no sale is known and bookings change nothing.
  const std::weak_ptr<SimBasketBook> weak = book;
  ledger->knowsSale = [weak](const QString& saleId) {
    const auto b = weak.lock();
    return b && b->findSale(saleId) != nullptr;
  };
  // The callback is stored inside the ledger itself; a shared pointer here would be a cycle that
  // never frees it.
  const std::weak_ptr<SimSalesLedger> weakLedger = ledger;
  ledger->onBooked.push_back([weak, weakLedger](const SimSaleCommit& commit) {
    const auto b = weak.lock();
    if (!b) return;
    // The id is brought to its bare form once, and the book and the ledger are both addressed with
    // that form below.
    const QString id = SimSalesLedger::bare(commit.saleId);
    if (commit.isSuccessPayment) {
      b->completeSale(id);
      // The sale's detail lists what was paid, as a real back-end's does.
      const SimSale* sale = b->findSale(id);
      const auto l = weakLedger.lock();
      // Without a list of planned payments, or with the ledger gone, the sale is still completed
      // but no payments are recorded.
      if (sale && l && sale->plannedPayments.is_array()) {
        nlohmann::ordered_json payments = nlohmann::ordered_json::array();
        for (const auto& planned : sale->plannedPayments) {
          // The is_object test comes first because value() throws on anything else. Entries
          // without an integer paymentType are skipped, and the rest are still recorded.
          if (!planned.is_object() || !planned.value("paymentType", Json()).is_number_integer()) continue;
          payments.push_back({{"paymentTypeId", planned["paymentType"].get<int>()},
                              {"paymentAmount", planned.value("amount", 0.0)}});
        }
        // The book counts in hundredths and the ledger takes a decimal total: 12550 becomes 125.5.
        // Dividing by 100.0 keeps the fraction.
        l->recordPayments(id, std::move(payments), double(sale->amountKurus) / 100.0);
      }
    } else if (SimSale* sale = b->findSale(id); sale && sale->state == SimSale::State::started) {
      // Reached for an unpaid commit, and only from the started state, so a late failure cannot
      // undo a sale that is already completed.
      sale->state = SimSale::State::failed;
    }
  });
}

}  // namespace oklavo::sim
