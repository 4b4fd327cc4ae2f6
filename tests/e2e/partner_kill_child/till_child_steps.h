#pragma once
// What the till children of the process tests share: their "STEP" lines on
// standard output, the alerts and toasts the cashier is shown, where the
// start-up stands, the signed-in session they store, a press of pay, the
// terminal's pending record, and the lines the test writes on their
// standard input.

#include <QByteArray>
#include <QCoreApplication>
#include <QModelIndex>
#include <QObject>
#include <QSocketNotifier>
#include <QString>
#include <QStringList>
#include <cstdio>
#include <functional>
#include <optional>
#include <unistd.h>

#include "core/cache/token_cache.h"
#include "core/config/locator.h"
#include "core/diagnostics/network_status_cubit.h"
#include "core/enum/pos_integration_type.h"
#include "core/model/api_result.h"
#include "core/model/user_data.h"
#include "core/payment_device/payment_device_pending_store.h"
#include "core/payment_flow/payment_handler_service.h"
#include "core/permission/permission_cubit.h"
#include "core/router/app_router.h"
#include "core/service/cache_service.h"
#include "core/utils/clock.h"
#include "feature/basket/cubit/basket_cubit.h"
#include "kit/navigation/app_navigator.h"
#include "kit/overlay/app_alert.h"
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

// "advance <ms>" from the test: the clock moves on by that much, told as
// "STEP advanced <offset>". False for any other line.
inline bool advanceOn(ShiftedClock& clock, const QByteArray& line) {
  if (!line.startsWith("advance ")) return false;
  clock.offsetMs += line.mid(8).toLongLong();
  sayStep(QStringLiteral("STEP advanced %1").arg(clock.offsetMs));
  return true;
}

// The program's arguments without its own name.
inline QStringList childArguments() {
  QStringList arguments = QCoreApplication::arguments();
  arguments.removeFirst();
  return arguments;
}

// "STEP alert <kind> <message>" for each alert shown; `also` then sees the
// alert's row (to answer it, as the cashier would).
inline void reportAlerts(std::function<void(AppAlert&, const QModelIndex&)> also = {}) {
  AppAlert& alerts = AppNavigator::alerts();
  QObject::connect(&alerts, &QAbstractItemModel::rowsInserted,
                   [&alerts, also = std::move(also)](const QModelIndex&, int first, int last) {
                     for (int row = first; row <= last; ++row) {
                       const QModelIndex at = alerts.index(row);
                       sayStep(QStringLiteral("STEP alert ") + alerts.data(at, AppAlert::KindRole).toString() +
                               QLatin1Char(' ') + alerts.data(at, AppAlert::MessageRole).toString().simplified());
                       if (also) also(alerts, at);
                     }
                   });
}

// The till's verdict on the network, where it has one and it changed since
// `last` (which then holds it).
inline std::optional<bool> offlineChanged(std::optional<bool>& last) {
  auto& registry = Locator::instance();
  if (!registry.isRegistered<NetworkStatusCubit>()) return std::nullopt;
  const bool now = registry.get<NetworkStatusCubit>()->isOffline();
  if (last == now) return std::nullopt;
  last = now;
  return now;
}

// The session a sign-in stores: the sales point's and the user's tokens,
// the sign-in reply with the user's rights, and for a till with its own
// terminal its integration, as a sign-in stores them (a restart on this
// profile is then a signed-in session: the start-up work runs and keeps it).
inline QCoro::Task<void> storeSignedIn(QString posToken, QString userToken,
                                       std::optional<PosIntegrationType> integration) {
  auto tokens = Locator::instance().get<TokenCache>();
  if (integration) co_await tokens->setPosIntegrationType(*integration);
  ApiResult<UserData> login;
  UserData user;
  user.token = userToken;
  user.permissions = ReadOnlyList<QString>(std::vector<QString>{QStringLiteral("SalesModule.Transaction.Sales")});
  login.result = user;
  co_await tokens->setLoginResponse(login);
  Locator::instance().get<PermissionCubit>()->restore();
  co_await tokens->setPosToken(posToken);
  co_await tokens->setUserToken(userToken);
  co_await tokens->setTokenExpiresAt(QDateTime::currentDateTime().addSecs(3600));
}

// One press of pay for the whole active basket (cash given exactly):
// "started", "refused" or "failed".
inline QCoro::Task<QString> payActiveBasket(PaymentType type) {
  QString outcome = QStringLiteral("failed");
  try {
    auto basket = Locator::instance().get<BasketCubit>();
    co_await basket->getActiveBasket();
    PaymentRequest request;
    request.paymentType = type;
    request.totalAmount = basket->state().totalAmount();
    if (type == PaymentType::cash) {
      request.cashAmount = request.totalAmount;
      request.changeAmount = 0;
    }
    auto handler = Locator::instance().get<PaymentHandlerService>();
    const bool started = co_await handler->handlePayment({}, request);
    outcome = started ? QStringLiteral("started") : QStringLiteral("refused");
  } catch (...) {
    outcome = QStringLiteral("failed");
  }
  co_return outcome;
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
