#pragma once
// What the till children of the process tests share: their "STEP" lines on
// standard output, the toasts the cashier is shown, where the start-up
// stands, the terminal's pending record, and the lines the test writes on
// their standard input.

#include <QByteArray>
#include <QObject>
#include <QSocketNotifier>
#include <QString>
#include <QStringList>
#include <cstdio>
#include <functional>
#include <optional>
#include <unistd.h>

#include "core/config/locator.h"
#include "core/payment_device/payment_device_pending_store.h"
#include "core/router/app_router.h"
#include "core/service/cache_service.h"
#include "core/utils/clock.h"
#include "kit/navigation/app_navigator.h"
#include "kit/overlay/app_scaffold_messenger.h"

namespace oklavo::testing {

// The system clock moved on by what the test said on standard input
// ("advance <ms>"): time passing for the till's timed rules. Its timers are
// the system's.
class ShiftedClock final : public Clock {
 public:
  QDateTime now() const override { return systemClock().now().addMSecs(offsetMs); }
  qint64 steadyMs() const override { return systemClock().steadyMs() + offsetMs; }
  qint64 offsetMs = 0;
};

inline void sayStep(const QString& line) {
  std::fprintf(stdout, "%s\n", line.toUtf8().constData());
  std::fflush(stdout);
}

// "STEP toast <kind> <message>" for each toast shown, once.
inline void reportToasts() {
  AppScaffoldMessenger& toasts = AppNavigator::toasts();
  QObject::connect(&toasts, &AppScaffoldMessenger::toastChanged, [&toasts, last = 0]() mutable {
    if (!toasts.hasToast() || toasts.toastId() == last) return;
    last = toasts.toastId();
    sayStep(QStringLiteral("STEP toast ") + toasts.kindName() + QLatin1Char(' ') + toasts.message().simplified());
  });
}

// The start-up has left its first screen: a cashier can act.
inline bool pastSplash() {
  auto& registry = Locator::instance();
  if (!registry.isRegistered<AppRouter>()) return false;
  const QString top = registry.get<AppRouter>()->topRouteName();
  return !top.isEmpty() && top != QLatin1String("SplashRoute");
}

// The sale the terminal's pending record is for, once it is written.
inline std::optional<QString> terminalPendingSale() {
  const PendingRecordReadResult terminal =
      PaymentDevicePendingStore(Locator::instance().get<CacheService>()).read();
  if (!terminal.isValid()) return std::nullopt;
  return terminal.record->saleId;
}

// The value after `name` in the arguments, taken out of them with it.
inline std::optional<QString> takeOption(QStringList& arguments, const QString& name) {
  const qsizetype at = arguments.indexOf(name);
  if (at < 0 || at + 1 >= arguments.size()) return std::nullopt;
  QString value = arguments.at(at + 1);
  arguments.remove(at, 2);
  return value;
}
// Whether `name` is among the arguments; taken out of them.
inline bool takeFlag(QStringList& arguments, const QString& name) {
  const qsizetype at = arguments.indexOf(name);
  if (at < 0) return false;
  arguments.remove(at);
  return true;
}

// Each line the test writes on standard input, trimmed.
class StandardInputLines {
 public:
  explicit StandardInputLines(std::function<void(const QByteArray&)> onLine)
      : onLine_(std::move(onLine)), notifier_(STDIN_FILENO, QSocketNotifier::Read) {
    QObject::connect(&notifier_, &QSocketNotifier::activated, [this] { read(); });
  }

 private:
  void read() {
    char chunk[512];
    const ssize_t n = ::read(STDIN_FILENO, chunk, sizeof chunk);
    if (n <= 0) {
      notifier_.setEnabled(false);
      return;
    }
    typed_.append(chunk, n);
    qsizetype end;
    while ((end = typed_.indexOf('\n')) >= 0) {
      const QByteArray line = typed_.left(end).trimmed();
      typed_.remove(0, end + 1);
      onLine_(line);
    }
  }

  std::function<void(const QByteArray&)> onLine_;
  QSocketNotifier notifier_;
  QByteArray typed_;
};

}  // namespace oklavo::testing
