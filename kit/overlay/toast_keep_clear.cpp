/*
 * Works out how far a toast must rise so that it covers no marked control. Marks and lanes enter
 * themselves in two process-wide lists, which have no lock and so belong to the GUI thread. A mark
 * that appears, goes, moves or changes window queues a `recompute` in the active lanes; a lane
 * also recomputes when its inputs change and after each frame of its window. `recompute` collects
 * the visible marks, has `liftAbove` find the free place and signals only a changed result.
 */
#include "kit/overlay/toast_keep_clear.h"

#include <QQuickWindow>
#include <algorithm>
#include <vector>

namespace oklavo {

namespace {

// Plain pointers are enough, since each mark takes itself out in its destructor.
std::vector<ToastKeepClear*>& marks() {
  static std::vector<ToastKeepClear*> list;
  return list;
}

std::vector<QPointer<ToastLane>>& lanes() {
  static std::vector<QPointer<ToastLane>> list;
  return list;
}

// Each lane looks again once the change is done (layouts included).
void marksChanged() {
  auto& list = lanes();
  // Lanes do not take themselves out of the list; their guarded pointers turn null and are dropped
  // here.
  list.erase(std::remove_if(list.begin(), list.end(), [](const QPointer<ToastLane>& lane) { return !lane; }), list.end());
  for (const QPointer<ToastLane>& lane : list) {
    if (lane->active()) QMetaObject::invokeMethod(lane.data(), &ToastLane::recompute, Qt::QueuedConnection);
  }
}

}  // namespace

ToastKeepClear::ToastKeepClear(QQuickItem* parent) : QQuickItem(parent) {
  marks().push_back(this);
  marksChanged();
}

ToastKeepClear::~ToastKeepClear() {
  auto& list = marks();
  list.erase(std::remove(list.begin(), list.end(), this), list.end());
  marksChanged();
}

QList<QRectF> ToastKeepClear::shownIn(const QQuickWindow* window) {
  QList<QRectF> places;
  for (ToastKeepClear* mark : marks()) {
    if (!window || mark->window() != window || !mark->isVisible() || mark->width() <= 0 || mark->height() <= 0) continue;
    // Scene coordinates include the offsets of all parents, so marks in different pages can be
    // compared with the toast.
    const QRectF place = mark->mapRectToScene(QRectF(0, 0, mark->width(), mark->height()));
    // A page slid out of the window keeps its controls, unseen.
    if (!place.intersects(QRectF(0, 0, window->width(), window->height()))) continue;
    places << place;
  }
  return places;
}

void ToastKeepClear::geometryChange(const QRectF& now, const QRectF& before) {
  QQuickItem::geometryChange(now, before);
  marksChanged();
}

void ToastKeepClear::itemChange(ItemChange change, const ItemChangeData& data) {
  QQuickItem::itemChange(change, data);
  // Showing, hiding and moving to another window leave the geometry as it is, so `geometryChange`
  // would miss them.
  if (change == ItemVisibleHasChanged || change == ItemSceneChange) marksChanged();
}

ToastLane::ToastLane(QObject* parent) : QObject(parent) {
  lanes().push_back(this);
  connect(this, &ToastLane::inputChanged, this, &ToastLane::recompute);
}

void ToastLane::setItem(QQuickItem* item) {
  if (item_ == item) return;
  if (item_) disconnect(item_, nullptr, this, nullptr);
  item_ = item;
  // The item may get its window only later, or change it, and the frame connection must move
  // along.
  if (item_) connect(item_, &QQuickItem::windowChanged, this, [this] { follow(); });
  follow();
  Q_EMIT inputChanged();
}

void ToastLane::setActive(bool active) {
  if (active_ == active) return;
  active_ = active;
  follow();
  Q_EMIT inputChanged();
}

// While active, each frame of the window may have moved the page beneath
// (a resize, a page turned): look again after it.
void ToastLane::follow() {
  QQuickWindow* window = active_ && item_ ? item_->window() : nullptr;
  // Nothing to do when this window is already followed, or when there was none and still is none.
  if (window == window_ && (frames_ || !window)) return;
  disconnect(frames_);
  window_ = window;
  if (window) {
    // With threaded rendering the signal comes from the render thread; the queued connection runs
    // `recompute` in the lane's own thread.
    frames_ = connect(window, &QQuickWindow::frameSwapped, this, &ToastLane::recompute, Qt::QueuedConnection);
  }
}

// With bottom 700, height 50 and marks at 640 to 720 and 560 to 600, the edge rises to 632, then
// to 552, and the lift is 148. A mark that raised the box lies below it from then on and cannot
// raise it again, so the rounds are bounded by the number of marks.
qreal ToastLane::liftAbove(const QList<QRectF>& kept, qreal left, qreal right, qreal bottom, qreal boxHeight) {
  qreal lower = bottom;
  // Each rise may meet a control higher up; a handful of marks at most.
  for (qsizetype round = 0; round <= kept.size(); ++round) {
    bool moved = false;
    for (const QRectF& place : kept) {
      const bool across = place.left() < right && place.right() > left;
      const bool covered = place.top() - kGap < lower && place.bottom() + kGap > lower - boxHeight;
      if (across && covered) {
        lower = place.top() - kGap;
        moved = true;
      }
    }
    if (!moved) break;
  }
  return bottom - lower;
}

void ToastLane::recompute() {
  qreal lift = 0;
  if (active_ && item_ && item_->window()) {
    const QPointF bottomLeft = item_->mapToScene(QPointF(left_, bottom_));
    const QPointF bottomRight = item_->mapToScene(QPointF(right_, bottom_));
    // The result is then capped: with the bottom at 100 and a height of 80, the lift is at most
    // 12, even if a control stays covered.
    lift = liftAbove(ToastKeepClear::shownIn(item_->window()), bottomLeft.x(), bottomRight.x(), bottomLeft.y(), boxHeight_);
    // Never above the window's top.
    lift = std::min(lift, std::max<qreal>(0, bottomLeft.y() - boxHeight_ - kGap));
  }
  // One is added because a fuzzy comparison does not work against zero. Without this check each
  // frame would signal the same lift again.
  if (qFuzzyCompare(lift + 1, lift_ + 1)) return;
  lift_ = lift;
  Q_EMIT liftChanged();
}

}  // namespace oklavo

#include "moc_toast_keep_clear.cpp"
