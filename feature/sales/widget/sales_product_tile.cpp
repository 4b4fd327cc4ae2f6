/*
 * Keeps the values of one tile, works out where its parts go and paints them in a single pass.
 * Values arrive through the setters or, with a list and a row, through readRow; a changed face
 * value leads to relayout if it affects the layout, then to a repaint and a signal. relayout
 * stores the geometry that paint later draws from, so both have to measure with the same fonts.
 * Values used only by the items laid over the tile are stored and signalled without a repaint.
 */
#include "feature/sales/widget/sales_product_tile.h"

#include <QFile>
#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>
#include <QQuickWindow>
#include <QTextLayout>
#include <algorithm>
#include <cmath>
#include <map>
#include <tuple>

#include "kit/widgets/kit_rules.h"
#include "kit/widgets/painted_picture.h"
#include "kit/widgets/svg_image_provider.h"
#include "kit/theme/app_theme.h"
#include "core/utils/product_short_code.h"

namespace oklavo {

namespace {

// The side margin of the info block, its top and bottom padding, the name's
// two lines and the gaps between the rows.
constexpr double kSide = 12;
constexpr double kPad = 8;
constexpr double kNameLine = 15.6;
constexpr double kNameHeight = 2 * kNameLine;
constexpr double kPriceGap = 4;
// The row's share of the info block is fixed, whatever height the price font reports, so the
// block's height depends only on where the meta line goes.
constexpr double kPriceRow = 19;
constexpr double kMetaGap = 6;     // between the price and the line beside it
constexpr double kMetaBelowGap = 2;
constexpr double kMetaFont = 12;
constexpr double kMetaHeight = kMetaFont + 2;
constexpr double kIcon = 12;
constexpr double kIconGap = 3;
constexpr double kRadius = 10;

const QColor kInk(0x11, 0x1C, 0x2D);
const QColor kMetaInk(0x75, 0x75, 0x75);
const QColor kIconInk(0x9E, 0x9E, 0x9E);
const QColor kCodeInk(0x9E, 0x9E, 0x9E);
const QColor kCodeFill(0xEE, 0xEE, 0xEE);
const QColor kAccent(0x4C, 0x13, 0xD8);

const QString kBullet = QStringLiteral(" • ");

QFont textFont(double pixelSize, QFont::Weight weight) {
  QFont font(kTextFamily);
  font.setPixelSize(int(std::lround(pixelSize)));
  font.setWeight(weight);
  return font;
}

const QFont& nameFont() {
  static const QFont font = textFont(13, QFont::Bold);
  return font;
}
// Built on the first call and shared by relayout and paint; with different fonts the measured
// widths would no longer match the drawn text.
const QFont& priceFont() {
  static const QFont font = textFont(15, QFont::Bold);
  return font;
}
const QFont& metaFont() {
  static const QFont font = textFont(kMetaFont, QFont::Medium);
  return font;
}
const QFont& bulletFont() {
  static const QFont font = textFont(kMetaFont, QFont::Normal);
  return font;
}
const QFont& soldOutFont() {
  static const QFont font = textFont(kMetaFont, QFont::Bold);
  return font;
}

// The application's SVG icon `asset` drawn at `size` logical pixels for
// `ratio`, tinted when `tint` is valid; drawn once per size and kept.
QImage icon(const QString& asset, QSizeF size, double ratio, const QColor& tint) {
  static std::map<std::tuple<QString, int, int, QRgb>, QImage> drawn;
  // Physical pixels: an icon of 12 logical pixels at ratio 1.5 is rendered and keyed as 18 by 18.
  const QSize pixels(int(std::lround(size.width() * ratio)), int(std::lround(size.height() * ratio)));
  const auto key = std::make_tuple(asset, pixels.width(), pixels.height(), tint.isValid() ? tint.rgba() : 0u);
  auto found = drawn.find(key);
  if (found != drawn.end()) return found->second;
  QImage image;
  QFile file(QStringLiteral(":/") + asset);
  // A file that does not open leaves a null image, which is kept too: drawCentred skips it and
  // later calls do not try the file again.
  if (file.open(QIODevice::ReadOnly)) image = kit::SvgImageProvider::render(file.readAll(), pixels, tint);
  image.setDevicePixelRatio(ratio);
  drawn.emplace(key, image);
  return image;
}

// Draws `image` centred in `box`, fitted.
void drawCentred(QPainter* painter, const QImage& image, const QRectF& box) {
  if (image.isNull()) return;
  const QSizeF shown = image.deviceIndependentSize();
  // The box gives only the centre, the image its own size: 17 by 16 in the 24-pixel badge at (8,
  // 8) starts at (11.5, 12).
  painter->drawImage(QRectF(box.center() - QPointF(shown.width() / 2, shown.height() / 2), shown), image);
}

// Sets `field` to `value`; whether it changed.
template <typename T>
bool assignFace(T& field, const T& value) {
  if (field == value) return false;
  field = value;
  return true;
}

}  // namespace

// Works up from the bottom edge: the info block's height comes from the constants and the picture
// area gets what is left. On a tile 160 wide the inner width is 136, so a price of 60 and a meta
// line of 70 just fit side by side (60 + 6 + 70), while a line of 71 goes below.
SalesTileGeometry salesTileGeometry(const QSizeF& size, double priceWidth, double priceHeight, double metaWidth) {
  SalesTileGeometry g;
  const double inner = std::max(0.0, size.width() - 2 * kSide);
  g.metaBelow = priceWidth + kMetaGap + metaWidth > inner;
  // Comes to 70.2 with the line beside the price and 86.2 with it below; a tile 200 high then
  // keeps 129.8 or 113.8 for the picture.
  const double infoHeight =
      kPad + kNameHeight + kPriceGap + kPriceRow + kPad + (g.metaBelow ? kMetaHeight + kMetaBelowGap : 0);
  g.info = QRectF(0, size.height() - infoHeight, size.width(), infoHeight);
  // On a tile shorter than the info block info.top() is negative, so the picture area is held at
  // height 0.
  g.picture = QRectF(0, 0, size.width(), std::max(0.0, g.info.top()));
  g.name = QRectF(kSide, g.info.top() + kPad, inner, kNameHeight);
  g.price = QRectF(kSide, g.name.bottom() + kPriceGap, std::min(priceWidth, inner), priceHeight);
  if (g.metaBelow) {
    g.metaBox = QRectF(kSide, g.price.bottom() + kMetaBelowGap, inner, kMetaHeight);
  } else {
    const double x = g.price.right() + kMetaGap;
    g.metaBox = QRectF(x, g.price.center().y() - kMetaHeight / 2, size.width() - kSide - x, kMetaHeight);
  }
  return g;
}

SalesProductTile::SalesProductTile(QQuickItem* parent) : QQuickItem(parent) {
  setFlag(ItemHasContents);
  setAntialiasing(true);
  relayout();
}

// Equal values stop here, without a repaint or a signal. `layout` is true for values whose text
// width or presence enters relayout.
template <typename T>
void SalesProductTile::setFace(T& field, const T& value, bool layout) {
  if (assignFace(field, value)) faceUpdated(layout);
}

// Lays out before signalling, so a handler of faceChanged already reads the new geometry.
void SalesProductTile::faceUpdated(bool layout) {
  if (layout) relayout();
  update();
  Q_EMIT faceChanged();
}

// Derives the short code together with the name, so a change of name_ has to come through here or
// the two drift apart. It only reports the change, which lets readRow merge it with others into
// one update.
bool SalesProductTile::assignName(const QString& value) {
  if (value == name_) return false;
  name_ = value;
  shortCode_ = ProductShortCode::productShortCode(value);
  return true;
}

// No layout: the flag only moves the badge and changes the short code's size range, both looked up
// while painting.
void SalesProductTile::setTablet(bool value) { setFace(tablet_, value, false); }
void SalesProductTile::setName(const QString& value) {
  if (assignName(value)) faceUpdated(false);
}
void SalesProductTile::setPriceText(const QString& value) { setFace(priceText_, value, true); }
void SalesProductTile::setUnitLabel(const QString& value) { setFace(unitLabel_, value, true); }
void SalesProductTile::setStockText(const QString& value) { setFace(stockText_, value, true); }
void SalesProductTile::setShowStock(bool value) { setFace(showStock_, value, true); }
void SalesProductTile::setSoldOut(bool value) { setFace(soldOut_, value, true); }
void SalesProductTile::setSoldOutText(const QString& value) { setFace(soldOutText_, value, true); }
void SalesProductTile::setFavorite(bool value) { setFace(favorite_, value, false); }

void SalesProductTile::setQuantity(double value) {
  if (value == quantity_) return;
  // The face shows only whether the quantity is above 0: going from 0 to 1 repaints for the frame,
  // going from 1 to 2 only signals.
  const bool framed = quantity_ > 0;
  quantity_ = value;
  if (framed != (quantity_ > 0)) update();
  Q_EMIT quantityChanged();
}

// No update() here, as paint reads none of the values set this way.
template <typename T>
void SalesProductTile::setNotified(T& field, const T& value, void (SalesProductTile::*changed)()) {
  if (assignFace(field, value)) Q_EMIT(this->*changed)();
}

void SalesProductTile::setProductId(const QString& value) {
  setNotified(productId_, value, &SalesProductTile::productIdChanged);
}
void SalesProductTile::setImageUrl(const QString& value) {
  setNotified(imageUrl_, value, &SalesProductTile::imageUrlChanged);
}
void SalesProductTile::setStepperText(const QString& value) {
  setNotified(stepperText_, value, &SalesProductTile::stepperTextChanged);
}
void SalesProductTile::setBusy(bool value) { setNotified(busy_, value, &SalesProductTile::busyChanged); }

void SalesProductTile::setProducts(SalesProductListModel* value) {
  if (value == products_) return;
  // Without this the old list's changes would go on making the tile read rows of the new one.
  if (products_) disconnect(products_, nullptr, this, nullptr);
  products_ = value;
  if (products_) {
    using Model = SalesProductListModel;
    connect(products_, &Model::dataChanged, this, [this](const QModelIndex& first, const QModelIndex& last) {
      if (row_ >= first.row() && row_ <= last.row()) readRow();
    });
    // A reused tile may be given the row number it had while the rows moved
    // under it: every change of the rows that can reach its row reads it again.
    connect(products_, &Model::modelReset, this, &SalesProductTile::readRow);
    connect(products_, &Model::layoutChanged, this, &SalesProductTile::readRow);
    connect(products_, &Model::rowsMoved, this, &SalesProductTile::readRow);
    // Rows before the first inserted or removed one keep their place: a tile on row 5 is affected
    // by an insertion at 3, but not by one at 7.
    const auto fromRow = [this](const QModelIndex&, int first, int) {
      if (row_ >= first) readRow();
    };
    connect(products_, &Model::rowsInserted, this, fromRow);
    connect(products_, &Model::rowsRemoved, this, fromRow);
  }
  readRow();
  Q_EMIT productsChanged();
}

void SalesProductTile::setRow(int value) {
  if (value == row_) return;
  row_ = value;
  readRow();
  Q_EMIT rowChanged();
}

// Without a list, or with a row outside it (-1 at the start, or a last row that was removed), this
// returns early and the tile keeps the values it had.
void SalesProductTile::readRow() {
  if (!products_ || row_ < 0 || row_ >= products_->rowCount()) return;
  const QModelIndex at = products_->index(row_);
  const auto value = [&](SalesProductListModel::Role role) { return products_->data(at, role); };
  // The face's values all at once: one layout, one change signal.
  bool layout = false;
  // The assignment is the right-hand side of |=, so it runs even when the flag is already set; a
  // short-circuiting || would skip the remaining values after the first change.
  layout |= assignFace(priceText_, value(SalesProductListModel::PriceTextRole).toString());
  layout |= assignFace(unitLabel_, value(SalesProductListModel::UnitLabelRole).toString());
  layout |= assignFace(stockText_, value(SalesProductListModel::StockTextRole).toString());
  layout |= assignFace(showStock_, value(SalesProductListModel::ShowStockRole).toBool());
  layout |= assignFace(soldOut_, value(SalesProductListModel::SoldOutRole).toBool());
  // A layout implies a repaint, but a new name or favourite flag needs the repaint alone.
  bool face = layout;
  face |= assignName(value(SalesProductListModel::NameRole).toString());
  face |= assignFace(favorite_, value(SalesProductListModel::FavoriteRole).toBool());
  if (face) faceUpdated(layout);
  setProductId(value(SalesProductListModel::ProductIdRole).toString());
  setImageUrl(value(SalesProductListModel::ImageUrlRole).toString());
  setQuantity(value(SalesProductListModel::QuantityRole).toDouble());
  setStepperText(value(SalesProductListModel::StepperTextRole).toString());
  setBusy(value(SalesProductListModel::BusyRole).toBool());
}

void SalesProductTile::geometryChange(const QRectF& newGeometry, const QRectF& oldGeometry) {
  QQuickItem::geometryChange(newGeometry, oldGeometry);
  // A mere move leaves the picture as it is, since everything is laid out in the tile's own
  // coordinates.
  if (newGeometry.size() != oldGeometry.size()) {
    relayout();
    update();
  }
}

void SalesProductTile::itemChange(ItemChange change, const ItemChangeData& value) {
  QQuickItem::itemChange(change, value);
  // Icons are rendered for one ratio, so another ratio needs a new picture.
  if (change == ItemDevicePixelRatioHasChanged) update();
}

QSGNode* SalesProductTile::updatePaintNode(QSGNode* old, UpdatePaintNodeData*) {
  return kit::paintedPictureNode(*this, old, antialiasing(), [this](QPainter* painter) { paint(painter); });
}

// Measures the unit and stock line at its natural width, with nothing cut, since that decides
// whether it fits beside the price. The sum has to match what metaParts places: unit, bullet, 12
// for the icon, 3 for its gap and the stock text.
void SalesProductTile::relayout() {
  const QFontMetricsF price(priceFont());
  const QFontMetricsF meta(metaFont());
  double metaWidth = 0;
  if (soldOut_) {
    metaWidth = QFontMetricsF(soldOutFont()).horizontalAdvance(soldOutText_);
  } else {
    metaWidth = meta.horizontalAdvance(unitLabel_);
    if (showStock_) {
      metaWidth += QFontMetricsF(bulletFont()).horizontalAdvance(kBullet) + kIcon + kIconGap +
                   meta.horizontalAdvance(stockText_);
    }
  }
  const SalesTileGeometry before = geometry_;
  const QRectF partsBefore = metaParts_;
  geometry_ = salesTileGeometry(size(), price.horizontalAdvance(priceText_), price.height(), metaWidth);
  const MetaParts parts = metaParts();
  // The union passes over null rectangles, so parts that are not drawn do not stretch it.
  metaParts_ = parts.soldOut | parts.unit | parts.bullet | parts.icon | parts.stock;
  if (geometry_.picture != before.picture || geometry_.price != before.price || geometry_.info != before.info ||
      metaParts_ != partsBefore) {
    Q_EMIT geometryChanged();
  }
}

SalesProductTile::MetaParts SalesProductTile::metaParts() const {
  MetaParts parts;
  const QRectF box = geometry_.metaBox;
  const double mid = box.center().y();
  const auto row = [&](double x, double width, double height) {
    return QRectF(x, mid - height / 2, width, height);
  };
  if (soldOut_) {
    const QFontMetricsF fm(soldOutFont());
    const double width = std::max(0.0, std::min(fm.horizontalAdvance(soldOutText_), box.width()));
    if (!soldOutText_.isEmpty() && width > 0) parts.soldOut = row(box.right() - width, width, fm.height());
    return parts;
  }
  const QFontMetricsF meta(metaFont());
  double stockWidth = 0;
  double bulletWidth = 0;
  if (showStock_) {
    bulletWidth = QFontMetricsF(bulletFont()).horizontalAdvance(kBullet);
    stockWidth = bulletWidth + kIcon + kIconGap + meta.horizontalAdvance(stockText_);
  }
  // Only the unit gives way when the line is short of room.
  const double unitWidth = std::max(0.0, std::min(meta.horizontalAdvance(unitLabel_), box.width() - stockWidth));
  // In a box 100 wide with 45 taken by bullet, icon and stock, a unit 70 wide is cut to 55 and the
  // line starts at the box's left edge; a unit 30 wide starts 25 further in.
  double x = box.right() - unitWidth - stockWidth;
  if (unitWidth > 0 && !unitLabel_.isEmpty()) parts.unit = row(x, unitWidth, meta.height());
  x += unitWidth;
  if (showStock_) {
    parts.bullet = row(x, bulletWidth, QFontMetricsF(bulletFont()).height());
    x += bulletWidth;
    parts.icon = row(x, kIcon, kIcon);
    x += kIcon + kIconGap;
    parts.stock = row(x, meta.horizontalAdvance(stockText_), meta.height());
  }
  return parts;
}

void SalesProductTile::paint(QPainter* painter) {
  const QRectF bounds(0, 0, width(), height());
  if (bounds.isEmpty()) return;
  const double ratio = window() ? window()->effectiveDevicePixelRatio() : 1.0;
  painter->setRenderHint(QPainter::Antialiasing, true);
  painter->setRenderHint(QPainter::TextAntialiasing, true);

  // The card, its picture area clipped to the card's rounded corners.
  QPainterPath card;
  card.addRoundedRect(bounds, kRadius, kRadius);
  painter->setPen(Qt::NoPen);
  painter->setBrush(Qt::white);
  painter->drawPath(card);
  painter->save();
  // fillRect has square corners; the clip keeps it and the short code inside the card's rounded
  // top.
  painter->setClipPath(card);
  painter->fillRect(geometry_.picture, kCodeFill);
  paintShortCode(painter);
  // Ends the clip and brings back the empty pen that paintShortCode may have replaced, so the
  // badge gets no outline.
  painter->restore();

  if (favorite_) {
    const double at = tablet_ ? 12 : 8;
    const QRectF badge(at, at, 24, 24);
    painter->setBrush(Qt::white);
    painter->drawRoundedRect(badge, 4, 4);
    drawCentred(painter, icon(QStringLiteral("assets/icons/ic_favorite_badge.svg"), QSizeF(17, 16), ratio, QColor()),
                badge);
  }

  paintName(painter);

  painter->setFont(priceFont());
  painter->setPen(kInk);
  const QFontMetricsF price(priceFont());
  painter->drawText(geometry_.price, Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine,
                    price.elidedText(priceText_, Qt::ElideRight, geometry_.price.width()));

  // Worked out again because relayout keeps only the union of the parts, not each one.
  const MetaParts parts = metaParts();
  painter->setPen(kMetaInk);
  if (soldOut_) {
    painter->setFont(soldOutFont());
    painter->drawText(parts.soldOut, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
                      QFontMetricsF(soldOutFont()).elidedText(soldOutText_, Qt::ElideRight, parts.soldOut.width()));
  } else {
    const QFontMetricsF meta(metaFont());
    painter->setFont(metaFont());
    if (!parts.unit.isEmpty()) {
      painter->drawText(parts.unit, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
                        meta.elidedText(unitLabel_, Qt::ElideRight, parts.unit.width()));
    }
    if (showStock_) {
      painter->setFont(bulletFont());
      painter->drawText(parts.bullet, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, kBullet);
      drawCentred(painter, icon(QStringLiteral("assets/icons/ic_box.svg"), QSizeF(kIcon, kIcon), ratio, kIconInk),
                  parts.icon);
      painter->setFont(metaFont());
      painter->drawText(parts.stock, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, stockText_);
    }
  }

  if (quantity_ > 0) {
    // A 2-pixel stroke centred on a path set in by 1 covers just the outer 2 pixels, and radius 9
    // there puts its outer edge on the card's radius of 10. Drawn last, it lies over the picture
    // area.
    QPen frame(kAccent, 2);
    painter->setPen(frame);
    painter->setBrush(Qt::NoBrush);
    painter->drawRoundedRect(bounds.adjusted(1, 1, -1, -1), kRadius - 1, kRadius - 1);
  }
}

// The name on at most two lines, wrapped at words (or anywhere in a word
// too long for a line); what does not fit ends the second line with "…".
void SalesProductTile::paintName(QPainter* painter) const {
  const QRectF box = geometry_.name;
  if (name_.isEmpty() || box.width() <= 0) return;
  painter->setFont(nameFont());
  painter->setPen(kInk);
  const QFontMetricsF fm(nameFont());
  // Serves only to find where the first line breaks; drawText does the drawing, so that all the
  // remaining text can be elided as one second line.
  QTextLayout layout(name_, nameFont());
  QTextOption option;
  option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
  layout.setTextOption(option);
  layout.beginLayout();
  QTextLine first = layout.createLine();
  if (!first.isValid()) {
    layout.endLayout();
    return;
  }
  first.setLineWidth(box.width());
  const int restStart = first.textStart() + first.textLength();
  layout.endLayout();
  // Centres the font's height in the 15.6 row; with a taller font it is negative and moves the
  // text up by half the excess.
  const double offset = (kNameLine - fm.height()) / 2;
  const QString firstText = name_.mid(first.textStart(), first.textLength());
  const QRectF line1(box.left(), box.top() + offset, box.width(), fm.height());
  // A break at a word leaves the space at the end of the line, hence the trimming.
  painter->drawText(line1, Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine, firstText.trimmed());
  const QString rest = name_.mid(restStart).trimmed();
  if (rest.isEmpty()) return;
  const QRectF line2(box.left(), box.top() + kNameLine + offset, box.width(), fm.height());
  painter->drawText(line2, Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine,
                    fm.elidedText(rest, Qt::ElideRight, box.width()));
}

// The short code centred in the picture area, as large as fits on one line.
void SalesProductTile::paintShortCode(QPainter* painter) const {
  if (shortCode_.isEmpty() || geometry_.picture.isEmpty()) return;
  QFont font(QStringLiteral("Manrope"));
  font.setWeight(QFont::Bold);
  const double largest = tablet_ ? 80 : 56;
  const double smallest = tablet_ ? 24 : 20;
  // Rounded because QFont takes whole pixel sizes; the tablet flag chooses the range, 24 to 80 or
  // 20 to 56.
  font.setPixelSize(int(std::lround(kit::fitFontSize(shortCode_, font, geometry_.picture.width(), smallest, largest))));
  painter->setFont(font);
  painter->setPen(kCodeInk);
  painter->drawText(geometry_.picture, Qt::AlignCenter | Qt::TextSingleLine, shortCode_);
}

}  // namespace oklavo

#include "moc_sales_product_tile.cpp"
