/*
 * Encodes once when the text is set and paints from the stored code, so a resize or repaint does
 * not encode again.
 */
#include "feature/link_slave/view/qr_code_view.h"

#include <QPainter>
#include <algorithm>

#include "kit/widgets/painted_picture.h"

namespace oklavo {

QrCodeView::QrCodeView(QQuickItem* parent) : QQuickItem(parent) { setFlag(ItemHasContents, true); }

void QrCodeView::setText(const QString& text) {
  if (text == text_) return;
  text_ = text;
  std::optional<QrCode> next;
  // Empty text leaves no code, which paints as a plain white square and reports 0 modules.
  if (!text_.isEmpty()) next = QrCode::encode(text_, QrErrorCorrection::M);
  // Another code needs a repaint; the same one does not.
  const bool changed = !(next == code_);
  code_ = std::move(next);
  Q_EMIT textChanged();
  if (changed) update();
}

void QrCodeView::paintCode(QPainter& painter, const QrCode& code, double side) {
  painter.setRenderHint(QPainter::Antialiasing, false);
  painter.fillRect(QRectF(0, 0, side, side), Qt::white);
  const int count = code.size();
  // The 4 extra modules are the quiet zone. For 21 modules in 200 pixels a module is 200 / 25 = 8
  // pixels, and the first one starts at 16.
  const double module = side / (count + 4);
  for (int row = 0; row < count; ++row) {
    for (int column = 0; column < count; ++column) {
      if (!code.isDark(row, column)) continue;
      painter.fillRect(QRectF((column + 2) * module, (row + 2) * module, module + 0.5, module + 0.5), Qt::black);
    }
  }
}

// Qt Quick may call this on the render thread, so the painting function captures copies of the
// code and side instead of the item.
QSGNode* QrCodeView::updatePaintNode(QSGNode* old, UpdatePaintNodeData*) {
  const std::optional<QrCode> code = code_;
  const double side = std::min(width(), height());
  return kit::paintedPictureNode(*this, old, false, [code, side](QPainter* painter) {
    if (code) {
      paintCode(*painter, *code, side);
    } else {
      painter->fillRect(QRectF(0, 0, side, side), Qt::white);
    }
  });
}

}  // namespace oklavo

#include "moc_qr_code_view.cpp"
