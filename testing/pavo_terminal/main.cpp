// The stand-in of the PAVO terminal app. One run answers one call of the
// till's payment terminal channel: the call comes on standard input as
// {"method": ..., "arguments": {...}} and the answer goes to standard output
// as {"reply": <value>} or {"error": {"code": ..., "message": ...}}.
//
// What it answers comes from a script (OKLAVO_PAVO_TERMINAL_SCRIPT, a JSON
// file; without one every action succeeds):
//   {"available": true, "packageName": "com.oklavo.pos",
//    "steps": {"completeSale": [{"answer": "error", "code": "90"}, {"answer": "success"}], ...},
//    "suspended": [{"OrderNo": "s-12", "SaleNumber": "PV-9", "StatusId": 1, "TotalPrice": 50.0}]}
// The steps of an action are used in order, the last one again once all are
// used. Answers: success (with "approvedAmount": the card payment approves
// that amount, the sale still reported completed), error (code, message), declined (the card refused:
// code, default "51", message; the sale kept as payment-cancelled), status
// (statusId, hasError, remaining), otherOrder, notFound, raw (text as the
// reply), huge (a reply of 10 MB), platformError (code, message), never (no
// answer), crash (ends mid-call); each may wait delayMs first (the terminal
// has decided and kept the outcome; only its answer is late), or with
// "releasedBy" (a file) until that file exists, delayMs at most. A success or
// decline of a sale with readMs is a slow card read instead: while it lasts
// the terminal knows the sale as not completed (StatusId 23), and it keeps
// the outcome when the read ends, even when the till that asked is gone.
//
// addPaymentAndFinalizeSale pays a suspended sale, or adds a payment to a sale
// it took a part of. A sale whose "PaymentInformations" has more than one part (a split sale)
// is paid as its parts, one added payment per part by its mediator; one part
// is paid by its mediator, the card when none is named.
//
// The terminal's memory (sales it took, suspended sales, used steps) and a
// journal of every call (calls.jsonl) are kept in OKLAVO_PAVO_TERMINAL_STATE
// (a folder; default: next to the script, else the temporary folder).

#include <QCoreApplication>
#include <QFile>
#include <QLockFile>
#include <QSaveFile>
#include <QThread>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <nlohmann/json.hpp>

#include "testing/terminal_stand_in_io.h"
#include <optional>
#include <string>

using Json = nlohmann::ordered_json;

