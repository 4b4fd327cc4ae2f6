#include "core/barcode/hid_barcode_key_listener.h"

#include <QCoreApplication>
#include <QKeyEvent>

#include "core/utils/clock.h"

namespace oklavo {

HidBarcodeKeyListener::HidBarcodeKeyListener(CodeSink sink, Clock* clock, QObject* parent)
    : QObject(parent), sink_(std::move(sink)), clock_(clock) {}

void HidBarcodeKeyListener::start() {
  if (started_) return;
  started_ = true;
  if (auto* app = QCoreApplication::instance()) app->installEventFilter(this);
}

bool HidBarcodeKeyListener::eventFilter(QObject* watched, QEvent* event) {
  // A key press reaches the window first and is then handed on to the item
  // that has the focus: count it once, at the window.
  if (event->type() == QEvent::KeyPress && watched && watched->isWindowType()) {
    onKeyEvent(*static_cast<QKeyEvent*>(event));
  }
  return false;
}

void HidBarcodeKeyListener::onKeyEvent(const QKeyEvent& event) {
  if (event.type() != QEvent::KeyPress || event.isAutoRepeat()) return;
  if (event.key() == Qt::Key_Return || event.key() == Qt::Key_Enter) {
    flushOnEnter();
    return;
  }
  const QString text = event.text();
  if (text.isEmpty()) return;
  for (const QChar c : text) {
    // Modifier, navigation and editing keys carry no character of a code.
    if (!c.isPrint() && !c.isSpace()) return;
    if (c.unicode() < 0x20) return;
  }
  const qint64 now = clockOr(clock_).steadyMs();
  if (lastKeyMs_) {
    const qint64 gap = now - *lastKeyMs_;
    if (gap > kRestartGapMs) {
      reset();
    } else if (gap > kInterKeyLimitMs) {
      typedByHand_ = true;
    }
  }
  buffer_ += text;
  lastKeyMs_ = now;
}

void HidBarcodeKeyListener::flushOnEnter() {
  const QString code = buffer_.trimmed();
  const bool qualifies = !typedByHand_ && code.size() >= kMinimumLength;
  reset();
  if (qualifies && sink_) sink_(code);
}

void HidBarcodeKeyListener::reset() {
  buffer_.clear();
  lastKeyMs_.reset();
  typedByHand_ = false;
}

}  // namespace oklavo

#include "moc_hid_barcode_key_listener.cpp"
