// link_till_child: one of two linked tills as the host starts it (the
// application library's entry, its start-up, registry and screens,
// offscreen), for the tests that run a master and a linked till as two
// processes against one simulated back-end and kill either with SIGKILL.
//   link_till_child [--token <user token>] [--pos-token <till token>] [--pavo]
// The role is the program's: a master with the developer option
// OKLAVO_LINK_MASTER=1 (on OKLAVO_LINK_MASTER_PORT), a POS client, else a
// linked till (which finds a master on this machine through
// OKLAVO_LINK_MASTER_ADDRESS).
// --token: the cashier signs in with that user token once the start-up has
// left the splash; --pos-token: the sales point's own token it signs in
// with (a placeholder without it, which a back-end refuses). --pavo: the sales point pays cards on the PAVO terminal
// (its stand-in named by the environment, as the till reads it).
// The profile comes from XDG_DATA_HOME, the back-end from the settings the
// test wrote there. Lines on standard output:
//   STEP ready                      past the splash, signed in (with --token)
//   STEP master <port>              the master's listener is up
//   STEP scan <phase>               the pairing scan's state changed (master)
//   STEP link <status>              the link to the master changed (linked till)
//   STEP pairing <state> [<code>]   the pairing panel's state; "waiting" carries the QR's text
//   STEP launched <sale id>         the terminal was opened for a sale (PAVO)
//   STEP payment <started|refused|failed>  a press of pay ended
//   STEP toast <kind> <message>     a toast shown to the cashier
//   STEP alert <kind> <message>     an alert shown to the cashier
//   STEP network <online|offline>   the till's verdict on the network changed
//   STEP advanced <ms>              the till's clock stands that far ahead
//   STEP screen <texts>             the alert texts the till's window shows now, " | " between them
// Lines on standard input: "scan <code>" (the master's cashier pastes a
// linked till's code into the pairing scan screen's field), "pair" (the
// linked till's cashier opens the pairing panel), "pay cash" and "pay card"
// (the cashier pays the active basket in full), "advance <ms>" (the till's
// clock moves on by that much, as time passes), "look" (the test reads the
// alerts off the till's window).

#include <QGuiApplication>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTimer>

#include "app/app_entry.h"
#include "core/cache/token_cache.h"
#include "core/config/client_type.h"
#include "core/config/locator.h"
#include "core/diagnostics/network_status_cubit.h"
#include "core/model/api_result.h"
#include "core/model/user_data.h"
#include "core/payment_device/payment_device_pending_store.h"
#include "core/payment_flow/payment_handler_service.h"
#include "core/permission/permission_cubit.h"
#include "core/router/app_router.h"
#include "core/service/cache_service.h"
#include "core/till_link/master/local_network_master_runtime.h"
#include "core/till_link/slave/slave_link_control.h"
#include "core/utils/clock.h"
#include "core/utils/unawaited.h"
#include "feature/basket/cubit/basket_cubit.h"
#include "feature/link_master/cubit/pairing_scan_cubit.h"
#include "feature/link_slave/cubit/slave_pairing_cubit.h"
#include "kit/navigation/app_navigator.h"
#include "kit/overlay/app_alert.h"
#include "kit/overlay/app_scaffold_messenger.h"
#include "tests/e2e/partner_kill_child/till_child_steps.h"

namespace {

void tell(const QString& line) { oklavo::testing::sayStep(line); }

bool pavoTill = false;
QString posToken = QStringLiteral("fake-pos-token");

QCoro::Task<void> signInWith(QString token) {
  const std::optional<oklavo::PosIntegrationType> integration =
      pavoTill ? std::optional(oklavo::PosIntegrationType::pavo) : std::nullopt;
  co_await oklavo::testing::storeSignedIn(posToken, token, integration);
}

// One press of pay for the whole active basket.
QCoro::Task<void> payBasket(oklavo::PaymentType type) {
  const QString outcome = co_await oklavo::testing::payActiveBasket(type);
  tell(QStringLiteral("STEP payment ") + outcome);
}

// The alert texts the program's window shows: visible items, as drawn.
QString alertsOnScreen() {
  QStringList shown;
  std::function<void(QQuickItem*)> walk = [&](QQuickItem* item) {
    for (QQuickItem* child : item->childItems()) {
      if (!child->isVisible() || child->opacity() <= 0) continue;
      if (child->objectName() == QStringLiteral("alertMessage")) shown << child->property("text").toString().simplified();
      walk(child);
    }
  };
  for (QWindow* window : QGuiApplication::topLevelWindows()) {
    if (auto* quick = qobject_cast<QQuickWindow*>(window); quick && quick->isVisible()) walk(quick->contentItem());
  }
  return shown.join(QStringLiteral(" | "));
}

QString pairingLine(const oklavo::SlavePairingState& state) {
  using namespace oklavo;
  if (const auto* waiting = std::get_if<SlavePairingWaiting>(&state)) {
    return QStringLiteral("STEP pairing waiting ") + QString::fromStdString(waiting->qr.encode());
  }
  if (std::holds_alternative<SlavePairingSucceeded>(state)) return QStringLiteral("STEP pairing succeeded");
  if (std::holds_alternative<SlavePairingExpired>(state)) return QStringLiteral("STEP pairing expired");
  return QStringLiteral("STEP pairing idle");
}

}  // namespace