namespace {

const char* kPrefix = "pavopay.intent.action.";

struct Names {
  const char* dotted;
  const char* name;
};
const Names kNames[] = {
    {"complete.sale", "completeSale"},
    {"cancel.sale", "cancelSale"},
    {"get.sale", "getSale"},
    {"check.pending.sale", "checkPendingSale"},
    {"complete.uncompleted.sale", "completeUncompletedSale"},
    {"list.pending.sale.with.detail", "listPendingSaleWithDetail"},
    {"abandon.suspended.sale", "abandonSuspendedSale"},
    {"add.payment.and.finalize.sale", "addPaymentAndFinalizeSale"},
    {"start.multi.payment.sale", "startMultiPaymentSale"},
    {"current.sale", "currentSale"},
    {"get.device.info", "getDeviceInfo"},
};

std::string actionName(const std::string& action) {
  if (action.rfind(kPrefix, 0) != 0) return {};
  const std::string dotted = action.substr(std::string(kPrefix).size());
  for (const Names& n : kNames) {
    if (dotted == n.dotted) return n.name;
  }
  return {};
}

using oklavo::stand_in::answer;
using oklavo::stand_in::journalCall;
using oklavo::stand_in::readCall;
using oklavo::stand_in::text;
using oklavo::stand_in::writeFile;

double amountOf(const Json& sale) {
  for (const char* key : {"TotalPrice", "TotalAmount", "GrossPrice"}) {
    const auto it = sale.find(key);
    if (it != sale.end() && it->is_number()) return it->get<double>();
  }
  return 0;
}

// PAVO's card mediator; a payment by it was read from a card.
constexpr long long kCardMediator = 2;

// One taken payment of `amount` by `mediator` (its payment type is the
// mediator's own number); a card payment carries its card read.
Json payment(long long seq, int index, long long mediator, double amount) {
  Json p = {{"Id", 7000 + seq * 10 + index},
            {"SaleId", 5000 + seq},
            {"StatusId", 2},
            {"PaymentAmount", amount},
            {"PaymentTypeId", mediator},
            {"PaymentMediatorId", mediator},
            {"CurrencyCode", "TRY"},
            {"ExchangeRate", 1.0}};
  if (mediator == kCardMediator) {
    p["OnlinePayment"] = {{"CardNo", "4111111111111111"},
                          {"AuthorizationCode", "AUTH" + std::to_string(100000 + seq)},
                          {"TransactionNo", std::to_string(900000 + seq)},
                          {"BatchNo", "12"},
                          {"AcquirerName", "Sim Bank"},
                          {"ResponseCode", "00"}};
  }
  return p;
}

// The payments the terminal took for a sale: a split sale ("PaymentInformations"
// with more than one part) as its parts, each by its own mediator; else one
// payment of what was paid, by the one mediator asked for (a card when none).
Json paymentsOf(long long seq, const Json& sale, double paid) {
  Json out = Json::array();
  const auto parts = sale.find("PaymentInformations");
  if (parts != sale.end() && parts->is_array() && parts->size() > 1) {
    int index = 0;
    for (const Json& part : *parts) {
      if (!part.is_object() || !part.value("Amount", Json()).is_number()) continue;
      const long long mediator = part.value("Mediator", Json()).is_number_integer() ? part["Mediator"].get<long long>() : kCardMediator;
      out.push_back(payment(seq, index++, mediator, part["Amount"].get<double>()));
    }
    if (!out.empty()) return out;
  }
  long long mediator = kCardMediator;
  if (parts != sale.end() && parts->is_array() && parts->size() == 1 && (*parts)[0].is_object() &&
      (*parts)[0].value("Mediator", Json()).is_number_integer()) {
    mediator = (*parts)[0]["Mediator"].get<long long>();
  }
  out.push_back(payment(seq, 0, mediator, paid));
  return out;
}

Json saleData(Json& state, const Json& sale, long long statusId, double remaining = 0,
              std::optional<double> approved = std::nullopt) {
  const long long seq = state.value("seq", 0LL) + 1;
  state["seq"] = seq;
  const double total = amountOf(sale);
  Json document = {{"Id", 8000 + seq},
                   {"InvoiceNo", "SIM2026" + std::to_string(100000 + seq)},
                   {"DocumentNo", std::to_string(seq)},
                   {"Type", {{"Id", 1}, {"Name", "e-Arşiv"}, {"Cancellable", true}}}};
  return {{"Id", 5000 + seq},
          {"StatusId", statusId},
          {"SaleNumber", "PV-" + std::to_string(seq)},
          {"OrderNo", text(sale, "OrderNo")},
          {"GrossPrice", total},
          {"TotalPrice", total},
          {"RemainingPaymentAmount", remaining},
          {"SaleInquieryLink", "http://127.0.0.1/sim/sale/" + std::to_string(seq)},
          {"AddedPayments", remaining > 0 ? Json::array({payment(seq, 0, kCardMediator, total - remaining)})
                                           : paymentsOf(seq, sale, approved ? *approved : total)},
          {"FinancialDocuments", Json::array({document})},
          {"SaleDate", "2026-03-14T10:00:00"}};
}

Json ok(Json data) { return {{"HasError", false}, {"ErrorCode", nullptr}, {"Message", nullptr}, {"Data", std::move(data)}}; }
Json failure(const std::string& code, const std::string& message) {
  return {{"HasError", true}, {"ErrorCode", code}, {"Message", message}};
}
Json notFound() { return failure("404", "Satış bulunamadı."); }

// The terminal's own answer to a successful step of `name`.
Json succeed(Json& state, const std::string& name, const Json& request, std::optional<double> approved) {
  const Json sale = request.contains("Sale") ? request["Sale"] : Json::object();
  const std::string orderNo = text(sale, "OrderNo");
  const std::string saleNumber = text(sale, "SaleNumber");
  Json& sales = state["sales"];
  Json& suspended = state["suspended"];
  if (!suspended.is_array()) suspended = Json::array();
  auto known = [&]() -> Json* {
    for (auto& [key, data] : sales.items()) {
      if ((!orderNo.empty() && key == orderNo) || (!saleNumber.empty() && text(data, "SaleNumber") == saleNumber)) {
        return &data;
      }
    }
    return nullptr;
  };
  if (name == "completeSale" || name == "currentSale") {
    Json data = saleData(state, sale, 6, 0, approved);
    sales[orderNo] = data;
    return ok(data);
  }
  if (name == "addPaymentAndFinalizeSale") {
    Json paid = sale;
    bool wasSuspended = false;
    for (auto it = suspended.begin(); it != suspended.end(); ++it) {
      if (text(*it, "OrderNo") == orderNo || (!saleNumber.empty() && text(*it, "SaleNumber") == saleNumber)) {
        paid["OrderNo"] = text(*it, "OrderNo");
        suspended.erase(it);
        wasSuspended = true;
        break;
      }
    }
    // A sale it took a part of: the payment is added to it.
    if (Json* data = wasSuspended ? nullptr : known()) {
      const auto parts = sale.find("PaymentInformations");
      const double amount = parts != sale.end() && parts->is_array() && !parts->empty() && (*parts)[0].is_object()
                                ? (*parts)[0].value("Amount", 0.0)
                                : amountOf(sale);
      const long long seq = state.value("seq", 0LL) + 1;
      state["seq"] = seq;
      (*data)["AddedPayments"].push_back(payment(seq, 0, kCardMediator, amount));
      (*data)["StatusId"] = 6;
      (*data)["RemainingPaymentAmount"] = 0.0;
      return ok(*data);
    }
    Json data = saleData(state, paid, 6);
    sales[text(paid, "OrderNo")] = data;
    return ok(data);
  }
  if (name == "getSale" || name == "checkPendingSale" || name == "completeUncompletedSale") {
    Json* data = known();
    if (!data) return notFound();
    if (name == "completeUncompletedSale") (*data)["StatusId"] = 6;
    return ok(*data);
  }
  if (name == "cancelSale") {
    Json* data = known();
    if (!data) return notFound();
    // Voided: the sale cancelled, each payment taken back.
    (*data)["StatusId"] = 11;
    for (Json& p : (*data)["AddedPayments"]) p["StatusId"] = 5;
    return ok(*data);
  }
  if (name == "listPendingSaleWithDetail") return ok({{"Sales", suspended}});
  if (name == "abandonSuspendedSale") {
    for (auto it = suspended.begin(); it != suspended.end(); ++it) {
      if (text(*it, "OrderNo") == orderNo) {
        Json data = *it;
        data["StatusId"] = 7;
        suspended.erase(it);
        return ok(data);
      }
    }
    return notFound();
  }
  if (name == "getDeviceInfo") {
    return ok({{"DeviceInfo", {{"SerialNumber", "PAVO-SIM-0001"}, {"NetworkStatus", true}}}});
  }
  return failure("400", "Bilinmeyen işlem.");
}

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  oklavo::stand_in::Files files = oklavo::stand_in::openFiles(
      "OKLAVO_PAVO_TERMINAL_SCRIPT", "OKLAVO_PAVO_TERMINAL_STATE", QStringLiteral("oklavo_pavo_terminal"));
  const Json& script = files.script;
  const QString& stateDir = files.stateDir;
  const QString& statePath = files.statePath;
  Json& state = files.state;
  // One call at a time reads and changes the terminal's memory: a slow card
  // read lets go of it while it waits, and a look-up meanwhile sees the sale
  // being read.
  QLockFile lock(stateDir + QStringLiteral("/state.lock"));
  lock.lock();
  state = oklavo::stand_in::readFile(statePath, Json::object());
  if (!state.is_object()) state = Json::object();
  if (!state.contains("suspended")) state["suspended"] = script.value("suspended", Json::array());
  if (!state.contains("sales") || !state["sales"].is_object()) state["sales"] = Json::object();
  oklavo::stand_in::keepStepCounters(state);

