// The stand-in of the terminal's built-in receipt printer. One run answers
// one call of the till's printer channel: the call comes on standard input as
// {"method": ..., "arguments": ...} and the answer goes to standard output as
// {"reply": <value>} or {"error": {"code": ..., "message": ...}}.
//
// What it answers comes from a script (OKLAVO_PRINTER_SCRIPT, a JSON file;
// without one the printer is ready, 58 mm wide, and prints everything):
//   {"paperWidth": 80,
//    "steps": {"isAvailable": [{"answer": "value", "value": false}, {"answer": "ok"}],
//              "printReceipt": [{"answer": "error", "code": "NO_PAPER"}, {"answer": "ok", "delayMs": 200}]}}
// The steps of a method are used in order, the last one again once all are
// used. Answers: ok (ready; the paper width; printed), value (that value as
// the reply), error (code, message), never (no answer), crash (ends
// mid-call); each may wait delayMs first. A receipt is recorded before the
// wait of its answer (the paper is out), except for an error answer.
//
// Records go to OKLAVO_PRINTER_RECORDS (a folder; default: the temporary
// folder): each printed payload as receipt-NNNN.json (image bytes as
// {"$base64": ...}) and as the text the paper shows, receipt-NNNN.txt; every
// call as a line of calls.jsonl; the used steps in state.json.

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLockFile>
#include <QSaveFile>
#include <QThread>
#include <cstdio>
#include <iostream>
#include <iterator>
#include <nlohmann/json.hpp>
#include <string>

#include "core/printer/receipt_payload_wire.h"
#include "core/printer/receipt_text_renderer.h"

using Json = nlohmann::ordered_json;

namespace {

QString recordsFolder() {
  const QString named = qEnvironmentVariable("OKLAVO_PRINTER_RECORDS");
  return named.isEmpty() ? QDir::tempPath() + QStringLiteral("/oklavo_printer_sim") : named;
}

Json readJsonFile(const QString& path, Json fallback) {
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) return fallback;
  const Json parsed = Json::parse(file.readAll().toStdString(), nullptr, false);
  return parsed.is_discarded() ? fallback : parsed;
}

void writeFile(const QString& path, const QByteArray& bytes) {
  QSaveFile file(path);
  if (file.open(QIODevice::WriteOnly)) {
    file.write(bytes);
    file.commit();
  }
}

void appendLine(const QString& path, const QByteArray& line) {
  QFile file(path);
  if (file.open(QIODevice::Append)) file.write(line + '\n');
}

void answer(const Json& reply) {
  const std::string text = reply.dump();
  std::fwrite(text.data(), 1, text.size(), stdout);
  std::fflush(stdout);
}

// The step of `method` for this call, counting it as used.
Json takeStep(const QString& folder, const Json& script, const std::string& method) {
  const auto steps = script.contains("steps") && script["steps"].is_object() && script["steps"].contains(method)
                         ? script["steps"][method]
                         : Json();
  if (!steps.is_array() || steps.empty()) return Json{{"answer", "ok"}};
  Json state = readJsonFile(folder + QStringLiteral("/state.json"), Json::object());
  if (!state.is_object()) state = Json::object();
  const int used = state.value(method, 0);
  state[method] = used + 1;
  writeFile(folder + QStringLiteral("/state.json"), QByteArray::fromStdString(state.dump(2)));
  return steps[std::min<std::size_t>(std::size_t(used), steps.size() - 1)];
}

QString recordReceipt(const QString& folder, const Json& wirePayload) {
  int number = 1;
  while (QFile::exists(folder + QStringLiteral("/receipt-%1.json").arg(number, 4, 10, QLatin1Char('0')))) ++number;
  const QString base = folder + QStringLiteral("/receipt-%1").arg(number, 4, 10, QLatin1Char('0'));
  writeFile(base + QStringLiteral(".json"), QByteArray::fromStdString(wirePayload.dump(2)));
  QString text;
  try {
    const Json payload = oklavo::receipt_payload_wire::fromWire(wirePayload);
    const int lineWidth = payload.is_object() ? payload.value("lineWidth", 32) : 32;
    const auto width = lineWidth == 48 ? oklavo::SunmiPaperWidth::mm80() : oklavo::SunmiPaperWidth::mm58();
    text = oklavo::ReceiptTextRenderer::render(payload, width).lines().join(QLatin1Char('\n')) + QLatin1Char('\n');
  } catch (const std::exception& e) {
    text = QStringLiteral("(unreadable payload: %1)\n").arg(QString::fromUtf8(e.what()));
  }
  writeFile(base + QStringLiteral(".txt"), text.toUtf8());
  return base;
}

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  const QString folder = recordsFolder();
  QDir().mkpath(folder);
  const std::string input(std::istreambuf_iterator<char>(std::cin), {});
  const Json call = Json::parse(input, nullptr, false);
  if (call.is_discarded() || !call.is_object() || !call.contains("method") || !call["method"].is_string()) {
    answer(Json{{"error", {{"code", "BAD_CALL"}, {"message", "the call is not a JSON object with a method"}}}});
    return 0;
  }
  const std::string method = call["method"].get<std::string>();
  const QString scriptPath = qEnvironmentVariable("OKLAVO_PRINTER_SCRIPT");
  const Json script = scriptPath.isEmpty() ? Json::object() : readJsonFile(scriptPath, Json::object());

  Json step;
  QString recorded;
  {
    // One call at a time touches the folder.
    QLockFile lock(folder + QStringLiteral("/.lock"));
    lock.setStaleLockTime(30000);
    lock.lock();
    step = takeStep(folder, script, method);
    const std::string kind = step.value("answer", std::string("ok"));
    if (method == "printReceipt" && kind != "error") recorded = recordReceipt(folder, call.value("arguments", Json()));
    Json line = Json::object();
    line["method"] = method;
    line["answer"] = kind;
    line["at"] = QDateTime::currentMSecsSinceEpoch();
    if (!recorded.isEmpty()) line["receipt"] = QFileInfo(recorded).fileName().toStdString();
    appendLine(folder + QStringLiteral("/calls.jsonl"), QByteArray::fromStdString(line.dump()));
  }

  const int delay = step.value("delayMs", 0);
  if (delay > 0) QThread::msleep(delay);
  const std::string kind = step.value("answer", std::string("ok"));
  if (kind == "never") {
    for (;;) QThread::sleep(3600);
  }
  if (kind == "crash") return 3;
  if (kind == "error") {
    answer(Json{{"error",
                 {{"code", step.value("code", std::string("PRINTER_ERROR"))},
                  {"message", step.value("message", std::string("printer failed"))}}}});
    return 0;
  }
  if (kind == "value") {
    answer(Json{{"reply", step.contains("value") ? step["value"] : Json()}});
    return 0;
  }
  if (method == "isAvailable") {
    answer(Json{{"reply", script.value("available", true)}});
  } else if (method == "paperWidth") {
    answer(Json{{"reply", script.value("paperWidth", 58)}});
  } else if (method == "printReceipt") {
    answer(Json{{"reply", true}});
  } else {
    answer(Json{{"error", {{"code", "NOT_IMPLEMENTED"}, {"message", "unknown method"}}}});
  }
  return 0;
}
