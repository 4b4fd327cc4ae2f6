#pragma once
// The face of a product tile on the sales grid, drawn in one pass: the white
// rounded card, the light picture area with the product's short code, the
// favourite badge, the two-line name, the price, the unit and stock line (or
// "sold out") and, while the product is in the basket, the accent frame.
// The grid makes and reuses many of these while it scrolls, so the face is
// one item without bindings of its own; the picture (when the product has
// one), the stepper and the tap handling are laid over it in QML. Given the
// product list and a row, it reads that row's values itself (no value passes
// through QML when the grid hands a reused tile another row) and follows the
// row's changes. The face is one picture of the tile's size
// (kit::paintedPictureNode), drawn again when it changes.

#include <QFont>
#include <QImage>
#include <QPointer>
#include <QQuickItem>
#include <QRectF>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include "feature/sales/view/sales_product_list_model.h"

namespace oklavo {

// Where the parts of a tile go, in the tile's own coordinates.
struct SalesTileGeometry {
  QRectF picture;    // the picture area: the tile's top, down to the info block
  QRectF info;       // name, price and the unit and stock line
  QRectF name;       // two lines at most
  QRectF price;      // as drawn: its natural width, cut to the name's width
  QRectF metaBox;    // the box the unit and stock line is right-aligned in
  bool metaBelow = false;  // the line sits under the price (it does not fit beside it)
};

// The tile's geometry for a tile of `size` whose price text is `priceWidth`
// by `priceHeight` and whose unit and stock line is `metaWidth` wide when
// nothing gives way. The line goes beside the price when both fit on one
// row inside the side margins, else under it.
SalesTileGeometry salesTileGeometry(const QSizeF& size, double priceWidth, double priceHeight, double metaWidth);

class SalesProductTile : public QQuickItem {
  Q_OBJECT
  QML_ELEMENT
  Q_PROPERTY(bool tablet READ tablet WRITE setTablet NOTIFY faceChanged)
  Q_PROPERTY(QString name READ name WRITE setName NOTIFY faceChanged)
  Q_PROPERTY(QString priceText READ priceText WRITE setPriceText NOTIFY faceChanged)
  Q_PROPERTY(QString unitLabel READ unitLabel WRITE setUnitLabel NOTIFY faceChanged)
  Q_PROPERTY(QString stockText READ stockText WRITE setStockText NOTIFY faceChanged)
  Q_PROPERTY(bool showStock READ showStock WRITE setShowStock NOTIFY faceChanged)
  Q_PROPERTY(bool soldOut READ soldOut WRITE setSoldOut NOTIFY faceChanged)
  Q_PROPERTY(QString soldOutText READ soldOutText WRITE setSoldOutText NOTIFY faceChanged)
  Q_PROPERTY(bool favorite READ favorite WRITE setFavorite NOTIFY faceChanged)
  Q_PROPERTY(double quantity READ quantity WRITE setQuantity NOTIFY quantityChanged)
  // What the QML over the face shows: the picture, the stepper's value, and
  // whether a basket change of this product is under way.
  Q_PROPERTY(QString productId READ productId WRITE setProductId NOTIFY productIdChanged)
  Q_PROPERTY(QString imageUrl READ imageUrl WRITE setImageUrl NOTIFY imageUrlChanged)
  Q_PROPERTY(QString stepperText READ stepperText WRITE setStepperText NOTIFY stepperTextChanged)
  Q_PROPERTY(bool busy READ busy WRITE setBusy NOTIFY busyChanged)
  // The row of `products` the tile shows; the values above (but the tablet
  // flag and the sold-out text) are read from it while both are set.
  Q_PROPERTY(oklavo::SalesProductListModel* products READ products WRITE setProducts NOTIFY productsChanged)
  Q_PROPERTY(int row READ row WRITE setRow NOTIFY rowChanged)
  // The picture area's height: what a picture or the stepper over it follows.
  Q_PROPERTY(double pictureHeight READ pictureHeight NOTIFY geometryChanged)
  // Where the price and the drawn parts of the unit and stock line are
  // (empty when nothing of it is drawn), and the info block around them.
  Q_PROPERTY(QRectF priceRect READ priceRect NOTIFY geometryChanged)
  Q_PROPERTY(QRectF metaRect READ metaRect NOTIFY geometryChanged)
  Q_PROPERTY(QRectF infoRect READ infoRect NOTIFY geometryChanged)

