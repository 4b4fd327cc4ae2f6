// partner_till_child: the till as the host starts it (the application
// library's entry, its start-up, registry and screens, offscreen), for the
// tests that end it with SIGKILL halfway through a partner-app payment, a
// card payment or a card collection on the till's own PAVO or KPay terminal.
//   partner_till_child [--pay <user token>] [--token <user token>] [--pavo | --kpay]
//                      [--cashier-says paid|notpaid|void|keep] [--collect <party id> <amount>] [--hubs]
// --pavo / --kpay: the sales point's integration is PAVO or KPay (the
// terminal stand-in is named by the environment, as the till reads it).
// --cashier-says: what the cashier answers when the till asks whether an
// unfinished card payment was taken ("Yarım Kalan Ödeme"), or for an
// approval of another amount "void" (voided on the terminal) or "keep" (kept
// as a part, the difference taken); without it the question stays open.
// --collect: the cashier's action is a card collection of <amount> lira (an
// advance) against the party, through the collection form's submission,
// instead of a card payment of the basket.
// --hubs: the sign-in starts the persistent hubs as the sign-in screen does
// (a POS till that takes the sales other devices start); a restart on a
// signed-in profile starts them from the splash either way.
// The profile comes from XDG_DATA_HOME, the back-end from the settings the
// test wrote there. The child tells the test where it is, one line each on
// standard output:
// Lines on standard input: "pay" (the cashier presses pay again), "advance
// <ms>" (the till's clock moves on by that much, as time passes), "answer
// <confirm|cancel>" (the cashier's answer when the till offers to end the
// wait for an earlier payment that stays open), "late <confirm|cancel>" (the
// cashier's answer to a payment the app took after its sale was booked not
// paid: confirm refunds it, cancel books it on its basket or leaves it).
//   STEP ready                 the start-up settlement of a partner sale finished
//   STEP launched <sale id>    (--pay) the partner app or the terminal was opened for the sale
//   STEP settled <kind> <sale id> <paid>  a settlement ended
//   STEP payment <started|refused|failed>  a payment attempt ended
//   STEP collected <done|ended|open>  (--collect) a collection ended: booked and
//                              the form closed with true; the form closed
//                              with false; the form left open
//   STEP toast <kind> <message>  a toast was shown to the cashier
//   STEP alert <kind> <message>  an alert was shown to the cashier
//   STEP network <online|offline> <back-end> <platform>  the till's verdict on the network changed
// With --pay it signs in with the token, loads the basket the test filled and
// takes a card payment through the take-payment flow. Each line "pay" on
// standard input is the cashier pressing pay again (signed in with the
// token of --token or --pay).

#include <QGuiApplication>
#include <QTimer>

#include "app/app_entry.h"
#include "kit/navigation/app_navigator.h"
#include "kit/overlay/app_alert.h"
#include "kit/overlay/app_scaffold_messenger.h"
#include "app/bootstrap/app_bootstrap.h"
#include "core/config/app_environment.h"
#include "core/diagnostics/network_path_monitor.h"
#include "core/diagnostics/network_status_cubit.h"
#include "core/cache/token_cache.h"
#include "core/config/client_type.h"
#include "core/config/locator.h"
#include "core/router/app_router.h"
#include "core/partner_payment/partner_payment_callbacks.h"
#include "core/partner_payment/partner_payment_record.h"
#include "core/model/api_result.h"
#include "core/model/user_data.h"
#include "core/payment_device/payment_device_pending_store.h"
#include "core/permission/permission_cubit.h"
#include "core/payment_flow/payment_handler_service.h"
#include "core/service/cache_service.h"
#include "core/service/hub_connection_starter.h"
#include "core/utils/clock.h"
#include "core/utils/unawaited.h"
#include "feature/basket/cubit/basket_cubit.h"
#include "feature/collection/collection_module.h"
#include "feature/collection/service/collection_submission.h"
#include "feature/collection/view/collection_form_model.h"
#include "tests/e2e/partner_kill_child/till_child_steps.h"

