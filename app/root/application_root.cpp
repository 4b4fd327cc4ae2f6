#include "app/root/application_root.h"

#include <QQmlApplicationEngine>
#include <QQmlContext>
#include <algorithm>

#include "app/bootstrap/app_bootstrap.h"
#include "app/cubit/app_theme_cubit.h"
#include "app/kit/qml_registration.h"
#include "app/navigation/app_navigator.h"
#include "core/config/locator.h"
#include "core/router/app_router.h"
#include "core/router/route_observers.h"

namespace oklavo {

ApplicationRoot::ApplicationRoot(ClientType clientType, Hooks hooks, QObject* parent)
    : QObject(parent), clientType_(clientType), hooks_(std::move(hooks)) {
  tracker_ = std::make_shared<VisibleRouteTracker>([this](const QString& name) { onVisibleRouteChanged(name); });
  systemUiTimer_.setSingleShot(true);
  systemUiTimer_.setInterval(kSystemUiReapplyMs);
  connect(&systemUiTimer_, &QTimer::timeout, this, [this] { applySystemUiForClient(); });
}

ApplicationRoot::~ApplicationRoot() = default;

void ApplicationRoot::attach(AppRouter& router) {
  router.addObserver(tracker_);
  router.addObserver(std::make_shared<AppRouteObserver>());
  router.start();
}

void ApplicationRoot::show() {
  engine_ = std::make_unique<QQmlApplicationEngine>();
  AppNavigator::exposeTo(*engine_->rootContext());
  auto& registry = Locator::instance();
  registerKitQmlTypes(*engine_, registry.isRegistered<AppThemeCubit>() ? registry.get<AppThemeCubit>().get() : nullptr);
  engine_->rootContext()->setContextProperty(QStringLiteral("applicationRoot"), this);
  engine_->load(QUrl(QStringLiteral("qrc:/oklavo/Root.qml")));
}

QString ApplicationRoot::visibleRouteName() const { return tracker_->visibleRouteName().value_or(QString()); }

double ApplicationRoot::onscreenKeyboardWidth(double screenWidth) { return std::min(screenWidth / 2.0, 600.0); }

void ApplicationRoot::onVisibleRouteChanged(const QString& name) {
  Q_EMIT visibleRouteNameChanged();
  if (updateCheckStarted_) return;
  if (name == QLatin1String("SplashRoute")) return;
  updateCheckStarted_ = true;
  if (hooks_.updateCheck) hooks_.updateCheck();
}

void ApplicationRoot::onSystemOverlaysChanged(bool visible) {
  systemUiTimer_.stop();
  if (visible) systemUiTimer_.start();
}

void ApplicationRoot::applySystemUiForClient() {
  if (hooks_.applySystemUi) {
    hooks_.applySystemUi(clientType_ == ClientType::POS ? SystemUiMode::ImmersiveSticky
                                                        : SystemUiMode::ManualTopOverlay);
  }
}

}  // namespace oklavo
