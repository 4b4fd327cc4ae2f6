#pragma once
// The one entry of the application library that the program `Oklavo` looks
// up (QLibrary) after it has put its splash frame on screen. The program
// links nothing of the till: it holds the profile's lock, decides the
// scene-graph back-end and shows the splash with Qt Quick alone, then hands
// all of it here. This header is shared by both sides; both are built
// together, so the record is plain C++.

#include <QString>
#include <QStringList>

#include "kit/platform/scene_graph_backend.h"

class QQmlEngine;
class QQuickItem;
class QQuickWindow;

namespace oklavo {

inline constexpr int kTillHostVersion = 1;
inline constexpr char kTillHostEntrySymbol[] = "oklavo_till_host_main";

struct TillHostStart {
  enum class Lock {
    held,           // this process holds the profile
    unwritable,     // the lock file could not be written: the till opens anyway
    heldByAnother,  // a running till holds it: hand the arguments over and end
  };

  int version = kTillHostVersion;
  QStringList arguments;  // without the program's name
  Lock lock = Lock::held;
  QString lockPath;
  // The window that shows the splash, its engine and the splash's item,
  // given over to the till; null when nothing is shown (a second start).
  QQuickWindow* window = nullptr;
  QQmlEngine* engine = nullptr;
  QQuickItem* splash = nullptr;
  // What the program applied before it made the window.
  SceneGraphBackend::Decision sceneGraph;
  // Gives the profile up, starts the till again with the same arguments and
  // ends this one; false (and the till runs on) when the new one cannot be
  // started. Null where the program cannot restart the till.
  bool (*restart)(void* context) = nullptr;
  void* restartContext = nullptr;
};

// Starts the till (or hands over to the running one). Returns the process's
// exit code when it is to end now, or -1 when the event loop is to run.
using TillHostEntry = int (*)(TillHostStart* start);

}  // namespace oklavo
