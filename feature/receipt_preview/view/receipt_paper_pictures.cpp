/*
 * Paints two receipt pictures as QML items, each from a cached result. Property setters ignore an
 * unchanged value and otherwise recompute the cache, which signals and schedules a repaint only
 * when the result differs; painting just draws what is cached.
 */
#include "feature/receipt_preview/view/receipt_paper_pictures.h"

#include <QPainter>
#include <algorithm>

namespace oklavo {

ReceiptQrPicture::ReceiptQrPicture(QQuickItem* parent) : QQuickPaintedItem(parent) { setAntialiasing(false); }

void ReceiptQrPicture::setData(const QString& data) {
  if (data == data_) return;
  data_ = data;
  encode();
}

void ReceiptQrPicture::setLevel(int level) {
  // Clamped before the comparison, so 7 while 3 is set changes nothing, and the cast in encode()
  // stays within the four levels.
  level = std::clamp(level, 0, 3);
  if (level == level_) return;
  level_ = level;
  encode();
}

void ReceiptQrPicture::encode() {
  std::optional<QrCode> code;
  if (!data_.isEmpty()) code = QrCode::encode(data_, QrErrorCorrection(level_));
  // Compared before the move, which overwrites the old code. Empty data leaves no code, so
  // modules() reads 0 and nothing is painted.
  const bool changed = code != code_;
  code_ = std::move(code);
  if (!changed) return;
  Q_EMIT codeChanged();
  update();
}

void ReceiptQrPicture::paint(QPainter* painter) {
  if (!code_) return;
  painter->setRenderHint(QPainter::Antialiasing, false);
  // The shorter side is used, so the code stays square in an item that is not.
  QrPainter(*code_).paint(*painter, std::min(width(), height()));
}

ReceiptLogoPicture::ReceiptLogoPicture(QQuickItem* parent) : QQuickPaintedItem(parent) {}

void ReceiptLogoPicture::setViewModel(QObject* object) {
  auto* viewModel = qobject_cast<ReceiptPreviewViewModel*>(object);
  if (viewModel == viewModel_) return;
  // Without this the former view model's payloadChanged would go on triggering fetch() here.
  if (viewModel_) disconnect(viewModel_, nullptr, this, nullptr);
  viewModel_ = viewModel;
  if (viewModel_) connect(viewModel_, &ReceiptPreviewViewModel::payloadChanged, this, &ReceiptLogoPicture::fetch);
  Q_EMIT sourceChanged();
  fetch();
}

void ReceiptLogoPicture::setEntryIndex(int index) {
  if (index == entryIndex_) return;
  entryIndex_ = index;
  Q_EMIT sourceChanged();
  fetch();
}

void ReceiptLogoPicture::fetch() {
  // Until both properties are set this yields a null image, so QML may set them in either order.
  const QImage image = viewModel_ ? viewModel_->logoAt(entryIndex_) : QImage();
  if (image == image_) return;
  image_ = image;
  Q_EMIT imageChanged();
  update();
}

void ReceiptLogoPicture::paint(QPainter* painter) {
  if (image_.isNull()) return;
  // Smoothing would blend neighbouring dots into greys when the logo is scaled.
  painter->setRenderHint(QPainter::SmoothPixmapTransform, false);
  painter->drawImage(QRectF(0, 0, width(), height()), image_);
}

}  // namespace oklavo

#include "moc_receipt_paper_pictures.cpp"