namespace {

void say(const QString& line) { oklavo::testing::sayStep(line); }

bool pavoTill = false;
// --collect: the party and the amount text of each card collection.
std::optional<std::pair<QString, QString>> collectionOrder;
std::optional<oklavo::PosIntegrationType> terminalIntegration;
bool startHubs = false;

QCoro::Task<void> signIn(QString token) {
  using namespace oklavo;
  co_await testing::storeSignedIn(QStringLiteral("fake-pos-token"), token, terminalIntegration);
  if (startHubs && Locator::instance().isRegistered<HubConnectionStarter>()) {
    co_await startAllPersistentHubs(Locator::instance().get<HubConnectionStarter>(), HubStartOrigin::login);
  }
}

bool tillOffline() {
  auto& registry = oklavo::Locator::instance();
  return registry.isRegistered<oklavo::NetworkStatusCubit>() && registry.get<oklavo::NetworkStatusCubit>()->isOffline();
}

// One press of pay. A till that reads "no internet" refuses it; the cashier
// waits for the connection and presses again (the platform's verdict can
// flicker for a moment), so only the press the till really took or refused
// for another reason ends in a "payment" line.
QCoro::Task<void> pay() {
  using namespace oklavo;
  QString outcome = QStringLiteral("failed");
  for (int attempt = 0; attempt < 20; ++attempt) {
    for (int waited = 0; tillOffline() && waited < 120000; waited += 100) co_await sleepFor(defaultTimers(), 100);
    outcome = co_await testing::payActiveBasket(PaymentType::creditCard);
    if (outcome == QLatin1String("started") || !tillOffline()) break;
    say(QStringLiteral("STEP retry offline"));
  }
  say(QStringLiteral("STEP payment ") + outcome);
}

// One card collection, as the collection form hands it to its submission
// when the cashier presses its primary button.
QCoro::Task<void> collect() {
  using namespace oklavo;
  for (int waited = 0; tillOffline() && waited < 120000; waited += 100) co_await sleepFor(defaultTimers(), 100);
  QString outcome = QStringLiteral("open");
  try {
    collection::CollectionFormSnapshot form;
    form.args.mode = ReceiptTransactionType::collection;
    form.args.customerId = collectionOrder->first;
    form.method = collection::PaymentMethod::creditCard;
    form.collectionType = CollectionType::advance;
    form.selectedDate = QDateTime::currentDateTime();
    form.amountText = collectionOrder->second;
    collection::CollectionSubmission submission(collection::registrySubmissionDeps());
    const collection::SubmissionEnd end = co_await submission.submit(std::move(form), [](bool) {});
    if (end.close) outcome = end.result ? QStringLiteral("done") : QStringLiteral("ended");
  } catch (...) {
    outcome = QStringLiteral("open");
  }
  say(QStringLiteral("STEP collected ") + outcome);
}

// The cashier's action: a card payment of the basket, or a card collection.
QCoro::Task<void> act() {
  if (collectionOrder) {
    co_await collect();
  } else {
    co_await pay();
  }
}

QCoro::Task<void> signInAndPay(QString token) {
  co_await signIn(token);
  co_await act();
}

}  // namespace