  const std::optional<oklavo::stand_in::Call> call = readCall();
  if (!call) return 2;
  const std::string& method = call->method;
  const Json& args = call->arguments;
  const std::string name = actionName(text(args, "action"));

  {
    Json line = {{"method", method}, {"action", name}};
    if (args.contains("jsonData")) line["jsonData"] = text(args, "jsonData");
    if (args.contains("foregroundOnBusy")) line["foregroundOnBusy"] = args["foregroundOnBusy"];
    for (const char* key : {"inputKey", "saleJson"}) {
      if (args.contains(key)) line[key] = true;
    }
    if (method == "bringPaymentDeviceToForeground") line["foregroundAction"] = args.value("action", Json());
    journalCall(stateDir, line);
  }

  if (method == "getCallerPackageName") {
    oklavo::stand_in::answerCallerPackageName(script);
    return 0;
  }
  if (method == "canResolveIntent") {
    bool available = true;
    if (script.contains("available")) {
      const Json& a = script["available"];
      if (a.is_boolean()) available = a.get<bool>();
      if (a.is_object() && a.contains(name) && a[name].is_boolean()) available = a[name].get<bool>();
    }
    answer({{"reply", available}});
    return 0;
  }
  if (method == "forceClearPendingPaymentDevice") {
    answer({{"reply", true}});
    return 0;
  }
  if (method == "bringPaymentDeviceToForeground") {
    answer({{"reply", nullptr}});
    return 0;
  }
  if (method != "launchIntent") {
    oklavo::stand_in::answerNotImplemented(method);
    return 0;
  }

