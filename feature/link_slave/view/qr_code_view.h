#pragma once
// A QR code drawn square: the text encoded at error-correction level M in
// the smallest version that holds it, on white, with a quiet zone of two
// modules on every side; each dark module a black square half a pixel
// larger than a module, without anti-aliasing, so neighbours leave no seam.

#include <QQuickItem>
#include <QString>
#include <optional>
#include <QtQml/qqmlregistration.h>

#include "core/utils/qr_code.h"

namespace oklavo {

class QrCodeView : public QQuickItem {
  Q_OBJECT
  QML_ELEMENT
  Q_PROPERTY(QString text READ text WRITE setText NOTIFY textChanged)
  // Modules per side of the encoded code (0 when the text does not fit).
  Q_PROPERTY(int modules READ modules NOTIFY textChanged)

 public:
  explicit QrCodeView(QQuickItem* parent = nullptr);

  QString text() const { return text_; }
  void setText(const QString& text);
  int modules() const { return code_ ? code_->size() : 0; }

  // Paints the code into a square of `side` pixels at the painter's origin.
  static void paintCode(QPainter& painter, const QrCode& code, double side);

  Q_SIGNAL void textChanged();

 protected:
  QSGNode* updatePaintNode(QSGNode* old, UpdatePaintNodeData* data) override;

 private:
  QString text_;
  std::optional<QrCode> code_;
};

}  // namespace oklavo
