#pragma once
// What the terminal stand-in programs share: their script and state files
// (JSON, written atomically), their call on standard input and their one
// answer line on standard output, the calls every terminal app answers alike,
// and reading a field of a request as text.

#include <QByteArray>
#include <algorithm>
#include <QDir>
#include <QElapsedTimer>
#include <QtGlobal>
#include <QFile>
#include <QSaveFile>
#include <QString>
#include <QThread>
#include <cstdio>
#include <iostream>
#include <iterator>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>

namespace oklavo::stand_in {

using Json = nlohmann::ordered_json;

// The file's JSON, else `fallback` (missing, unreadable or not JSON).
inline Json readFile(const QString& path, Json fallback) {
  QFile f(path);
  if (!f.open(QIODevice::ReadOnly)) return fallback;
  Json parsed = Json::parse(f.readAll().toStdString(), nullptr, false);
  return parsed.is_discarded() ? fallback : parsed;
}

inline void writeFile(const QString& path, const Json& value) {
  QSaveFile f(path);
  if (!f.open(QIODevice::WriteOnly)) return;
  f.write(QByteArray::fromStdString(value.dump(2)));
  f.commit();
}

inline void answer(const Json& out) {
  const std::string text = out.dump();
  std::fwrite(text.data(), 1, text.size(), stdout);
  std::fputc('\n', stdout);
  std::fflush(stdout);
}

// `key` of `object` as text (a number or object in its JSON form), else
// `fallback`.
inline std::string text(const Json& object, const char* key, const std::string& fallback = {}) {
  if (!object.is_object()) return fallback;
  const auto it = object.find(key);
  if (it == object.end() || it->is_null()) return fallback;
  return it->is_string() ? it->get<std::string>() : it->dump();
}

// The call on standard input, {"method", "arguments"}.
struct Call {
  std::string method;
  Json arguments;  // an empty object when the call has none
};

// The call; none (after answering BAD_CALL) when it is not a JSON object.
inline std::optional<Call> readCall() {
  std::string input((std::istreambuf_iterator<char>(std::cin)), std::istreambuf_iterator<char>());
  Json call = Json::parse(input, nullptr, false);
  if (call.is_discarded() || !call.is_object()) {
    answer({{"error", {{"code", "BAD_CALL"}, {"message", "the call is not JSON"}}}});
    return std::nullopt;
  }
  return Call{text(call, "method"), call.value("arguments", Json::object())};
}

// The app's package as the till's caller check sees it: the script's
// "packageName", else the till's own.
inline void answerCallerPackageName(const Json& script) {
  answer({{"reply", script.value("packageName", std::string("com.oklavo.pos"))}});
}

inline void answerNotImplemented(const std::string& method) {
  answer({{"error", {{"code", "NOT_IMPLEMENTED"}, {"message", method}}}});
}

// The reply as its JSON text, or the step's raw text in its place.
inline void answerReply(const Json& reply, const std::optional<std::string>& rawText) {
  answer({{"reply", rawText ? *rawText : reply.dump()}});
}

// The wait a step asks for before the terminal answers: its "delayMs", or,
// with "releasedBy" (a file's path), until that file exists and "delayMs"
// at most.
inline void waitAsTheStepSays(const Json& step) {
  if (!step.contains("delayMs")) return;
  const auto delayMs = step["delayMs"].get<unsigned long>();
  if (!step.contains("releasedBy") || !step["releasedBy"].is_string()) {
    QThread::msleep(delayMs);
    return;
  }
  const QString release = QString::fromStdString(step["releasedBy"].get<std::string>());
  QElapsedTimer waited;
  waited.start();
  while (!QFile::exists(release) && waited.elapsed() < qint64(delayMs)) QThread::msleep(20);
}

// The state's members that nextStep and the sale numbers use ("consumed",
// "seq"), made when missing; after a stand-in's own members, so that every
// top-level member exists from here on (an ordered object keeps its members
// in a vector: adding one later would move the others).
inline void keepStepCounters(Json& state) {
  if (!state.contains("consumed") || !state["consumed"].is_object()) state["consumed"] = Json::object();
  if (!state.contains("seq")) state["seq"] = 0;
}

// Adds `line` to the journal of the calls (calls.jsonl in the state folder).
inline void journalCall(const QString& stateDir, const Json& line) {
  QFile journal(stateDir + QStringLiteral("/calls.jsonl"));
  if (journal.open(QIODevice::Append)) journal.write(QByteArray::fromStdString(line.dump() + "\n"));
}

// A stand-in's files: its script (the variable `scriptVariable` names it; none
// is an empty object), and its state folder (the variable `stateVariable`,
// else next to the script, else `fallbackName` in the temporary folder) with
// the state read from its state.json (an object, empty when none was kept).
struct Files {
  Json script;
  QString stateDir;
  QString statePath;
  Json state;
};

inline Files openFiles(const char* scriptVariable, const char* stateVariable, const QString& fallbackName) {
  Files files;
  const QString scriptPath = qEnvironmentVariable(scriptVariable);
  files.stateDir = qEnvironmentVariable(stateVariable);
  if (files.stateDir.isEmpty()) {
    files.stateDir = scriptPath.isEmpty() ? QDir::tempPath() + QLatin1Char('/') + fallbackName
                                          : scriptPath + QStringLiteral(".state");
  }
  QDir().mkpath(files.stateDir);
  files.script = scriptPath.isEmpty() ? Json::object() : readFile(scriptPath, Json::object());
  files.statePath = files.stateDir + QStringLiteral("/state.json");
  files.state = readFile(files.statePath, Json::object());
  if (!files.state.is_object()) files.state = Json::object();
  return files;
}

// The script's next step for `name` (its "steps" list, used in order, the
// last one again once all are used), counted in the state's "consumed";
// a plain success when the script has none.
inline Json nextStep(const Json& script, Json& state, const std::string& name) {
  const auto steps = script.find("steps");
  if (steps == script.end() || !steps->is_object()) return {{"answer", "success"}};
  const auto list = steps->find(name);
  if (list == steps->end() || !list->is_array() || list->empty()) return {{"answer", "success"}};
  const long long used = state["consumed"].value(name, 0LL);
  state["consumed"][name] = used + 1;
  return (*list)[std::min<std::size_t>(std::size_t(used), list->size() - 1)];
}

}  // namespace oklavo::stand_in
