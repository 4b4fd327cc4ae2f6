// oklavo_backend_sim: the simulated back-end as a program.
//   oklavo_backend_sim [--port N] [--seed FILE] [--partner-outcome success|failure|cancel|never] [--partner-delay-ms MS]
//                      [--pos-integration pavo|kpay] [--restaurant]
//                      [--update-version VERSION --update-installer FILE [--update-mandatory] [--update-notes TEXT]]
// Runs until SIGINT or SIGTERM.

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QFile>
#include <QSocketNotifier>
#include <csignal>
#include <cstdio>
#include <sys/socket.h>
#include <unistd.h>

#include "testing/backend/financial_account_endpoints.h"
#include "testing/backend/dashboard_endpoints.h"
#include "testing/backend/customer_endpoints.h"
#include "testing/backend/backend_server.h"
#include "testing/backend/basket_endpoints.h"
#include "testing/backend/catalogue_endpoints.h"
#include "testing/backend/device_endpoints.h"
#include "testing/backend/diagnostics_endpoints.h"
#include "testing/backend/update_endpoints.h"
#include "testing/backend/hub_endpoints.h"
#include "testing/backend/login_endpoints.h"
#include "testing/backend/partner_endpoints.h"
#include "testing/backend/history_endpoints.h"
#include "testing/backend/sale_endpoints.h"
#include "testing/backend/scale_settings_endpoints.h"
#include "testing/backend/sim_payment_hubs.h"
#include "testing/backend/sales_point_endpoints.h"
#include "testing/backend/table_endpoints.h"
#include "testing/backend/weather_endpoints.h"

namespace {

// The two ends of a socket pair: onSignal writes to the first and the notifier in main watches the
// second. Both are -1 until main creates the pair, so the handlers may be installed only after
// that.
int signalPipe[2] = {-1, -1};

// The value of the byte means nothing. Its arrival makes the other end readable, which wakes the
// event loop and lets the notifier quit it.
void onSignal(int) {
  const char byte = 1;
  // Only async-signal-safe work here; the event loop does the rest.
  [[maybe_unused]] const auto written = ::write(signalPipe[0], &byte, 1);
}

}  // namespace

