#include "feature/splash/view/splash_view_model.h"

#include <QQuickItem>
#include <QQuickWindow>

#include "feature/splash/cubit/splash_cubit.h"

namespace oklavo {

namespace {

// The window the splash page is shown in: the view model is declared inside
// the page, so its first item ancestor is on that window.
QQuickWindow* windowOf(const QObject* object) {
  for (const QObject* up = object ? object->parent() : nullptr; up; up = up->parent()) {
    if (const auto* item = qobject_cast<const QQuickItem*>(up)) return item->window();
  }
  return nullptr;
}

}  // namespace

SplashViewModel::SplashViewModel(QObject* parent) : QObject(parent) {
  SplashDependencies deps = SplashDependencies::fromRegistry();
  // The width counts as it is when the splash decides, after its wait.
  deps.currentScreenWidth = [this] {
    if (QQuickWindow* window = windowOf(this)) return double(window->width());
    return cubit_->screenWidth();
  };
  cubit_ = std::make_unique<SplashCubit>(std::move(deps));
}

SplashViewModel::~SplashViewModel() { cubit_->close(); }

void SplashViewModel::start(double screenWidth) {
  if (started_) return;
  started_ = true;
  cubit_->setScreenWidth(screenWidth);
  cubit_->start();
  Q_EMIT startedChanged();
}

}  // namespace oklavo

#include "moc_splash_view_model.cpp"
