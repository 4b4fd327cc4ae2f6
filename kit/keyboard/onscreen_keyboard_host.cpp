#include "kit/keyboard/onscreen_keyboard_host.h"

#include <QCoreApplication>
#include <QKeyEvent>
#include <QPointerEvent>
#include <QQuickWindow>
#include <QTimer>
#include <vector>

#include "core/utils/clock.h"
#include "kit/widgets/item_teardown.h"

namespace oklavo {

namespace {

QString iconName(KeyboardIcon icon) {
  switch (icon) {
    case KeyboardIcon::None: return QString();
    case KeyboardIcon::SpaceBar: return QStringLiteral("space");
    case KeyboardIcon::TabArrow: return QStringLiteral("tab");
    case KeyboardIcon::CapsLock: return QStringLiteral("capslock");
    case KeyboardIcon::ReturnArrow: return QStringLiteral("return");
    case KeyboardIcon::UpArrow: return QStringLiteral("shift");
    case KeyboardIcon::BackspaceOutlined: return QStringLiteral("backspace");
  }
  return QString();
}

bool isMultiLine(const QObject* field) { return field && field->inherits("QQuickTextEdit"); }

int intProperty(const QObject* object, const char* name) { return object->property(name).toInt(); }

}  // namespace

OnscreenKeyboardHost::OnscreenKeyboardHost(QQuickItem* parent)
    : QQuickItem(parent), modes_(TurkishDesktopKeyboardLayout().modes()), mode_(KeyboardModes::defaultMode) {}

OnscreenKeyboardHost::~OnscreenKeyboardHost() {
  // A field inside that holds the focus would lose it only while the item
  // part of this host is taken apart, after this object's own members are
  // gone, and its binding would then detach from a half-destroyed host.
  // Take the focus out now, while the host is whole.
  if (QQuickWindow* w = window()) {
    QQuickItem* focus = w->activeFocusItem();
    if (focus && isAncestorOf(focus)) focus->setFocus(false);
  }
  disconnect(fieldDestroyed_);
  // The keyboard scopes below look their host up when their place changes.
  releaseItemTree(*this);
}

// An item in a popup (a sheet or menu the window's overlay draws, outside the
// page's tree) has the first host of its window once the popup is shown; a
// closed popup's items have none yet.
OnscreenKeyboardHost* OnscreenKeyboardHost::findFrom(const QQuickItem* item) {
  bool inPopup = false;
  for (QQuickItem* it = const_cast<QQuickItem*>(item); it; it = it->parentItem()) {
    if (auto* host = qobject_cast<OnscreenKeyboardHost*>(it)) return host;
    if (it->inherits("QQuickPopupItem")) inPopup = true;
  }
  if (!inPopup || !item->window()) return nullptr;
  // The window's hosts breadth first: the one around the pages comes first.
  QList<QQuickItem*> queue{item->window()->contentItem()};
  for (qsizetype i = 0; i < queue.size(); ++i) {
    if (auto* host = qobject_cast<OnscreenKeyboardHost*>(queue[i])) return host;
    queue.append(queue[i]->childItems());
  }
  return nullptr;
}

bool OnscreenKeyboardHost::isEditableText(const QObject* object) {
  return object && (object->inherits("QQuickTextInput") || object->inherits("QQuickTextEdit"));
}

void OnscreenKeyboardHost::suppressPlatformInputMethod(QQuickItem* field, bool suppress) {
  if (!field) return;
  // The text items switch the flag back on with `readOnly`; restoring follows
  // their own rule.
  const bool readOnly = field->property("readOnly").toBool();
  field->setFlag(QQuickItem::ItemAcceptsInputMethod, !suppress && !readOnly);
  if (suppress) {
    const auto hints = Qt::InputMethodHints(field->property("inputMethodHints").toInt());
    field->setProperty("inputMethodHints", int(hints | Qt::ImhNoAutoUppercase | Qt::ImhNoPredictiveText));
  }
}

QStringList OnscreenKeyboardHost::modeNames() const {
  QStringList names;
  for (const auto& [name, mode] : modes_) names << name;
  return names;
}

QVariantList OnscreenKeyboardHost::rows() const {
  QVariantList result;
  const KeyboardMode& mode = modes_.at(mode_);
  for (int r = 0; r < int(mode.size()); ++r) {
    const KeyboardRow& keys = mode[size_t(r)];
    const std::vector<double> shares = keyWidths(keys, 1.0);
    QVariantList row;
    for (int c = 0; c < int(keys.size()); ++c) {
      const KeyboardKey& key = keys[size_t(c)];
      row.append(QVariantMap{
          {QStringLiteral("row"), r},
          {QStringLiteral("column"), c},
          {QStringLiteral("isAction"), key.isAction()},
          {QStringLiteral("action"), key.action},
          {QStringLiteral("icon"), iconName(key.icon)},
          {QStringLiteral("weight"), key.widthWeight},
          {QStringLiteral("share"), shares[size_t(c)]},
          {QStringLiteral("sticky"), key.sticky},
      });
    }
    result.append(QVariant(row));
  }
  return result;
}

QVariantList OnscreenKeyboardHost::keyFaces() const {
  QVariantList result;
  for (const KeyboardRow& keys : modes_.at(mode_)) {
    QVariantList row;
    for (const KeyboardKey& key : keys) {
      row.append(QVariantMap{{QStringLiteral("label"), modifiers_.typedText(key)},
                             {QStringLiteral("on"), key.isAction() && modifiers_.isOn(key.action)}});
    }
    result.append(QVariant(row));
  }
  return result;
}

qreal OnscreenKeyboardHost::keyboardWidth() const { return onscreenKeyboardWidthFor(width()); }

qreal OnscreenKeyboardHost::keyboardHeightFor(const QString& mode) const {
  const auto found = modes_.find(mode);
  if (found == modes_.end()) return 0;
  return onscreenKeyboardHeightFor(keyboardWidth(), int(found->second.size()), height());
}

qreal OnscreenKeyboardHost::keyboardHeight() const {
  return onscreenKeyboardHeightFor(keyboardWidth(), int(modes_.at(mode_).size()), height());
}

void OnscreenKeyboardHost::geometryChange(const QRectF& newGeometry, const QRectF& oldGeometry) {
  QQuickItem::geometryChange(newGeometry, oldGeometry);
  if (newGeometry.size() != oldGeometry.size()) Q_EMIT keyboardSizeChanged();
}

void OnscreenKeyboardHost::itemChange(ItemChange change, const ItemChangeData& value) {
  QQuickItem::itemChange(change, value);
  if (change != ItemSceneChange) return;
  // The window's events are watched from the application, ahead of every
  // filter on the window itself: the popup overlay's own handling (the
  // keyboard lies in a popup layer) never hides a press or Escape from us.
  watchedWindow_ = value.window;
  if (watchedWindow_) QCoreApplication::instance()->installEventFilter(this);
  else QCoreApplication::instance()->removeEventFilter(this);
}

void OnscreenKeyboardHost::setKeyboardItem(QQuickItem* item) {
  if (keyboardItem_ == item) return;
  keyboardItem_ = item;
  Q_EMIT keyboardItemChanged();
}

namespace {
bool containsScenePoint(const QQuickItem* item, QPointF scenePoint) {
  return item && item->isVisible() && item->contains(item->mapFromScene(scenePoint));
}
}  // namespace

bool OnscreenKeyboardHost::eventFilter(QObject* watched, QEvent* event) {
  if (watched != watchedWindow_) return QQuickItem::eventFilter(watched, event);
  if (!open_) {
    // Closed by a tap outside or its close key: a tap into the field that
    // still has the focus brings it back.
    if (event->type() == QEvent::MouseButtonPress || event->type() == QEvent::TouchBegin) {
      const auto* pointer = static_cast<QPointerEvent*>(event);
      if (!pointer->points().isEmpty() && field_ && field_->hasActiveFocus() &&
          containsScenePoint(field_, pointer->points().first().scenePosition())) {
        openKeyboard();
      }
    }
    return QQuickItem::eventFilter(watched, event);
  }
  switch (event->type()) {
    case QEvent::KeyPress:
      // Escape closes the keyboard first; the dialog under it stays.
      if (static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape) {
        closeKeyboard();
        return true;
      }
      break;
    case QEvent::MouseButtonPress:
    case QEvent::TouchBegin: {
      const auto* pointer = static_cast<QPointerEvent*>(event);
      if (pointer->points().isEmpty()) break;
      const QPointF at = pointer->points().first().scenePosition();
      const bool inKeyboard = containsScenePoint(keyboardItem_, at);
      const bool inField = containsScenePoint(field_, at);
      if (!outsideTapCloses(inKeyboard, inField, openedAtMs_ ? defaultClock().steadyMs() - *openedAtMs_ : 1'000'000)) break;
      // After the press is delivered: a tap into another field of the
      // keyboard moves the keyboard there instead of closing it.
      QPointer<QQuickItem> fieldBefore = field_;
      QPointer<OnscreenKeyboardHost> self(this);
      QTimer::singleShot(0, this, [self, fieldBefore] {
        if (!self || !self->open_) return;
        if (self->field_ != fieldBefore) return;
        self->closeKeyboard();
      });
      break;
    }
    default: break;
  }
  return QQuickItem::eventFilter(watched, event);
}

void OnscreenKeyboardHost::openKeyboard() {
  if (open_) return;
  open_ = true;
  openedAtMs_ = defaultClock().steadyMs();
  Q_EMIT keyboardOpenChanged();
}

void OnscreenKeyboardHost::closeKeyboard() {
  if (!open_) return;
  open_ = false;
  Q_EMIT keyboardOpenChanged();
}

void OnscreenKeyboardHost::setAlignment(KeyboardAlignment alignment) {
  const Alignment next = alignment == KeyboardAlignment::TopCenter ? TopCenter : BottomCenter;
  if (next == alignment_) return;
  alignment_ = next;
  Q_EMIT alignmentChanged();
}

void OnscreenKeyboardHost::selectMode(const QString& name) {
  if (name == mode_ || !modes_.count(name)) return;
  mode_ = name;
  Q_EMIT modeChanged();
  Q_EMIT rowsChanged();
  Q_EMIT keyFacesChanged();
  Q_EMIT keyboardSizeChanged();
}

void OnscreenKeyboardHost::attach(QQuickItem* field) {
  if (field == field_) return;
  disconnect(fieldDestroyed_);
  field_ = field;
  if (field) {
    fieldDestroyed_ = connect(field, &QObject::destroyed, this, [this] { Q_EMIT attachedFieldChanged(); });
  }
  Q_EMIT attachedFieldChanged();
}

void OnscreenKeyboardHost::detach(QQuickItem* field) {
  if (!field || field != field_) return;
  attach(nullptr);
}

const KeyboardKey* OnscreenKeyboardHost::keyAt(int row, int column) const {
  const KeyboardMode& mode = modes_.at(mode_);
  if (row < 0 || row >= int(mode.size())) return nullptr;
  const KeyboardRow& keys = mode[size_t(row)];
  if (column < 0 || column >= int(keys.size())) return nullptr;
  return &keys[size_t(column)];
}

void OnscreenKeyboardHost::pressKey(int row, int column) {
  if (const KeyboardKey* key = keyAt(row, column)) pressKey(*key);
}

void OnscreenKeyboardHost::releaseKey(int row, int column) {
  if (const KeyboardKey* key = keyAt(row, column)) releaseKey(*key);
}

void OnscreenKeyboardHost::tapKey(int row, int column) {
  // A copy: the listeners may switch the mode.
  const KeyboardKey* key = keyAt(row, column);
  if (!key) return;
  const KeyboardKey copy = *key;
  pressKey(copy);
  releaseKey(copy);
}

QVariantMap OnscreenKeyboardHost::findKey(const QString& textOrAction) const {
  const KeyboardMode& mode = modes_.at(mode_);
  for (int r = 0; r < int(mode.size()); ++r) {
    for (int c = 0; c < int(mode[size_t(r)].size()); ++c) {
      const KeyboardKey& key = mode[size_t(r)][size_t(c)];
      if ((key.isAction() ? key.action : key.primaryText) == textOrAction)
        return {{QStringLiteral("row"), r}, {QStringLiteral("column"), c}};
    }
  }
  return {};
}

void OnscreenKeyboardHost::pressKey(const KeyboardKey& key) {
  if (key.isAction()) {
    const bool wasShift = shiftActive();
    const bool wasCaps = capsLockActive();
    modifiers_.press(key);
    if (key.action == KeyboardActions::backspace) {
      backspace();
    } else if (key.action == KeyboardActions::enter) {
      // A single-line field's Enter is the field's own action, performed by
      // its binding through the key-down listeners.
      if (isMultiLine(field_)) typeText(QStringLiteral("\n"));
    } else if (key.action == KeyboardActions::tab) {
      if (isMultiLine(field_)) typeText(QStringLiteral("\t"));
      else focusNextOfField();
    }
    if (wasShift != shiftActive() || wasCaps != capsLockActive()) {
      Q_EMIT modifiersChanged();
      Q_EMIT keyFacesChanged();
    }
  } else {
    const bool wasShift = shiftActive();
    typeText(modifiers_.typedText(key));
    modifiers_.typed();
    if (wasShift != shiftActive()) {
      Q_EMIT modifiersChanged();
      Q_EMIT keyFacesChanged();
    }
  }
  // Copied: a listener may remove itself or others.
  std::vector<KeyDownListener> listeners;
  for (const auto& [id, listener] : listeners_) listeners.push_back(listener);
  for (const auto& listener : listeners) listener(key);
}

void OnscreenKeyboardHost::releaseKey(const KeyboardKey& key) {
  if (!key.isAction()) return;
  const bool wasShift = shiftActive();
  const bool wasCaps = capsLockActive();
  modifiers_.release(key);
  if (wasShift != shiftActive() || wasCaps != capsLockActive()) {
    Q_EMIT modifiersChanged();
    Q_EMIT keyFacesChanged();
  }
}

int OnscreenKeyboardHost::addKeyDownListener(KeyDownListener listener) {
  const int id = nextListenerId_++;
  listeners_.emplace(id, std::move(listener));
  return id;
}

void OnscreenKeyboardHost::removeKeyDownListener(int id) { listeners_.erase(id); }

void OnscreenKeyboardHost::typeText(const QString& text) {
  QQuickItem* field = field_;
  if (!field || text.isEmpty() || field->property("readOnly").toBool()) return;
  const int selectionStart = intProperty(field, "selectionStart");
  const int selectionEnd = intProperty(field, "selectionEnd");
  if (selectionEnd > selectionStart) QMetaObject::invokeMethod(field, "remove", Q_ARG(int, selectionStart), Q_ARG(int, selectionEnd));
  // The field's own insert keeps its maximum length, validator and mask.
  QMetaObject::invokeMethod(field, "insert", Q_ARG(int, intProperty(field, "cursorPosition")), Q_ARG(QString, text));
}

void OnscreenKeyboardHost::backspace() {
  QQuickItem* field = field_;
  if (!field || field->property("readOnly").toBool()) return;
  const int selectionStart = intProperty(field, "selectionStart");
  const int selectionEnd = intProperty(field, "selectionEnd");
  if (selectionEnd > selectionStart) {
    QMetaObject::invokeMethod(field, "remove", Q_ARG(int, selectionStart), Q_ARG(int, selectionEnd));
    return;
  }
  const int cursor = intProperty(field, "cursorPosition");
  if (cursor <= 0) return;
  // A character outside the basic plane is two code units: remove both.
  int start = cursor - 1;
  const QString text = field->property("text").toString();
  if (start > 0 && start < text.size() && text.at(start).isLowSurrogate() && text.at(start - 1).isHighSurrogate())
    --start;
  QMetaObject::invokeMethod(field, "remove", Q_ARG(int, start), Q_ARG(int, cursor));
}

void OnscreenKeyboardHost::focusNextOfField() {
  QQuickItem* field = field_;
  if (!field) return;
  QQuickItem* next = field->nextItemInFocusChain(true);
  if (next && next != field) next->forceActiveFocus(Qt::TabFocusReason);
}

}  // namespace oklavo

#include "moc_onscreen_keyboard_host.cpp"
