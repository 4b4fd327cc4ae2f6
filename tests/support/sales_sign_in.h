#pragma once
// The running application signed in (the demo till and its first user) and
// on the sales screen with the catalogue loaded.

#include <QString>

#include "core/cache/token_cache.h"
#include "feature/sales/view/sales_screen_view_model.h"
#include "testing/backend/sim_sessions.h"
#include "tests/support/running_app.h"

namespace oklavo::testing {

// On the user sign-in of a signed-in till: signs its first user in with the
// demo PIN, up to home; false (with the step that failed in `failure`)
// otherwise. The user list may take a while on a machine that is busy
// starting the application.
inline bool signInFirstUser(QString& failure) {
  using namespace std::chrono_literals;
  QObject* user = nullptr;
  if (!waitUntil([&] { return (user = findVisible("userSignInViewModel")) != nullptr; }, 15s) ||
      !waitUntil([&] { return user->property("users").toList().size() == 3; }, 10s)) {
    failure = QStringLiteral("user sign-in screen");
    return false;
  }
  QMetaObject::invokeMethod(user, "selectUser", Q_ARG(QVariant, user->property("users").toList().front()));
  user->setProperty("pin", QStringLiteral("1234"));
  QMetaObject::invokeMethod(user, "submit");
  if (!waitUntil([] { return topRoute() == QLatin1String("HomeRoute"); }, 10s)) {
    failure = QStringLiteral("home, on ") + topRoute();
    return false;
  }
  return true;
}

// Starts the application and signs the demo till and its first user in, up
// to home; false (with the step that failed in `failure`) otherwise.
inline bool startOnHome(SimulatedBackend& backend, QString& failure) {
  using namespace std::chrono_literals;
  startApp(backend, false);
  auto tokens = Locator::instance().get<TokenCache>();
  awaitTask(tokens->clearAllTokens());
  if (!awaitTask(tokens->setPosToken(sim::SimSessions::of(backend.server).issueTillToken(QStringLiteral("4827153"))))) {
    failure = QStringLiteral("till token");
    return false;
  }
  return signInFirstUser(failure);
}

// Starts the application and brings it to the sales screen; its view model,
// or null (with the step that failed in `failure`).
inline SalesScreenViewModel* startOnSalesScreen(SimulatedBackend& backend, QString& failure) {
  using namespace std::chrono_literals;
  if (!startOnHome(backend, failure)) return nullptr;
  QObject* entry = nullptr;
  if (!waitUntil([&] { return (entry = findVisible("homeSalesButton")) != nullptr; }, 5s) || !clickItem(entry) ||
      !waitUntil([] { return topRoute() == QLatin1String("SalesRoute"); }, 5s)) {
    failure = QStringLiteral("sales screen, on ") + topRoute();
    return nullptr;
  }
  SalesScreenViewModel* screen = nullptr;
  if (!waitUntil([&] {
        screen = qobject_cast<SalesScreenViewModel*>(findVisible("salesScreenViewModel"));
        return screen && screen->catalogueKind() == QStringLiteral("loaded") && screen->products()->count() > 0;
      }, 10s)) {
    failure = QStringLiteral("catalogue");
    return nullptr;
  }
  return screen;
}

}  // namespace oklavo::testing
