// The stand-in of the KPay terminal app. One run answers one call of the
// till's KPay channel: the call comes on standard input as
// {"method": ..., "arguments": {...}} and the answer goes to standard output
// as {"reply": <value>} or {"error": {"code": ..., "message": ...}}.
//
// What it answers comes from a script (OKLAVO_KPAY_TERMINAL_SCRIPT, a JSON
// file; without one every sale and cancel is approved):
//   {"available": true, "packageName": "com.oklavo.pos",
//    "steps": {"startSale": [{"answer": "declined", "errorCode": "51"}, {"answer": "success"}],
//              "cancelSale": [...]}}
// The steps of a method are used in order, the last one again once all are
// used. Answers: success (approved, with card data; "approvedAmount" approves
// that amount instead of the one asked), declined (errorCode,
// message), cancelled (stopped on the terminal), empty (no reply at all),
// raw (text as the reply), platformError (code, message), never (no answer
// while the calling till lives), crash (ends mid-call); each may wait delayMs before it answers. The
// terminal decides before it waits: what it took is in its memory at once.
//
// The terminal's memory ("sales": every sale and cancel it decided, with its
// outcome; an approved cancel marks the sale of its "tranNo" or "rrn"
// "voided"; the used steps) and a journal of every call (calls.jsonl) are
// kept in OKLAVO_KPAY_TERMINAL_STATE (a folder; default: next to the script,
// else the temporary folder).

#include <QCoreApplication>
#include <QFile>
#include <QSaveFile>
#include <QThread>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <nlohmann/json.hpp>

#include "testing/terminal_stand_in_io.h"
#include <string>
#include <unistd.h>

using Json = nlohmann::ordered_json;

namespace {

using oklavo::stand_in::answer;
using oklavo::stand_in::journalCall;
using oklavo::stand_in::readCall;
using oklavo::stand_in::text;
using oklavo::stand_in::writeFile;

double amountOf(const Json& request) {
  const auto it = request.find("amount");
  return it != request.end() && it->is_number() ? it->get<double>() : 0.0;
}

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  oklavo::stand_in::Files files = oklavo::stand_in::openFiles(
      "OKLAVO_KPAY_TERMINAL_SCRIPT", "OKLAVO_KPAY_TERMINAL_STATE", QStringLiteral("oklavo_kpay_terminal"));
  const Json& script = files.script;
  const QString& stateDir = files.stateDir;
  const QString& statePath = files.statePath;
  Json& state = files.state;
  if (!state.contains("sales") || !state["sales"].is_array()) state["sales"] = Json::array();
  oklavo::stand_in::keepStepCounters(state);

  const std::optional<oklavo::stand_in::Call> call = readCall();
  if (!call) return 2;
  const std::string& method = call->method;
  const Json& args = call->arguments;
  {
    Json line = {{"method", method}};
    if (args.is_object() && args.contains("jsonData")) line["jsonData"] = text(args, "jsonData");
    journalCall(stateDir, line);
  }

  if (method == "getCallerPackageName") {
    oklavo::stand_in::answerCallerPackageName(script);
    return 0;
  }
  if (method == "canResolveIntent") {
    answer({{"reply", script.value("available", true)}});
    return 0;
  }
  if (method != "startSale" && method != "cancelSale") {
    oklavo::stand_in::answerNotImplemented(method);
    return 0;
  }

  // The next step of this method.
  const Json step = oklavo::stand_in::nextStep(script, state, method);
  const Json request = Json::parse(text(args, "jsonData", "{}"), nullptr, false);
  const Json payload = request.is_object() ? request : Json::object();
  const std::string kind = text(step, "answer", "success");
  const long long seq = state.value("seq", 0LL) + 1;
  state["seq"] = seq;

  Json reply;
  std::optional<std::string> rawText;
  std::string outcome = kind;
  // What the terminal approves (or declines): the amount asked, unless the
  // step names another.
  const double approved =
      step.contains("approvedAmount") && step["approvedAmount"].is_number() ? step["approvedAmount"].get<double>() : amountOf(payload);
  if (kind == "success") {
    reply = {{"isSuccessfull", true},
             {"isCancelled", false},
             {"message", method == "startSale" ? "ONAYLANDI" : "IPTAL ONAYLANDI"},
             {"errorCode", "00"},
             {"amount", approved},
             {"stan", std::to_string(100 + seq)},
             {"tranNo", std::to_string(5000 + seq)},
             {"rrn", "RRN" + std::to_string(700000 + seq)},
             {"bankRefNo", "BR" + std::to_string(seq)},
             {"authCode", "A" + std::to_string(300000 + seq)},
             {"pan", "411111******1111"},
             {"cardHolderName", "SIM KART"},
             {"acquirerId", "62"},
             {"acquirerName", "Sim Bank"},
             {"processingCode", method == "startSale" ? "000000" : "200000"},
             {"entryMode", "1"}};
    outcome = "approved";
  } else if (kind == "declined") {
    reply = {{"isSuccessfull", false},
             {"isCancelled", false},
             {"errorCode", text(step, "errorCode", "51")},
             {"message", text(step, "message", "Yetersiz bakiye")},
             {"amount", amountOf(payload)}};
  } else if (kind == "cancelled") {
    reply = {{"isSuccessfull", false}, {"isCancelled", true}, {"message", text(step, "message", "İşlem iptal edildi")}};
  } else if (kind == "raw") {
    rawText = text(step, "text");
  }
  // An approved cancel voids the approved sale it names.
  if (method == "cancelSale" && kind == "success") {
    const std::string tranNo = text(payload, "tranNo");
    const std::string rrn = text(payload, "rrn");
    for (Json& sale : state["sales"]) {
      if (sale.value("method", std::string()) != "startSale" || sale.value("outcome", std::string()) != "approved") continue;
      const bool byTranNo = !tranNo.empty() && text(sale, "tranNo") == tranNo;
      if (byTranNo || (!rrn.empty() && text(sale, "rrn") == rrn)) sale["voided"] = true;
    }
  }
  // What the terminal decided, before it waits: a till killed meanwhile
  // finds the card charged (or not) here.
  state["sales"].push_back({{"seq", seq},
                            {"method", method},
                            {"amount", kind == "success" ? approved : amountOf(payload)},
                            {"outcome", outcome},
                            {"tranNo", reply.is_object() ? reply.value("tranNo", Json()) : Json()},
                            {"rrn", reply.is_object() ? reply.value("rrn", Json()) : Json()}});
  writeFile(statePath, state);
  if (kind == "never") {
    // Until the till that called is gone (a killed till leaves no caller).
    const pid_t caller = getppid();
    while (getppid() == caller) QThread::sleep(1);
    return 0;
  }
  if (kind == "crash") std::abort();
  oklavo::stand_in::waitAsTheStepSays(step);
  if (kind == "platformError") {
    answer({{"error", {{"code", text(step, "code", "KPAY_NATIVE")}, {"message", text(step, "message")}}}});
  } else if (kind == "empty") {
    answer({{"reply", nullptr}});
  } else {
    oklavo::stand_in::answerReply(reply, rawText);
  }
  return 0;
}