// Parses the options, loads the data, prepares signal handling, registers the endpoints, and only
// then listens and runs the event loop. Bad options, a bad seed and an unreadable installer end
// with exit code 2; a failing socketpair or listen ends with 1. The data must be complete before
// the server is built, since it is moved into it, and the basket book and the sales ledger must
// exist before the endpoints that take them.
int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  QCoreApplication::setApplicationName(QStringLiteral("oklavo_backend_sim"));

  QCommandLineParser parser;
  parser.setApplicationDescription(QStringLiteral("Simulated Oklavo back-end"));
  parser.addHelpOption();
  // The default is a string like a typed value, so it runs through the same parsing and range
  // check further down.
  const QCommandLineOption portOption(QStringLiteral("port"), QStringLiteral("Port on 127.0.0.1 (0: any free port)."),
                                      QStringLiteral("N"), QStringLiteral("5080"));
  const QCommandLineOption seedOption(QStringLiteral("seed"), QStringLiteral("JSON seed file."), QStringLiteral("FILE"));
  const QCommandLineOption partnerOption(QStringLiteral("partner-outcome"),
                                         QStringLiteral("What the simulated partner payment app does: success, failure, cancel or never."),
                                         QStringLiteral("OUTCOME"), QStringLiteral("success"));
  const QCommandLineOption partnerDelayOption(QStringLiteral("partner-delay-ms"),
                                              QStringLiteral("How long the simulated partner payment app takes."),
                                              QStringLiteral("MS"), QStringLiteral("1500"));
  const QCommandLineOption integrationOption(QStringLiteral("pos-integration"),
                                             QStringLiteral("The sales point's payment terminal: none, pavo or kpay."),
                                             QStringLiteral("NAME"), QStringLiteral("none"));
  const QCommandLineOption restaurantOption(QStringLiteral("restaurant"),
                                            QStringLiteral("The sales point is a restaurant with a table plan."));
  const QCommandLineOption updateVersionOption(
      QStringLiteral("update-version"), QStringLiteral("Offer a Windows update of this version (with --update-installer)."),
      QStringLiteral("VERSION"));
  const QCommandLineOption updateInstallerOption(
      QStringLiteral("update-installer"), QStringLiteral("The installer the offered update downloads, served as it is."),
      QStringLiteral("FILE"));
  const QCommandLineOption updateMandatoryOption(QStringLiteral("update-mandatory"),
                                                 QStringLiteral("The offered update is mandatory."));
  const QCommandLineOption updateNotesOption(QStringLiteral("update-notes"),
                                             QStringLiteral("The offered update's release notes."), QStringLiteral("TEXT"));
  parser.addOption(updateVersionOption);
  parser.addOption(updateInstallerOption);
  parser.addOption(updateMandatoryOption);
  parser.addOption(updateNotesOption);
  parser.addOption(integrationOption);
  parser.addOption(restaurantOption);
  parser.addOption(portOption);
  parser.addOption(seedOption);
  parser.addOption(partnerOption);
  parser.addOption(partnerDelayOption);
  // Exits the program by itself on --help or an unknown option, so the code below sees only
  // options declared above.
  parser.process(app);

  bool portOk = false;
  // toUInt reports text and negative numbers through portOk. The upper bound protects the later
  // cast to quint16, where 70000 would silently become 4464. Port 0 passes and asks for any free
  // port.
  const uint port = parser.value(portOption).toUInt(&portOk);
  if (!portOk || port > 65535) {
    std::fprintf(stderr, "invalid --port value\n");
    return 2;
  }

  // Declared outside the try block because the options below still change it before it moves into
  // the server.
  oklavo::sim::SimData data;
  try {
    data = parser.isSet(seedOption) ? oklavo::sim::SimData::fromFile(parser.value(seedOption))
                                    : oklavo::sim::SimData::demo();
  } catch (const oklavo::sim::SimDataError& error) {
    std::fprintf(stderr, "seed: %s\n", error.what());
    return 2;
  }

  {
    // Applied on top of the loaded data. "none", also the default, changes nothing, so an
    // integration type set by the seed stays; an unknown name is refused.
    const QString integration = parser.value(integrationOption);
    if (integration == QLatin1String("pavo")) {
      data.salesPoint.posIntegrationType = 2;
    } else if (integration == QLatin1String("kpay")) {
      data.salesPoint.posIntegrationType = 3;
    } else if (integration != QLatin1String("none")) {
      std::fprintf(stderr, "invalid --pos-integration value\n");
      return 2;
    }
  }

  // Overwrites the business type and the name whether they came from a seed file or from the demo
  // data, so it has to follow the loading.
  if (parser.isSet(restaurantOption)) {
    data.salesPoint.businessType = QStringLiteral("Restaurant");
    data.salesPoint.name = QStringLiteral("Oklavo Demo Lokanta");
  }

  // The pair must exist before sigaction below, because onSignal writes to it. A signal that comes
  // before the event loop runs is not lost: its byte waits in the socket until the notifier is
  // served.
  if (::socketpair(AF_UNIX, SOCK_STREAM, 0, signalPipe) != 0) {
    std::perror("socketpair");
    return 1;
  }
  // Runs in the event loop and not in the signal handler, so quitting here is not bound to
  // async-signal-safe calls.
  QSocketNotifier notifier(signalPipe[1], QSocketNotifier::Read);
  QObject::connect(&notifier, &QSocketNotifier::activated, &app, [] { QCoreApplication::quit(); });
  struct sigaction action = {};
  action.sa_handler = onSignal;
  sigemptyset(&action.sa_mask);
  // System calls interrupted by one of these signals are restarted where the system allows it,
  // instead of failing with EINTR.
  action.sa_flags = SA_RESTART;
  sigaction(SIGINT, &action, nullptr);
  sigaction(SIGTERM, &action, nullptr);

  // From here on `data` is moved from; read it through the server.
  oklavo::sim::BackendServer server(std::move(data));
  // This one book is handed to the catalogue, table, hub, history, payment hub and dashboard
  // registrations, so they work on the same baskets.
  auto baskets = oklavo::sim::registerBasketEndpoints(server);
  oklavo::sim::registerCatalogueEndpoints(server, baskets);
  oklavo::sim::registerTableEndpoints(server, baskets);
  // The reference stays valid as long as the server, which owns the hubs; registerPaymentHubs
  // below needs it.
  auto& hubs = oklavo::sim::registerHubEndpoints(server, baskets);
  oklavo::sim::registerDeviceEndpoints(server);
  oklavo::sim::registerDiagnosticsEndpoints(server);
  const auto updates = oklavo::sim::registerUpdateEndpoints(server);
  QByteArray offeredInstaller;
  // True when exactly one of the two is given. --update-mandatory and --update-notes are read only
  // when a version is set and are ignored without one.
  if (parser.isSet(updateVersionOption) != parser.isSet(updateInstallerOption)) {
    std::fprintf(stderr, "--update-version and --update-installer go together\n");
    return 2;
  }
  if (parser.isSet(updateInstallerOption)) {
    QFile installer(parser.value(updateInstallerOption));
    if (!installer.open(QIODevice::ReadOnly)) {
      std::fprintf(stderr, "cannot read the update installer %s\n", qPrintable(installer.fileName()));
      return 2;
    }
    // The whole installer is held in memory, so an unreadable file stops the program before it
    // listens, and the bytes are ready for the offer made after that.
    offeredInstaller = installer.readAll();
  }
  oklavo::sim::registerLoginEndpoints(server);
  auto ledger = oklavo::sim::registerSaleEndpoints(server);
  // Must follow both registrations: it connects the ledger's bookings to the states of the sales
  // in the book.
  oklavo::sim::linkSalesToBaskets(ledger, baskets);
  // The history lists every sale the ledger books.
  oklavo::sim::registerHistoryEndpoints(server, ledger, baskets);
  // Every sale the ledger books, on the standard output, so a try-out sees
  // what reached the back-end (a repeated commit books nothing new).
  ledger->onBooked.push_back([](const oklavo::sim::SimSaleCommit& commit) {
    std::printf("ledger: sale %s booked %s, %d payment(s)\n", qPrintable(commit.saleId),
                commit.isSuccessPayment ? "paid" : "not paid", commit.addedPaymentCount);
    // Standard output is block buffered when it goes to a pipe or file; without the flush a
    // booking would show up there late.
    std::fflush(stdout);
  });
  // The demo sales point's POS till is played here: a card collection an
  // external device starts over the collection hub is paid.
  oklavo::sim::registerPaymentHubs(server, hubs, baskets, ledger).collectionPosAnswer =
      oklavo::sim::SimPaymentHubs::PosAnswer::paid;
  {
    // The local pointer may go at the end of this block, since the partner routes hold their own
    // shared references to the service.
    auto partner = oklavo::sim::registerPartnerEndpoints(server);
    oklavo::sim::SimPartnerScript script;
    const QString outcome = parser.value(partnerOption);
    using Outcome = oklavo::sim::SimPartnerScript::Outcome;
    const std::pair<const char*, Outcome> outcomes[] = {
        {"success", Outcome::success}, {"failure", Outcome::failure}, {"cancel", Outcome::cancel}, {"never", Outcome::never}};
    // Needed because an unmatched name leaves the script's preset outcome in place, which could
    // not be told from a chosen one.
    bool known = false;
    for (const auto& [name, value] : outcomes) {
      if (outcome == QLatin1String(name)) {
        script.outcome = value;
        known = true;
      }
    }
    bool delayOk = false;
    // toInt gives 0 for unreadable text, so delayOk is what separates "abc" from a real delay of
    // 0. Negative delays are refused as well.
    script.delayMs = parser.value(partnerDelayOption).toInt(&delayOk);
    if (!known || !delayOk || script.delayMs < 0) {
      std::fprintf(stderr, "invalid --partner-outcome or --partner-delay-ms value\n");
      return 2;
    }
    partner->scriptEvery(script);
  }
  oklavo::sim::registerSalesPointEndpoints(server);
  oklavo::sim::registerCustomerEndpoints(server);
  oklavo::sim::registerFinancialAccountEndpoints(server);
  oklavo::sim::registerScaleSettingsEndpoints(server);
  oklavo::sim::registerDashboardEndpoints(server, baskets);
  oklavo::sim::registerWeatherEndpoints(server);
  // Comes after the registrations, so the routes are in place before the first connection. It
  // fails when the port is already taken, for example.
  if (!server.listen(static_cast<quint16>(port))) {
    std::fprintf(stderr, "cannot listen on 127.0.0.1:%u\n", port);
    return 1;
  }
  // The offer takes the base URL, and with --port 0 the port is known only once the server
  // listens.
  if (parser.isSet(updateVersionOption)) {
    updates->offer(server.baseUrl(), parser.value(updateVersionOption), offeredInstaller,
                   parser.isSet(updateMandatoryOption), parser.value(updateNotesOption));
    std::printf("oklavo_backend_sim offers the update %s (%lld bytes)\n", qPrintable(parser.value(updateVersionOption)),
                static_cast<long long>(offeredInstaller.size()));
  }
  std::printf("oklavo_backend_sim listening on %s\n", qPrintable(server.baseUrl()));
  // Sends out the update line above too, so a script reading the output through a pipe can wait
  // for the address.
  std::fflush(stdout);
  return QCoreApplication::exec();
}
