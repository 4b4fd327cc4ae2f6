#pragma once
// Binds one text field to the on-screen keyboard host above it. Declared
// inside the field (see AdaptiveTextField.qml). The host is looked up when
// the binding is complete and, while none was found, again whenever the
// field gains the focus (a popup's field joins its window's host once the
// popup is shown); a field outside any host stays a plain field.
//
// While bound it follows the field's active focus: gaining focus attaches the
// field, selects the mode of its keyboard type, opens the keyboard and, after
// the frame, places it on the half of the window the field does not occupy;
// losing focus detaches the field and, after the frame, closes the keyboard
// unless another editable text holds the focus. The keyboard's Enter performs
// the field's input action on a focused single-line field.

#include <QPointer>
#include <QQmlParserStatus>
#include <QQuickItem>
#include <QString>
#include <optional>
#include <vector>
#include <QtQml/qqmlregistration.h>

#include "kit/keyboard/onscreen_keyboard_host.h"
#include "kit/keyboard/onscreen_keyboard_rules.h"

namespace oklavo {

class OnscreenKeyboardFieldBinding : public QObject, public QQmlParserStatus {
  Q_OBJECT
  QML_ELEMENT
  Q_INTERFACES(QQmlParserStatus)
  Q_PROPERTY(QQuickItem* field READ field WRITE setField NOTIFY fieldChanged)
  Q_PROPERTY(bool useOnscreenKeyboard READ useOnscreenKeyboard WRITE setUseOnscreenKeyboard NOTIFY settingsChanged)
  // Form fields use the keyboard whatever `useOnscreenKeyboard` says.
  Q_PROPERTY(bool formField READ formField WRITE setFormField NOTIFY settingsChanged)
  Q_PROPERTY(bool readOnly READ readOnly WRITE setReadOnly NOTIFY settingsChanged)
  Q_PROPERTY(bool fieldEnabled READ fieldEnabled WRITE setFieldEnabled NOTIFY settingsChanged)
  Q_PROPERTY(KeyboardTypeKind keyboardType READ keyboardType WRITE setKeyboardType NOTIFY settingsChanged)
  // Number fields only: decimals allowed.
  Q_PROPERTY(bool decimal READ decimal WRITE setDecimal NOTIFY settingsChanged)
  // 1 by default; 0 or less means unlimited.
  Q_PROPERTY(int maximumLines READ maximumLines WRITE setMaximumLines NOTIFY settingsChanged)
  // "done" (also when empty), "next", "previous", "go", "search", "send" or "none".
  Q_PROPERTY(QString textInputAction READ textInputAction WRITE setTextInputAction NOTIFY settingsChanged)
  Q_PROPERTY(bool keyboardAvailable READ keyboardAvailable NOTIFY boundChanged)
  Q_PROPERTY(bool keyboardEnabled READ keyboardEnabled NOTIFY settingsChanged)
  Q_PROPERTY(QString keyboardMode READ keyboardMode NOTIFY settingsChanged)
  Q_PROPERTY(oklavo::OnscreenKeyboardHost* host READ host NOTIFY boundChanged)

 public:
  enum KeyboardTypeKind { Unspecified, Text, Multiline, Number, Phone, EmailAddress, Url, VisiblePassword, NoKeyboard };
  Q_ENUM(KeyboardTypeKind)

  explicit OnscreenKeyboardFieldBinding(QObject* parent = nullptr);
  ~OnscreenKeyboardFieldBinding() override;

  void classBegin() override {}
  void componentComplete() override;

  QQuickItem* field() const { return field_; }
  void setField(QQuickItem* field);
  bool useOnscreenKeyboard() const { return useOnscreenKeyboard_; }
  void setUseOnscreenKeyboard(bool value);
  bool formField() const { return formField_; }
  void setFormField(bool value);
  bool readOnly() const { return readOnly_; }
  void setReadOnly(bool value);
  bool fieldEnabled() const { return fieldEnabled_; }
  void setFieldEnabled(bool value);
  KeyboardTypeKind keyboardType() const { return keyboardType_; }
  void setKeyboardType(KeyboardTypeKind value);
  bool decimal() const { return decimal_; }
  void setDecimal(bool value);
  int maximumLines() const { return maximumLines_; }
  void setMaximumLines(int value);
  QString textInputAction() const { return textInputAction_; }
  void setTextInputAction(const QString& value);

  bool keyboardAvailable() const { return host_ != nullptr; }
  OnscreenKeyboardHost* host() const { return host_; }
  bool keyboardEnabled() const;
  QString keyboardMode() const;
  std::optional<KeyboardType> effectiveKeyboardType() const;

  // What a hardware Enter does on the field: the input action ("done" when
  // none is set), then `submitted`. "next" and "previous" move the focus
  // along the focus chain; "done", "go", "search" and "send" remove it.
  Q_INVOKABLE void performInputAction();
  // A keyboard button beside the field: closes the keyboard open for this
  // field, else focuses the field and opens the keyboard for it.
  Q_INVOKABLE void toggleKeyboard();

  Q_SIGNAL void fieldChanged();
  Q_SIGNAL void settingsChanged();
  Q_SIGNAL void boundChanged();
  Q_SIGNAL void submitted(const QString& text);

 private:
  bool bindHost();
  void watchForHost();
  void listenTo(QQuickItem* field);
  void watchVisibility();
  void onFocusChanged();
  void placeKeyboardLater();
  void placeKeyboard();
  void settingsReplaced(bool wasEnabled);
  void onKeyDown(const KeyboardKey& key);
  Q_SLOT void applyInputMethodPolicy();
  static void closeKeyboardUnlessEditableFocusedLater(QPointer<OnscreenKeyboardHost> host, QPointer<QQuickItem> except);

  QPointer<QQuickItem> field_;
  QPointer<QQuickItem> listened_;
  QMetaObject::Connection hostSearchConnection_;
  QMetaObject::Connection focusConnection_;
  QMetaObject::Connection readOnlyConnection_;
  std::vector<QMetaObject::Connection> visibilityConnections_;
  QPointer<OnscreenKeyboardHost> host_;
  int listenerId_ = 0;
  bool completed_ = false;
  bool focusFlag_ = false;

  bool useOnscreenKeyboard_ = true;
  bool formField_ = false;
  bool readOnly_ = false;
  bool fieldEnabled_ = true;
  KeyboardTypeKind keyboardType_ = Unspecified;
  bool decimal_ = false;
  int maximumLines_ = 1;
  QString textInputAction_;
};

}  // namespace oklavo
