#pragma once
// The start of the till as the program `Oklavo` makes it, in two stages so
// that the first frame is not kept waiting for the till's own code: first
// the profile's lock and the splash frame, with Qt Quick alone; then, once
// that frame is on screen, the application library (QLibrary), whose one
// entry (app/till_host_entry.h) takes the window over and starts the till
// in it. A second start on a profile a running till holds shows nothing: it
// loads the library at once to hand its arguments over, and ends.

#include <QLibrary>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <optional>

#include "kit/platform/scene_graph_backend.h"
#include "app/till_host_entry.h"
#include "core/utils/till_instance_lock.h"

class QQmlEngine;
class QQuickItem;
class QQuickWindow;

namespace oklavo::host {

class TillHost {
 public:
  // `libraryPath`: the application library, relative to the program's folder
  // unless absolute.
  explicit TillHost(QString libraryPath);
  ~TillHost();
  TillHost(const TillHost&) = delete;
  TillHost& operator=(const TillHost&) = delete;

  // Needs the GUI application object. The exit code when the program is to
  // end now; none when the event loop is to run, which loads the till after
  // the splash's first frame.
  std::optional<int> start(const QStringList& arguments);

  // The splash's window until the till takes it over (then the till's).
  QQuickWindow* window() const;

  // The till's restart request: the profile's lock is given up, the program
  // started again with the arguments of this start, detached, and the event
  // loop ended with 0. False when the program cannot be started (the lock is
  // taken back and the till runs on).
  bool relaunch();
  // The program that is started again; this program unless set.
  void setRelaunchProgram(const QString& program) { relaunchProgram_ = program; }
  // `relaunch` of the host `context` points to, for the till.
  static bool relaunchHost(void* context);

 private:
  // Loads the library and finds its entry; false (and a line on standard
  // error) when either fails.
  bool loadLibrary();
  void loadTill();

  QString libraryPath_;
  QLibrary library_;
  TillHostEntry entry_ = nullptr;
  TillInstanceLock lock_;
  TillHostStart::Lock lockState_ = TillHostStart::Lock::held;
  QStringList arguments_;
  SceneGraphBackend::Decision sceneGraph_;
  QPointer<QQuickWindow> window_;
  QQmlEngine* engine_ = nullptr;
  QQuickItem* splash_ = nullptr;
  bool handedOver_ = false;
  QString relaunchProgram_;
};

}  // namespace oklavo::host