int main(int argc, char** argv) {
  QGuiApplication app(argc, argv);
  QCoreApplication::setApplicationName(QStringLiteral("Oklavo"));
  QStringList arguments = oklavo::testing::childArguments();
  const std::optional<QString> token = oklavo::testing::takeOption(arguments, QStringLiteral("--token"));
  posToken = oklavo::testing::takeOption(arguments, QStringLiteral("--pos-token")).value_or(posToken);
  pavoTill = oklavo::testing::takeFlag(arguments, QStringLiteral("--pavo"));
  // A master is the sales point's own till (a POS client) and pays on its
  // own; a terminal till is one too.
  if (pavoTill || qEnvironmentVariable("OKLAVO_LINK_MASTER") == QLatin1String("1")) {
    oklavo::setBuildClientTypeTextForTesting(QStringLiteral("POS"));
  }
  oklavo::testing::ShiftedClock clock;
  oklavo::DefaultTimeOverride time(clock, oklavo::systemTimers());
  oklavo::startApplication(arguments);

  oklavo::testing::reportAlerts();
  oklavo::testing::reportToasts();

  bool ready = false, signingIn = false, signedIn = !token;
  std::optional<bool> offline;
  std::optional<oklavo::SlaveLinkStatus> linkStatus;
  bool masterTold = false, launched = false;
  // The cashiers' screens this child drives: the master's pairing scan and
  // the linked till's pairing panel, made from the registry as the screens
  // make them.
  std::shared_ptr<oklavo::PairingScanCubit> scan;
  std::shared_ptr<oklavo::SlavePairingCubit> panel;
  QTimer poll;
  QObject::connect(&poll, &QTimer::timeout, [&] {
    auto& registry = oklavo::Locator::instance();
    if (const std::optional<bool> now = oklavo::testing::offlineChanged(offline)) {
      tell(*now ? QStringLiteral("STEP network offline") : QStringLiteral("STEP network online"));
    }
    if (!masterTold && oklavo::LocalNetworkMasterRuntime::isRunning()) {
      masterTold = true;
      tell(QStringLiteral("STEP master %1").arg(oklavo::LocalNetworkMasterRuntime::listeningPort()));
    }
    if (registry.isRegistered<oklavo::SlaveLinkControl>()) {
      const oklavo::SlaveLinkStatus now = registry.get<oklavo::SlaveLinkControl>()->status();
      if (linkStatus != now) {
        linkStatus = now;
        tell(QStringLiteral("STEP link ") + oklavo::slaveLinkStatusName(now));
      }
    }
    const bool pastSplash = oklavo::testing::pastSplash();
    if (pastSplash && token && !signingIn) {
      signingIn = true;
      oklavo::unawaited([](QString t, bool* done) -> QCoro::Task<void> {
        co_await signInWith(t);
        *done = true;
      }(*token, &signedIn));
    }
    if (!ready && pastSplash && signedIn) {
      ready = true;
      tell(QStringLiteral("STEP ready"));
    }
    // The terminal is opened once its pending record is written.
    if (pavoTill && !launched) {
      if (const std::optional<QString> sale = oklavo::testing::terminalPendingSale()) {
        launched = true;
        tell(QStringLiteral("STEP launched ") + *sale);
      }
    }
  });
  poll.start(5);

  oklavo::testing::StandardInputLines input([&](const QByteArray& line) {
    if (oklavo::testing::advanceOn(clock, line) || !ready) return;
    auto& registry = oklavo::Locator::instance();
    if (line.startsWith("scan ")) {
      if (!scan) {
        scan = registry.get<oklavo::PairingScanCubit>();
        QObject::connect(scan.get(), &oklavo::PairingScanCubit::stateChanged, scan.get(), [cubit = scan.get()] {
          tell(QStringLiteral("STEP scan ") + oklavo::pairingScanPhaseName(cubit->state().phase));
        });
      }
      oklavo::unawaited(scan->onCode(QString::fromUtf8(line.mid(5))));
    } else if (line == "pair") {
      if (!panel) {
        panel = registry.get<oklavo::SlavePairingCubit>();
        QObject::connect(panel.get(), &oklavo::SlavePairingCubit::stateChanged, panel.get(),
                         [cubit = panel.get(), last = QString()]() mutable {
                           const QString now = pairingLine(cubit->state().pairing);
                           if (now == last) return;
                           last = now;
                           tell(now);
                         });
        panel->initialize();
      }
      panel->startPairing();
    } else if (line == "look") {
      tell(QStringLiteral("STEP screen ") + alertsOnScreen());
    } else if (line == "pay cash" || line == "pay card") {
      launched = false;
      oklavo::unawaited(payBasket(line == "pay cash" ? oklavo::PaymentType::cash : oklavo::PaymentType::creditCard));
    }
  });
  return QGuiApplication::exec();
}