int main(int argc, char** argv) {
  QGuiApplication app(argc, argv);
  QCoreApplication::setApplicationName(QStringLiteral("Oklavo"));
  QStringList arguments = oklavo::testing::childArguments();
  const std::optional<QString> payToken = oklavo::testing::takeOption(arguments, QStringLiteral("--pay"));
  const std::optional<QString> signInToken = oklavo::testing::takeOption(arguments, QStringLiteral("--token"));
  if (oklavo::testing::takeFlag(arguments, QStringLiteral("--pavo"))) {
    pavoTill = true;
    terminalIntegration = oklavo::PosIntegrationType::pavo;
  }
  if (oklavo::testing::takeFlag(arguments, QStringLiteral("--kpay"))) {
    // Same road as PAVO: the terminal is opened once its record is written.
    pavoTill = true;
    terminalIntegration = oklavo::PosIntegrationType::kpay;
  }
  startHubs = oklavo::testing::takeFlag(arguments, QStringLiteral("--hubs"));
  std::optional<QString> cashierSays;
  if (const qsizetype at = arguments.indexOf(QStringLiteral("--cashier-says")); at >= 0 && at + 1 < arguments.size()) {
    // "void": the terminal's approval for another amount is voided there.
    const QString says = arguments.at(at + 1);
    cashierSays = says == QLatin1String("void")   ? QStringLiteral("void")
                  : says == QLatin1String("keep") ? QStringLiteral("keepPart")
                  : says == QLatin1String("paid") ? QStringLiteral("confirm")
                                                  : QStringLiteral("cancel");
    arguments.remove(at, 2);
  }
  if (const qsizetype at = arguments.indexOf(QStringLiteral("--collect")); at >= 0 && at + 2 < arguments.size()) {
    collectionOrder = std::pair{arguments.at(at + 1), arguments.at(at + 2)};
    arguments.remove(at, 3);
  }
  // A partner-app or terminal till: a POS client.
  oklavo::setBuildClientTypeTextForTesting(QStringLiteral("POS"));
  oklavo::testing::ShiftedClock clock;
  oklavo::DefaultTimeOverride time(clock, oklavo::systemTimers());
  std::optional<QString> wayOutAnswer;
  std::optional<QString> lateAnswer;
  oklavo::startApplication(arguments);

  // What the cashier is shown, as it is shown.
  oklavo::testing::reportAlerts([cashierSays, &wayOutAnswer, &lateAnswer](oklavo::AppAlert& alerts, const QModelIndex& at) {
    // The cashier answers a question once its dialog is up, as a person
    // would: the unfinished card payment, the earlier payment still open,
    // and the payment the app took after the wait was ended.
    const auto answer = [&alerts, &at](const char* title, const std::optional<QString>& button, const char* says) {
      if (!button || alerts.data(at, oklavo::AppAlert::TitleRole).toString() != QString::fromUtf8(title)) return;
      const int id = alerts.data(at, oklavo::AppAlert::AlertIdRole).toInt();
      QTimer::singleShot(50, &alerts, [&alerts, id, pressed = *button, line = QString::fromUtf8(says)] {
        say(line + pressed);
        alerts.pressButton(id, pressed);
      });
    };
    answer("Yarım Kalan Ödeme", cashierSays, "STEP answered ");
    answer("Geç Gelen Ödeme", lateAnswer, "STEP answered late ");
    answer("Önceki Ödeme Sonuçlanmadı", wayOutAnswer, "STEP answered ");
  });
  // The toasts the cashier reads (the outcome of a collection among them).
  oklavo::testing::reportToasts();
  bool ready = false, signingIn = false, launched = false;
  int connectedGeneration = -1;
  // Presses of pay before the sign-in asked for is done wait for it.
  bool signedIn = !signInToken;
  int heldPays = 0;
  std::optional<bool> offline;
  QTimer poll;
  QObject::connect(&poll, &QTimer::timeout, [&] {
    auto& registry = oklavo::Locator::instance();
    if (const std::optional<bool> now = oklavo::testing::offlineChanged(offline)) {
      say((*now ? QStringLiteral("STEP network offline ") : QStringLiteral("STEP network online ")) +
          (oklavo::AppEnvironment::isSet() ? oklavo::AppEnvironment::current().baseUrl() : QString()));
    }
    if (!registry.isRegistered<oklavo::PartnerPaymentCallbacks>()) return;
    auto callbacks = registry.get<oklavo::PartnerPaymentCallbacks>();
    // A registry reset (the start-up's session check can make one) brings
    // new callbacks: their settlements are reported too.
    if (connectedGeneration != oklavo::Locator::resetGeneration()) {
      connectedGeneration = oklavo::Locator::resetGeneration();
      QObject::connect(callbacks.get(), &oklavo::PartnerPaymentCallbacks::settled,
                       [](int kind, const QString& saleId, bool paid) {
                         say(QStringLiteral("STEP settled %1 %2 %3").arg(kind).arg(saleId, paid ? "1" : "0"));
                       });
    }
    if (!ready && callbacks->completedRecoveries() > 0) {
      ready = true;
      say(QStringLiteral("STEP ready"));
    }
    // The cashier signs in once the start-up has left its first screen, as
    // a person can: before that, its session check may still clear the
    // session under a payment.
    if (ready && !signingIn && oklavo::testing::pastSplash()) {
      if (payToken) {
        signingIn = true;
        oklavo::unawaited(signInAndPay(*payToken));
      } else if (signInToken) {
        signingIn = true;
        oklavo::unawaited([](QString token, int* heldPays, bool* signedIn) -> QCoro::Task<void> {
          co_await signIn(token);
          *signedIn = true;
          for (; *heldPays > 0; --*heldPays) oklavo::unawaited(act());
        }(*signInToken, &heldPays, &signedIn));
      }
    }
    if (ready && payToken && !launched && !pavoTill && oklavo::PaymentHandlerService::paymentLoadingActive()) {
      if (const auto record = registry.get<oklavo::PartnerPaymentRecordStore>()->read()) {
        launched = true;
        say(QStringLiteral("STEP launched ") + record->saleId);
      }
    }
    // The terminal is opened once its pending record is written.
    if (ready && payToken && !launched && pavoTill) {
      if (const std::optional<QString> sale = oklavo::testing::terminalPendingSale()) {
        launched = true;
        say(QStringLiteral("STEP launched ") + *sale);
      }
    }
  });
  poll.start(5);
  // The cashier's later presses of pay, one "pay" line each.
  oklavo::testing::StandardInputLines input([&](const QByteArray& line) {
    if (oklavo::testing::advanceOn(clock, line)) return;
    if (line.startsWith("answer ")) {
      wayOutAnswer = QString::fromUtf8(line.mid(7));
      return;
    }
    if (line.startsWith("late ")) {
      lateAnswer = QString::fromUtf8(line.mid(5));
      // A notice already up (shown at start-up) is answered too.
      oklavo::AppAlert& shown = oklavo::AppNavigator::alerts();
      for (int row = 0; row < shown.rowCount(); ++row) {
        const QModelIndex at = shown.index(row);
        if (shown.data(at, oklavo::AppAlert::TitleRole).toString() != QStringLiteral("Geç Gelen Ödeme")) continue;
        const int id = shown.data(at, oklavo::AppAlert::AlertIdRole).toInt();
        say(QStringLiteral("STEP answered late ") + *lateAnswer);
        shown.pressButton(id, *lateAnswer);
        break;
      }
      return;
    }
    if (line != "pay" || !ready) return;
    if (signedIn) {
      oklavo::unawaited(act());
    } else {
      ++heldPays;
    }
  });
  return QGuiApplication::exec();
}
