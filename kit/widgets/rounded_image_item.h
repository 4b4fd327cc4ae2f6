#pragma once
// Draws a picture file clipped to rounded corners, decoded at a given pixel
// width (the whole picture when none is given). "cover" fills the item and
// crops; "contain" fits the whole picture inside. Decoded pictures are kept
// in a process-wide memory cache keyed by file and decode width. Drawn as one
// picture of the item's size (kit::paintedPictureNode).

#include <QImage>
#include <QQuickItem>
#include <QUrl>
#include <QtQml/qqmlregistration.h>

namespace oklavo::kit {

class RoundedImageItem : public QQuickItem {
  Q_OBJECT
  QML_NAMED_ELEMENT(RoundedImage)
  Q_PROPERTY(QUrl source READ source WRITE setSource NOTIFY sourceChanged)
  Q_PROPERTY(double radius READ radius WRITE setRadius NOTIFY radiusChanged)
  Q_PROPERTY(int decodeWidth READ decodeWidth WRITE setDecodeWidth NOTIFY decodeWidthChanged)
  Q_PROPERTY(bool cover READ cover WRITE setCover NOTIFY coverChanged)
  Q_PROPERTY(Status status READ status NOTIFY statusChanged)
  Q_PROPERTY(QSize decodedSize READ decodedSize NOTIFY statusChanged)

 public:
  enum Status { Null, Ready, Error };
  Q_ENUM(Status)

  explicit RoundedImageItem(QQuickItem* parent = nullptr);

  QUrl source() const { return source_; }
  void setSource(const QUrl& source);
  double radius() const { return radius_; }
  void setRadius(double radius);
  int decodeWidth() const { return decodeWidth_; }
  void setDecodeWidth(int width);
  bool cover() const { return cover_; }
  void setCover(bool cover);
  Status status() const { return status_; }
  QSize decodedSize() const { return image_.size(); }

  // Reads `file` scaled to `decodeWidth` pixels wide (keeping the aspect
  // ratio; the full size when 0 or less); a null image when it cannot be
  // decoded. Answers from the memory cache when it can.
  static QImage decode(const QString& file, int decodeWidth);

  // Draws the picture over the item's size.
  void paint(QPainter* painter);

  Q_SIGNAL void sourceChanged();
  Q_SIGNAL void radiusChanged();
  Q_SIGNAL void decodeWidthChanged();
  Q_SIGNAL void coverChanged();
  Q_SIGNAL void statusChanged();

 protected:
  void geometryChange(const QRectF& newGeometry, const QRectF& oldGeometry) override;
  void itemChange(ItemChange change, const ItemChangeData& value) override;
  QSGNode* updatePaintNode(QSGNode* old, UpdatePaintNodeData* data) override;

 private:
  void reload();

  QUrl source_;
  double radius_ = 0;
  int decodeWidth_ = 0;
  bool cover_ = true;
  Status status_ = Null;
  QImage image_;
};

}  // namespace oklavo::kit
