#pragma once
// Renders QML offscreen to PNG files for looking at views in tests. The
// pictures go to $OKLAVO_SCREENSHOT_DIR, else to "screenshots" in the build
// folder; they are never part of the sources.

#include <QColor>
#include <QImage>
#include <QSize>
#include <QString>
#include <QUrl>
#include <chrono>
#include <functional>

class QQmlEngine;
class QQuickItem;
class QQuickWindow;

namespace oklavo::testing {

struct ScreenshotOptions {
  QSize size{800, 600};
  QColor background{Qt::white};
  // Runs on the fresh engine before the component is created (register
  // types, image providers, context properties).
  std::function<void(QQmlEngine&)> prepareEngine;
  // Rendering waits until this holds for the root item (for example until
  // pictures have loaded), then one more frame; none waits for the first frame.
  std::function<bool(QQuickItem*)> ready;
  // Generous: a view that waits on the simulated back-end (sign-in, a page
  // of records) may take seconds on a busy machine; a view that never gets
  // ready fails only later.
  std::chrono::milliseconds timeout{std::chrono::seconds(20)};
};

struct Screenshot {
  QImage image;    // null on failure
  QString path;    // the PNG written (empty when not written)
  QString error;   // what went wrong
};

// Asks `window` for a new frame and waits until it is on screen, so that
// everything changed before the call (polish, deferred layout) is drawn.
// False when no frame came within `timeout`.
bool waitForFrame(QQuickWindow* window, std::chrono::milliseconds timeout = std::chrono::seconds(2));

// The folder the PNGs go to (created when missing).
QString screenshotDir();

// Renders QML source text whose root is an Item, sized to `options.size`,
// and writes "<screenshotDir>/<name>.png". `baseUrl` resolves relative imports.
Screenshot renderQml(const QByteArray& qml, const QString& name, const ScreenshotOptions& options = {},
                     const QUrl& baseUrl = QUrl(QStringLiteral("qrc:/oklavo/screenshot.qml")));
// The same for a QML file (qrc: or file: URL).
Screenshot renderQmlFile(const QUrl& file, const QString& name, const ScreenshotOptions& options = {});

}  // namespace oklavo::testing
