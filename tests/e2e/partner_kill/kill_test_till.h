#pragma once
// The till as a child process of the kill tests (partner_till_child): started
// on a profile, its "STEP" lines read as they come, ended with SIGKILL.

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <algorithm>
#include <chrono>
#include <functional>
#include <iostream>
#include <map>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>

#include "core/cache/key_value_store.h"
#include "testing/backend/backend_server.h"
#include "testing/backend/basket_endpoints.h"
#include "testing/backend/sim_sessions.h"
#include "tests/support/async.h"
#include "tests/support/fake_tokens.h"

namespace oklavo::testing {

using namespace std::chrono_literals;

// Every wait is for an event; the deadline only ends a test that went wrong,
// and leaves a busy machine room to start a till.
inline constexpr auto kPatience = 180s;

inline const QString kCommit = QStringLiteral("/App/Sale/CommitSale");
inline const QString kDetail = QStringLiteral("/App/Sale/GetSaleDetail");

inline QString besideTests(const QString& relative) {
  return QFileInfo(QCoreApplication::applicationDirPath() + QLatin1Char('/') + relative).absoluteFilePath();
}

// The profile's settings point the till at `server`; the token of a user
// session the child signs in with.
inline QString prepareProfile(sim::BackendServer& server, const QString& settingsPath) {
  const auto session = sim::SimSessions::of(server).issueUserSession(server.data().users.front().id);
  // The till token the child stores is one the back-end handed out.
  sim::SimSessions::of(server).adoptTillToken(kFakePosToken, server.data().salesPoint.number);
  FileKeyValueStore store(settingsPath);
  EXPECT_TRUE(store.setString(QStringLiteral("oklavo_env_option"), QStringLiteral("custom")));
  EXPECT_TRUE(store.setString(QStringLiteral("oklavo_custom_base_url"), server.baseUrl()));
  return session.token;
}

// A JSON file as it stands; null when it is missing or not JSON.
inline nlohmann::json readJson(const QString& path) {
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) return nlohmann::json();
  const nlohmann::json parsed = nlohmann::json::parse(file.readAll().toStdString(), nullptr, false);
  return parsed.is_discarded() ? nlohmann::json() : parsed;
}

// Whether the till's settings still hold a terminal payment record.
inline bool pendingTerminalRecordStored(const QString& settingsPath) {
  const nlohmann::json settings = readJson(settingsPath);
  return settings.is_object() && settings.contains("payment_device_pending_sale");
}

// One product by the piece into the active basket of `owner`.
inline void addOneProduct(sim::SimBasketBook& book, const QString& owner) {
  sim::SimBasket& basket = book.activeBasketOf(owner);
  for (const auto& product : book.catalogue()) {
    if (product.price <= 0 || product.unit != QLatin1String("ADET")) continue;
    EXPECT_FALSE(book.addLine(basket, product, 1, true).has_value());
    return;
  }
}

class Till {
 public:
  // More of the child's environment (the terminal stand-in, its script).
  std::map<QString, QString> environment;
  // The child program, beside the tests.
  QString program = QStringLiteral("partner_till_child");
  // Where the child's log goes (its standard error), when the test reads it.
  QString logFile;

