#include "kit/widgets/painted_picture.h"

#include <QImage>
#include <QPainter>
#include <QQuickItem>
#include <QQuickWindow>
#include <QSGImageNode>
#include <QSGRendererInterface>
#include <QSGTexture>
#include <cmath>
#include <memory>

namespace oklavo::kit {

namespace {

// The picture's node, with the picture drawn and the texture showing it. The
// scene graph's image node does not own the texture: this node deletes it
// before drawing again, and the last one with itself (its children, the image
// node among them, go after its members).
class PictureNode final : public QSGNode {
 public:
  QSGImageNode* image = nullptr;
  // On the software scene graph, drawn on in place at every drawing of the
  // same size: its paint engine is made once, and the texture shares its
  // pixels, so the item's pixels exist once and are never copied.
  QImage picture;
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
  // The texture goes first: it shares the picture's pixels (on the software
  // scene graph; on another one it may hold them until it is uploaded), and
  // a picture shared while drawn on would be copied.
  node->texture.reset();
  QImage& picture = node->picture;
  if (picture.size() != pixels || picture.devicePixelRatio() != ratio || !picture.isDetached()) {
    picture = QImage(pixels, QImage::Format_ARGB32_Premultiplied);
    picture.setDevicePixelRatio(ratio);
  }
  picture.fill(Qt::transparent);
  {
    QPainter painter(&picture);
    if (smooth) painter.setRenderHints(QPainter::Antialiasing | QPainter::TextAntialiasing | QPainter::SmoothPixmapTransform);
    paint(&painter);
  }
  node->texture.reset(window->createTextureFromImage(picture, QQuickWindow::TextureHasAlphaChannel));
  node->image->setTexture(node->texture.get());
  const bool software = window->rendererInterface()->graphicsApi() == QSGRendererInterface::Software;
  // A texture of a graphics card keeps its pixels there once uploaded and
  // lets go of the picture: kept here, it would be a second copy.
  if (!software) picture = QImage();
  // Whole pixels from the item's corner, as a painted item shows them: the
  // picture is never scaled, a fractional size is rounded up.
  node->image->setRect(QRectF(0, 0, pixels.width() / ratio, pixels.height() / ratio));
  node->image->setSourceRect(QRectF(QPointF(0, 0), QSizeF(pixels)));
  // The software scene graph draws a filtered texture through its scaling
  // path even where it is shown pixel for pixel, as it is here unless a
  // parent scales the item: a grid of tiles scrolled took a third longer a
  // frame. It shows the picture unfiltered, as a painted item does there.
  node->image->setFiltering(smooth && !software ? QSGTexture::Linear : QSGTexture::Nearest);
  return node;
}

}  // namespace oklavo::kit
