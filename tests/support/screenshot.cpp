/*
 * Loads QML into an engine of its own, shows the root item in a window, waits for drawn frames and
 * saves the grabbed picture as a PNG. The two public render functions differ only in how they fill
 * the component; one shared helper does the rest and reports a failure through the result's error
 * text. The wait for a frame of a caller's own window rests on the same counting of swapped
 * frames.
 */
#include "tests/support/screenshot.h"

#include <QCoreApplication>
#include <QDir>
#include <QEventLoop>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTimer>
#include <memory>

#include "tests/support/async.h"

namespace oklavo::testing {

namespace {

Screenshot render(const std::function<void(QQmlComponent&)>& load, const QString& name,
                  const ScreenshotOptions& options) {
  Screenshot shot;
  QQmlEngine engine;
  if (options.prepareEngine) options.prepareEngine(engine);
  QQmlComponent component(&engine);
  load(component);
  if (component.isLoading()) {
    waitUntil([&] { return !component.isLoading(); }, options.timeout);
  }
  if (!component.isReady()) {
    shot.error = component.errorString();
    return shot;
  }
  QQuickWindow window;
  window.setColor(options.background);
  window.resize(options.size);
  // Creation is split so that the item has its window and size before completeCreate() runs the
  // completion handlers, which then see the final geometry. The object is declared after the
  // window, so on an early return it is destroyed first.
  std::unique_ptr<QObject> object(component.beginCreate(engine.rootContext()));
  auto* item = qobject_cast<QQuickItem*>(object.get());
  if (!item) {
    // beginCreate() has to be paired with completeCreate(), even for an object that is about to be
    // dropped.
    component.completeCreate();
    shot.error = QStringLiteral("the root object is not an Item");
    return shot;
  }
  item->setParentItem(window.contentItem());
  item->setSize(QSizeF(options.size));
  component.completeCreate();
  window.show();

  int frames = 0;
  QObject::connect(&window, &QQuickWindow::frameSwapped, &window, [&] { ++frames; });
  if (!waitUntil([&] { return frames > 0 && (!options.ready || options.ready(item)); }, options.timeout)) {
    shot.error = QStringLiteral("the view did not get ready in time");
    return shot;
  }
  // One more frame so that the last changes are on screen, and the grab
  // happens inside the running event loop.
  const int seen = frames;
  window.contentItem()->update();
  // The result is ignored: after half a second without a further frame the grab goes ahead with
  // what is there.
  waitUntil([&] { return frames > seen; }, std::chrono::milliseconds(500));
  QEventLoop loop;
  QTimer::singleShot(0, &loop, [&] {
    shot.image = window.grabWindow();
    loop.quit();
  });
  loop.exec();
  object.reset();

  if (shot.image.isNull()) {
    shot.error = QStringLiteral("the window could not be grabbed");
    return shot;
  }
  const QString path = screenshotDir() + QLatin1Char('/') + name + QStringLiteral(".png");
  if (shot.image.save(path)) {
    shot.path = path;
  } else {
    shot.error = QStringLiteral("cannot write ") + path;
  }
  return shot;
}

}  // namespace

bool waitForFrame(QQuickWindow* window, std::chrono::milliseconds timeout) {
  if (!window || !window->isExposed()) return false;
  int frames = 0;
  // The handler counts into a local variable, so it must be disconnected before returning; the
  // window may outlive this call.
  const QMetaObject::Connection counting =
      QObject::connect(window, &QQuickWindow::frameSwapped, window, [&] { ++frames; });
  drainEvents();
  window->update();
  const bool drawn = waitUntil([&] { return frames > 0; }, timeout);
  QObject::disconnect(counting);
  return drawn;
}

QString screenshotDir() {
  QString dir = qEnvironmentVariable("OKLAVO_SCREENSHOT_DIR");
  if (dir.isEmpty()) {
    // The test programs live in <build>/tests.
    dir = QCoreApplication::applicationDirPath() + QStringLiteral("/../screenshots");
  }
  // Folds the "..", so /b/tests/../screenshots becomes /b/screenshots.
  dir = QDir::cleanPath(dir);
  QDir().mkpath(dir);
  return dir;
}

Screenshot renderQml(const QByteArray& qml, const QString& name, const ScreenshotOptions& options,
                     const QUrl& baseUrl) {
  return render([&](QQmlComponent& c) { c.setData(qml, baseUrl); }, name, options);
}

Screenshot renderQmlFile(const QUrl& file, const QString& name, const ScreenshotOptions& options) {
  return render([&](QQmlComponent& c) { c.loadUrl(file); }, name, options);
}

}  // namespace oklavo::testing
