#pragma once
// The stand-in of the PAVO terminal app in a test: a script of its answers
// and its folder of state, the channel handler that runs it, and the journal
// of the calls it got.

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <nlohmann/json.hpp>

#include "kit/platform/terminal_stand_in.h"

namespace oklavo::testing {

inline QString pavoTerminalProgram() {
  return QFileInfo(QCoreApplication::applicationDirPath() +
                   QStringLiteral("/../testing/pavo_terminal/oklavo_pavo_terminal_sim"))
      .absoluteFilePath();
}

struct PavoTerminal {
  using Json = nlohmann::ordered_json;

  // Installs the channel handler with `script` (an object, see the program).
  void install(const Json& script = Json::object()) {
    ASSERT_TRUE(dir.isValid());
    ASSERT_TRUE(QFileInfo(pavoTerminalProgram()).isExecutable()) << pavoTerminalProgram().toStdString();
    setScript(script);
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("OKLAVO_PAVO_TERMINAL_SCRIPT"), scriptPath());
    env.insert(QStringLiteral("OKLAVO_PAVO_TERMINAL_STATE"), dir.path());
    TerminalStandIn::pavo().install(pavoTerminalProgram(), env);
  }
  void setScript(const Json& script) {
    QFile f(scriptPath());
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(QByteArray::fromStdString(script.dump()));
  }
  // Forgets what the terminal took and the steps it used (the journal stays).
  void resetState() { QFile::remove(dir.path() + QStringLiteral("/state.json")); }
  ~PavoTerminal() { TerminalStandIn::pavo().uninstall(); }

  QString scriptPath() const { return dir.path() + QStringLiteral("/script.json"); }
  std::vector<Json> calls() const {
    std::vector<Json> out;
    QFile f(dir.path() + QStringLiteral("/calls.jsonl"));
    if (!f.open(QIODevice::ReadOnly)) return out;
    for (const QByteArray& line : f.readAll().split('\n')) {
      if (!line.trimmed().isEmpty()) out.push_back(Json::parse(line.toStdString()));
    }
    return out;
  }
  // The intent actions launched, in order.
  std::vector<std::string> launches() const {
    std::vector<std::string> out;
    for (const Json& c : calls()) {
      if (c["method"] == "launchIntent") out.push_back(c["action"].get<std::string>());
    }
    return out;
  }
  void clearJournal() { QFile::remove(dir.path() + QStringLiteral("/calls.jsonl")); }

  QTemporaryDir dir;
};

}  // namespace oklavo::testing