  void start(const QString& profile, const QString& simUrl, const std::optional<QString>& payToken,
             const QStringList& extra = {}) {
    lines_.clear();
    buffer_.clear();
    process_ = std::make_unique<QProcess>();
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("XDG_DATA_HOME"), profile);
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), profile + QStringLiteral("/config"));
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    env.insert(QStringLiteral("OKLAVO_PARTNER_SIM_URL"), simUrl);
    // The partner link opens the stand-in: named by the run's environment.
    env.insert(QStringLiteral("OKLAVO_PARTNER_APP_PROGRAM"),
               besideTests(QStringLiteral("../testing/partner_app/oklavo_partner_app_sim")));
    for (const auto& [name, value] : environment) env.insert(name, value);
    QString log = qEnvironmentVariable("PARTNER_KILL_CHILD_LOG");
    if (!logFile.isEmpty()) {
      log = logFile;
      env.insert(QStringLiteral("OKLAVO_LOG_CONSOLE"), QStringLiteral("1"));
    }
    process_->setProcessEnvironment(env);
    process_->setProcessChannelMode(QProcess::SeparateChannels);
    process_->setStandardErrorFile(log.isEmpty() ? QProcess::nullDevice() : log, QIODevice::Append);
    QObject::connect(process_.get(), &QProcess::readyReadStandardOutput, process_.get(), [this] {
      buffer_ += process_->readAllStandardOutput();
      qsizetype end;
      while ((end = buffer_.indexOf('\n')) >= 0) {
        lines_.append(QString::fromUtf8(buffer_.left(end)));
        buffer_.remove(0, end + 1);
      }
    });
    QStringList args;
    if (payToken) args << QStringLiteral("--pay") << *payToken;
    args << extra;
    process_->start(besideTests(program), args);
    ASSERT_TRUE(process_->waitForStarted(60000));
  }
  // The first line that begins with `prefix`, waited for.
  std::optional<QString> waitFor(const QString& prefix, std::chrono::milliseconds timeout = kPatience) {
    std::optional<QString> found;
    waitUntil(
        [&] {
          for (const QString& line : lines_) {
            if (line.startsWith(prefix)) found = line;
          }
          return found.has_value();
        },
        timeout);
    if (!found) reportMissing(prefix);
    return found;
  }
  // How many lines so far begin with `prefix`.
  int countLines(const QString& prefix) const {
    return int(std::count_if(lines_.begin(), lines_.end(), [&](const QString& line) { return line.startsWith(prefix); }));
  }
  // The first line so far that holds `part` anywhere.
  std::optional<QString> lineWith(const QString& part) const {
    for (const QString& line : lines_) {
      if (line.contains(part)) return line;
    }
    return std::nullopt;
  }
  // The first line that holds `part` anywhere, waited for.
  std::optional<QString> waitForText(const QString& part, std::chrono::milliseconds timeout = kPatience) {
    std::optional<QString> found;
    waitUntil([&] { return (found = lineWith(part)).has_value(); }, timeout);
    if (!found) reportMissing(part);
    return found;
  }
  // The `n`-th line (from 1) that begins with `prefix`, waited for.
  std::optional<QString> waitForNth(const QString& prefix, int n, std::chrono::milliseconds timeout = kPatience) {
    std::optional<QString> found;
    waitUntil(
        [&] {
          int seen = 0;
          for (const QString& line : lines_) {
            if (line.startsWith(prefix) && ++seen == n) found = line;
          }
          return found.has_value();
        },
        timeout);
    if (!found) reportMissing(prefix);
    return found;
  }
  // The cashier presses pay on the running till, once the till counts the
  // network as there: a cashier told "no internet" waits for it to return
  // (the platform's verdict can be "disconnected" for a moment at start-up).
  void pressPay() {
    waitOnline();
    process_->write("pay\n");
    process_->waitForBytesWritten(10000);
  }
  // Until the till's last word on the network is "online" (or it said none).
  bool waitOnline() {
    return waitUntil(
        [&] {
          for (qsizetype i = lines_.size() - 1; i >= 0; --i) {
            if (lines_[i].startsWith(QLatin1String("STEP network "))) {
              return lines_[i].startsWith(QLatin1String("STEP network online"));
            }
          }
          return true;
        },
        kPatience);
  }
  // Another line for the till's standard input ("advance <ms>", "answer ...").
  void tell(const QByteArray& line) {
    process_->write(line + '\n');
    process_->waitForBytesWritten(10000);
  }
  // Until `condition` holds, time passing on the till: its clock moves on
  // by `step` every half second of the wait, so that a wait of its own that
  // its clock measures (a record left until it is old enough, a caller kept
  // waiting for a run that may still be going) ends in seconds. False when
  // `timeout` passes first.
  bool waitAsTimePasses(const std::function<bool()>& condition, std::chrono::milliseconds step,
                        std::chrono::milliseconds timeout = kPatience) {
    auto last = std::chrono::steady_clock::now();
    return waitUntil(
        [&] {
          if (condition()) return true;
          const auto now = std::chrono::steady_clock::now();
          if (now - last >= std::chrono::milliseconds(500)) {
            last = now;
            tell("advance " + QByteArray::number(qint64(step.count())));
          }
          return false;
        },
        timeout);
  }
  void kill() {
    if (!process_ || process_->state() == QProcess::NotRunning) return;
    process_->kill();
    process_->waitForFinished(60000);
  }
  qint64 pid() const { return process_ ? process_->processId() : 0; }
  // The child's last lines, for a failure's message.
  std::string transcript() const {
    std::string out;
    for (qsizetype i = std::max<qsizetype>(0, lines_.size() - 40); i < lines_.size(); ++i) {
      out += "  " + lines_[i].left(300).toStdString() + '\n';
    }
    return out;
  }
  ~Till() { kill(); }

 private:
  // What the child said, for the report of a wait that ended without its line.
  void reportMissing(const QString& prefix) const {
    std::cerr << "no line beginning with \"" << prefix.toStdString() << "\"; the child said:\n" << transcript();
  }

  std::unique_ptr<QProcess> process_;
  QByteArray buffer_;
  QStringList lines_;
};

// The terminal stand-in (its variables begin with `prefix`) keeps its
// memory in `folder` and answers its first call of `method` with `first`,
// every later one with success.
inline void scriptTerminalStandIn(Till& till, const QString& prefix, const QString& folder, const char* method,
                                  const nlohmann::json& first) {
  QDir().mkpath(folder);
  const nlohmann::json script = {{"steps", {{method, nlohmann::json::array({first, {{"answer", "success"}}})}}}};
  const QString path = folder + QStringLiteral("/script.json");
  QFile file(path);
  ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
  file.write(QByteArray::fromStdString(script.dump()));
  file.close();
  till.environment[prefix + QStringLiteral("SCRIPT")] = path;
  till.environment[prefix + QStringLiteral("STATE")] = folder;
}

}  // namespace oklavo::testing
