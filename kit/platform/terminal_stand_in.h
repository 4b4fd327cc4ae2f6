#pragma once
// The native side of a terminal app's channel on a machine without the app:
// each call of the channel runs the stand-in program once (the call on its
// standard input, the answer on its standard output). Installed only when a
// test or scripts/run names the program in the terminal's environment
// variable; a program that ends without an answer is a native error of the
// call.
//
// The KPay terminal's channel is "oklavo/kpay_payment_intent", its program
// named by OKLAVO_KPAY_TERMINAL_PROGRAM; the PAVO terminal's channel is
// "oklavo/payment_device_intent", its program named by
// OKLAVO_PAVO_TERMINAL_PROGRAM.

#include <QProcessEnvironment>
#include <QString>
#include <chrono>
#include <cstddef>
#include <optional>

#include "kit/platform/stand_in_call.h"

namespace oklavo {

class TerminalStandIn {
 public:
  // A call that runs longer is ended (beyond the channel's own 180 s limit).
  static constexpr std::chrono::milliseconds kCallLimit{200'000};

  static TerminalStandIn& kpay();
  static TerminalStandIn& pavo();

  // Installs the handler when the environment names a program; false otherwise.
  bool installFromEnvironment();
  void install(const QString& program, const QProcessEnvironment& environment = QProcessEnvironment::systemEnvironment());
  // Removes the handler and ends the calls still running.
  void uninstall();
  int runningCalls() const;

 private:
  // The texts of a failed call name the terminal app (`name`, "KPay"); its
  // codes start with `code` ("KPAY"). Without `maxAnswerBytes` the channel's
  // usual limit holds.
  TerminalStandIn(const char* programVariable, const QString& name, const QString& code, const QString& channel,
                  std::optional<std::size_t> maxAnswerBytes);
  TerminalStandIn(const TerminalStandIn&) = delete;
  TerminalStandIn& operator=(const TerminalStandIn&) = delete;

  // The environment variable that names the program.
  const char* programVariable_;
  // The terminal's name in the log.
  QString logName_;
  ProgramChannel channel_;
};

}  // namespace oklavo