 public:
  explicit SalesProductTile(QQuickItem* parent = nullptr);

  bool tablet() const { return tablet_; }
  void setTablet(bool value);
  QString name() const { return name_; }
  void setName(const QString& value);
  QString priceText() const { return priceText_; }
  void setPriceText(const QString& value);
  QString unitLabel() const { return unitLabel_; }
  void setUnitLabel(const QString& value);
  QString stockText() const { return stockText_; }
  void setStockText(const QString& value);
  bool showStock() const { return showStock_; }
  void setShowStock(bool value);
  bool soldOut() const { return soldOut_; }
  void setSoldOut(bool value);
  QString soldOutText() const { return soldOutText_; }
  void setSoldOutText(const QString& value);
  bool favorite() const { return favorite_; }
  void setFavorite(bool value);
  double quantity() const { return quantity_; }
  void setQuantity(double value);
  QString productId() const { return productId_; }
  void setProductId(const QString& value);
  QString imageUrl() const { return imageUrl_; }
  void setImageUrl(const QString& value);
  QString stepperText() const { return stepperText_; }
  void setStepperText(const QString& value);
  bool busy() const { return busy_; }
  void setBusy(bool value);
  SalesProductListModel* products() const { return products_; }
  void setProducts(SalesProductListModel* value);
  int row() const { return row_; }
  void setRow(int value);

  double pictureHeight() const { return geometry_.picture.height(); }
  QRectF priceRect() const { return geometry_.price; }
  QRectF metaRect() const { return metaParts_; }
  QRectF infoRect() const { return geometry_.info; }

  // Draws the face over the tile's size.
  void paint(QPainter* painter);

  Q_SIGNAL void faceChanged();
  Q_SIGNAL void quantityChanged();
  Q_SIGNAL void productIdChanged();
  Q_SIGNAL void imageUrlChanged();
  Q_SIGNAL void stepperTextChanged();
  Q_SIGNAL void busyChanged();
  Q_SIGNAL void productsChanged();
  Q_SIGNAL void rowChanged();
  Q_SIGNAL void geometryChanged();

 protected:
  void geometryChange(const QRectF& newGeometry, const QRectF& oldGeometry) override;
  void itemChange(ItemChange change, const ItemChangeData& value) override;
  QSGNode* updatePaintNode(QSGNode* old, UpdatePaintNodeData* data) override;

 private:
  // The unit and stock line's parts inside the meta box, right-aligned.
  struct MetaParts {
    QRectF soldOut;
    QRectF unit;
    QRectF bullet;
    QRectF icon;
    QRectF stock;
  };
  template <typename T>
  void setFace(T& field, const T& value, bool relayout);
  // The face changed: laid out again when `layout`, drawn again, said once.
  void faceUpdated(bool layout);
  // Sets a value the QML over the face follows, with its own signal.
  template <typename T>
  void setNotified(T& field, const T& value, void (SalesProductTile::*changed)());
  bool assignName(const QString& value);
  // Reads the row's values, when the tile has a row of a list.
  void readRow();
  void relayout();
  MetaParts metaParts() const;
  void paintName(QPainter* painter) const;
  void paintShortCode(QPainter* painter) const;

  bool tablet_ = false;
  QString name_;
  QString priceText_;
  QString unitLabel_;
  QString stockText_ = QStringLiteral("0");
  bool showStock_ = true;
  bool soldOut_ = false;
  QString soldOutText_;
  bool favorite_ = false;
  double quantity_ = 0;
  QString productId_;
  QString imageUrl_;
  QString stepperText_;
  bool busy_ = false;
  QPointer<SalesProductListModel> products_;
  int row_ = -1;

  QString shortCode_;
  SalesTileGeometry geometry_;
  QRectF metaParts_;
};

}  // namespace oklavo
