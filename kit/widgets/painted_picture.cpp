#include "kit/widgets/painted_picture.h"

#include <QImage>
#include <QPainter>
#include <QQuickItem>
#include <QQuickWindow>
#include <QSGImageNode>
#include <QSGTexture>
#include <cmath>
#include <memory>

namespace oklavo::kit {

namespace {

// The picture's node, with the texture it shows. The scene graph's image
// node does not own the texture: this node deletes the old one once the new
// one is shown, and the last one with itself (its children, the image node
// among them, go after its members).
class PictureNode final : public QSGNode {
 public:
  QSGImageNode* image = nullptr;
  std::unique_ptr<QSGTexture> texture;
};

}  // namespace

QSGNode* paintedPictureNode(QQuickItem& item, QSGNode* old, bool smooth, const std::function<void(QPainter*)>& paint) {
  QQuickWindow* window = item.window();
  const double ratio = window ? window->effectiveDevicePixelRatio() : 1.0;
  const QSize pixels(int(std::ceil(item.width() * ratio)), int(std::ceil(item.height() * ratio)));
  if (!window || pixels.isEmpty()) {
    delete old;
    return nullptr;
  }
  auto* node = static_cast<PictureNode*>(old);
  if (!node) {
    node = new PictureNode;
    node->image = window->createImageNode();
    node->image->setOwnsTexture(false);
    node->appendChildNode(node->image);
  }
  // Drawn on a picture kept for the next item of the same size (a grid's
  // tiles share one): its paint engine is made once, not at every drawing.
  // The texture takes a copy of its own, so the kept picture is never
  // shared and never copied when drawn on again.
  thread_local QImage picture;
  if (picture.size() != pixels || picture.devicePixelRatio() != ratio) {
    picture = QImage(pixels, QImage::Format_ARGB32_Premultiplied);
    picture.setDevicePixelRatio(ratio);
  }
  picture.fill(Qt::transparent);
  {
    QPainter painter(&picture);
    if (smooth) painter.setRenderHints(QPainter::Antialiasing | QPainter::TextAntialiasing | QPainter::SmoothPixmapTransform);
    paint(&painter);
  }
  std::unique_ptr<QSGTexture> texture(
      window->createTextureFromImage(picture.copy(), QQuickWindow::TextureHasAlphaChannel));
  node->image->setTexture(texture.get());
  node->texture = std::move(texture);
  // Whole pixels from the item's corner, as a painted item shows them: the
  // picture is never scaled, a fractional size is rounded up.
  node->image->setRect(QRectF(0, 0, pixels.width() / ratio, pixels.height() / ratio));
  node->image->setSourceRect(QRectF(QPointF(0, 0), QSizeF(pixels)));
  node->image->setFiltering(smooth ? QSGTexture::Linear : QSGTexture::Nearest);
  return node;
}

}  // namespace oklavo::kit
