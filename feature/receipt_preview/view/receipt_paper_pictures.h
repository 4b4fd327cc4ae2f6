#pragma once
// The two pictures on the preview's paper: the invoice QR code, drawn module
// by module without anti-aliasing, and a logo already turned black and white
// (its pixels are printer dots, drawn at the item's size).

#include <QImage>
#include <QPointer>
#include <QQuickPaintedItem>
#include <QString>
#include <QtQml/qqmlregistration.h>
#include <optional>

#include "core/utils/qr_code.h"
#include "feature/receipt_preview/view/receipt_preview_view_model.h"

namespace oklavo {

class ReceiptQrPicture : public QQuickPaintedItem {
  Q_OBJECT
  QML_ELEMENT
  Q_PROPERTY(QString data READ data WRITE setData NOTIFY codeChanged)
  // Error correction 0 L, 1 M, 2 Q, 3 H.
  Q_PROPERTY(int level READ level WRITE setLevel NOTIFY codeChanged)
  // Modules per side; 0 when the data does not fit a QR code.
  Q_PROPERTY(int modules READ modules NOTIFY codeChanged)

 public:
  explicit ReceiptQrPicture(QQuickItem* parent = nullptr);

  QString data() const { return data_; }
  void setData(const QString& data);
  int level() const { return level_; }
  void setLevel(int level);
  int modules() const { return code_ ? code_->size() : 0; }

  void paint(QPainter* painter) override;

  Q_SIGNAL void codeChanged();

 private:
  void encode();

  QString data_;
  int level_ = 1;
  std::optional<QrCode> code_;
};

class ReceiptLogoPicture : public QQuickPaintedItem {
  Q_OBJECT
  QML_ELEMENT
  // The logo of entry `entryIndex` of `viewModel`.
  Q_PROPERTY(QObject* viewModel READ viewModel WRITE setViewModel NOTIFY sourceChanged)
  Q_PROPERTY(int entryIndex READ entryIndex WRITE setEntryIndex NOTIFY sourceChanged)
  Q_PROPERTY(bool hasImage READ hasImage NOTIFY imageChanged)

 public:
  explicit ReceiptLogoPicture(QQuickItem* parent = nullptr);

  QObject* viewModel() const { return viewModel_; }
  // A ReceiptPreviewViewModel; anything else counts as none.
  void setViewModel(QObject* viewModel);
  int entryIndex() const { return entryIndex_; }
  void setEntryIndex(int index);
  bool hasImage() const { return !image_.isNull(); }
  QImage image() const { return image_; }

  void paint(QPainter* painter) override;

  Q_SIGNAL void sourceChanged();
  Q_SIGNAL void imageChanged();

 private:
  void fetch();

  QPointer<ReceiptPreviewViewModel> viewModel_;
  int entryIndex_ = -1;
  QImage image_;
};

}  // namespace oklavo
