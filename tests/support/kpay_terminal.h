#pragma once
// The stand-in of the KPay terminal app in a test: a script of its answers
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

inline QString kpayTerminalProgram() {
  return QFileInfo(QCoreApplication::applicationDirPath() +
                   QStringLiteral("/../testing/kpay_terminal/oklavo_kpay_terminal_sim"))
      .absoluteFilePath();
}

struct KPayTerminal {
  using Json = nlohmann::ordered_json;

  // Installs the channel handler with `script` (an object, see the program).
  void install(const Json& script = Json::object()) {
    ASSERT_TRUE(dir.isValid());
    ASSERT_TRUE(QFileInfo(kpayTerminalProgram()).isExecutable()) << kpayTerminalProgram().toStdString();
    QFile f(dir.path() + QStringLiteral("/script.json"));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(QByteArray::fromStdString(script.dump()));
    f.close();
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("OKLAVO_KPAY_TERMINAL_SCRIPT"), f.fileName());
    env.insert(QStringLiteral("OKLAVO_KPAY_TERMINAL_STATE"), dir.path());
    TerminalStandIn::kpay().install(kpayTerminalProgram(), env);
  }
  ~KPayTerminal() { TerminalStandIn::kpay().uninstall(); }

  // The calls of one method, their request payloads in order.
  std::vector<Json> sent(const std::string& method) const {
    std::vector<Json> out;
    QFile f(dir.path() + QStringLiteral("/calls.jsonl"));
    if (!f.open(QIODevice::ReadOnly)) return out;
    for (const QByteArray& line : f.readAll().split('\n')) {
      if (line.trimmed().isEmpty()) continue;
      const Json call = Json::parse(line.toStdString());
      if (call.value("method", std::string()) == method) out.push_back(Json::parse(call.value("jsonData", std::string("{}"))));
    }
    return out;
  }

  QTemporaryDir dir;
};

}  // namespace oklavo::testing
