#include "host/till_host.h"

#include <QCoreApplication>
#include <QDir>
#include <QProcess>
#include <QQmlApplicationEngine>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQmlProperty>
#include <QQuickItem>
#include <QQuickWindow>
#include <cstdio>

#include "kit/platform/till_window.h"

// The host's QML module (host/CMakeLists.txt): the kit's start picture.
void qml_register_types_OklavoHost();

namespace oklavo::host {

namespace {

void writeError(const QString& line) {
  std::fprintf(stderr, "%s\n", line.toLocal8Bit().constData());
  std::fflush(stderr);
}

}  // namespace

TillHost::TillHost(QString libraryPath) : libraryPath_(std::move(libraryPath)) {}

QQuickWindow* TillHost::window() const { return window_.data(); }

TillHost::~TillHost() {
  // Not handed over (the library did not load): the splash goes with the
  // host, the items before their window, the window before the engine.
  if (handedOver_) return;
  delete splash_;
  delete window_.data();
  delete engine_;
}

std::optional<int> TillHost::start(const QStringList& arguments) {
  arguments_ = arguments;
  // One till per profile: whoever holds the profile's lock is the till.
  if (!lock_.tryLock()) {
    lockState_ = lock_.heldByAnother() ? TillHostStart::Lock::heldByAnother : TillHostStart::Lock::unwritable;
  }
  if (lockState_ == TillHostStart::Lock::heldByAnother) {
    if (!loadLibrary()) return 1;
    TillHostStart start;
    start.arguments = arguments_;
    start.lock = lockState_;
    start.lockPath = lock_.path();
    const int code = entry_(&start);
    return code < 0 ? 1 : code;
  }

  // Before the first window: the back-end the till would choose.
  sceneGraph_ = SceneGraphBackend::decideForThisMachine();
  SceneGraphBackend::apply(sceneGraph_);
  qml_register_types_OklavoHost();
  // The till's engine from here on (it takes it over with the window).
  engine_ = new QQmlApplicationEngine();
  window_ = till_window::create();
  QQmlComponent component(engine_, QUrl(QStringLiteral("qrc:/OklavoHost/SplashPicture.qml")));
  QObject* made = component.isReady()
                      ? component.createWithInitialProperties(
                            {{QStringLiteral("logo"), QUrl(QStringLiteral("qrc:/assets/images/img_logo_with_text.png"))}})
                      : nullptr;
  splash_ = qobject_cast<QQuickItem*>(made);
  if (splash_) {
    splash_->setParentItem(window_->contentItem());
    QQmlProperty(splash_, QStringLiteral("anchors.fill")).write(QVariant::fromValue<QQuickItem*>(window_->contentItem()));
  } else {
    delete made;
    // The till still starts; its own splash is the first thing it shows.
    for (const QQmlError& error : component.errors()) writeError(error.toString());
  }
  till_window::placeFullScreen(*window_);
  // The first frame is on screen: now the till. Queued, since a threaded
  // render loop reports from its own thread, and only once: more frames may
  // be reported before the first report is delivered.
  auto once = std::make_shared<QMetaObject::Connection>();
  *once = QObject::connect(window_, &QQuickWindow::frameSwapped, window_, [this, once] {
    if (!*once) return;
    QObject::disconnect(*once);
    *once = {};
    loadTill();
  }, Qt::QueuedConnection);
  return std::nullopt;
}

bool TillHost::relaunch() {
  const QString program = relaunchProgram_.isEmpty() ? QCoreApplication::applicationFilePath() : relaunchProgram_;
  // The new till must find the profile free, or it would hand its arguments
  // back to this one and end.
  lock_.unlock();
  QProcess process;
  process.setProgram(program);
  process.setArguments(arguments_);
  process.setStandardInputFile(QProcess::nullDevice());
  if (!process.startDetached()) {
    writeError(QStringLiteral("Oklavo: the till could not be started again: ") + process.errorString());
    lock_.tryLock();
    return false;
  }
  QCoreApplication::exit(0);
  return true;
}

bool TillHost::relaunchHost(void* context) { return context && static_cast<TillHost*>(context)->relaunch(); }

bool TillHost::loadLibrary() {
  const QString path = QDir::isAbsolutePath(libraryPath_)
                           ? libraryPath_
                           : QDir(QCoreApplication::applicationDirPath()).filePath(libraryPath_);
  library_.setFileName(path);
  if (!library_.load()) {
    writeError(QStringLiteral("Oklavo: the application library could not be loaded: ") + library_.errorString());
    return false;
  }
  entry_ = reinterpret_cast<TillHostEntry>(library_.resolve(kTillHostEntrySymbol));
  if (!entry_) {
    writeError(QStringLiteral("Oklavo: the application library has no entry: ") + library_.errorString());
    return false;
  }
  return true;
}

void TillHost::loadTill() {
  if (!loadLibrary()) {
    QCoreApplication::exit(1);
    return;
  }
  TillHostStart start;
  start.arguments = arguments_;
  start.lock = lockState_;
  start.lockPath = lock_.path();
  start.window = window_;
  start.engine = engine_;
  start.splash = splash_;
  start.sceneGraph = sceneGraph_;
  start.restart = &TillHost::relaunchHost;
  start.restartContext = this;
  // The entry owns them from here, whatever it returns.
  handedOver_ = true;
  const int code = entry_(&start);
  if (code >= 0) QCoreApplication::exit(code);
}

}  // namespace oklavo::host