  // The next step of this action.
  const Json step = oklavo::stand_in::nextStep(script, state, name);
  const Json request = Json::parse(text(args, "jsonData", "{}"), nullptr, false);
  const Json sale = request.is_object() && request.contains("Sale") ? request["Sale"] : Json::object();
  const std::string kind = text(step, "answer", "success");

  Json reply;
  std::optional<std::string> rawText;
  if (kind == "success") {
    std::optional<double> approved;
    if (step.contains("approvedAmount") && step["approvedAmount"].is_number()) approved = step["approvedAmount"].get<double>();
    reply = succeed(state, name, request.is_object() ? request : Json::object(), approved);
  } else if (kind == "error") {
    reply = failure(text(step, "code"), text(step, "message", "PAVO hata"));
  } else if (kind == "declined") {
    // The card was read and refused: the terminal keeps the sale as
    // payment-cancelled, its payments cancelled.
    Json data = saleData(state, sale, 13);
    for (Json& p : data["AddedPayments"]) p["StatusId"] = 5;
    data["FinancialDocuments"] = Json::array();
    state["sales"][text(sale, "OrderNo")] = data;
    reply = {{"HasError", true},
             {"ErrorCode", text(step, "code", "51")},
             {"Message", text(step, "message", "Kart reddedildi.")},
             {"Data", data}};
  } else if (kind == "notFound") {
    reply = notFound();
  } else if (kind == "status") {
    Json data = saleData(state, sale, step.value("statusId", 0LL), step.value("remaining", 0.0));
    reply = {{"HasError", step.value("hasError", false)}, {"ErrorCode", step.value("code", Json())}, {"Data", data}};
  } else if (kind == "otherOrder") {
    Json other = sale;
    other["OrderNo"] = text(step, "orderNo", "s-999999");
    reply = ok(saleData(state, other, 6));
  } else if (kind == "raw") {
    rawText = text(step, "text");
  } else if (kind == "huge") {
    rawText = "{\"HasError\":false,\"Message\":\"" + std::string(10 * 1024 * 1024, 'x') + "\"}";
  } else if (kind == "platformError") {
    writeFile(statePath, state);
    lock.unlock();
    oklavo::stand_in::waitAsTheStepSays(step);
    answer({{"error", {{"code", text(step, "code", "PLATFORM")}, {"message", text(step, "message")}}}});
    return 0;
  }
  // A card read that takes a while (a step with "readMs" that takes a
  // payment): while it lasts the terminal knows the sale as not completed
  // (23, no payments), which a look-up from another call (a till started
  // again) sees; when it ends the outcome is kept, also when the till that
  // asked is gone, and then answered (after "delayMs" more, when given).
  const bool takesPayment = name == "completeSale" || name == "currentSale" || name == "addPaymentAndFinalizeSale";
  if (takesPayment && (kind == "success" || kind == "declined") && step.value("readMs", 0LL) > 0 &&
      reply.contains("Data") && reply["Data"].is_object()) {
    const std::string orderNo = text(reply["Data"], "OrderNo");
    const Json outcome = state["sales"].value(orderNo, reply["Data"]);
    Json reading = outcome;
    reading["StatusId"] = 23;
    reading["AddedPayments"] = Json::array();
    reading["FinancialDocuments"] = Json::array();
    state["sales"][orderNo] = reading;
    writeFile(statePath, state);
    lock.unlock();
    QThread::msleep(step["readMs"].get<unsigned long>());
    // Other calls may have changed the memory meanwhile: only this sale is set.
    lock.lock();
    Json now = oklavo::stand_in::readFile(statePath, state);
    if (!now.is_object()) now = state;
    if (!now.contains("sales") || !now["sales"].is_object()) now["sales"] = Json::object();
    now["sales"][orderNo] = outcome;
    writeFile(statePath, now);
    lock.unlock();
    oklavo::stand_in::waitAsTheStepSays(step);
    oklavo::stand_in::answerReply(reply, rawText);
    return 0;
  }
  writeFile(statePath, state);
  lock.unlock();
  if (kind == "never") {
    for (;;) QThread::sleep(60);
  }
  if (kind == "crash") std::abort();
  oklavo::stand_in::waitAsTheStepSays(step);
  oklavo::stand_in::answerReply(reply, rawText);
  return 0;
}
