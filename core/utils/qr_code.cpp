/*
 * Turns text into a square matrix of modules with libqrencode and draws it with QPainter. The
 * library's result is copied into a row-major bool vector and freed when encoding returns, so a
 * QrCode holds no library memory. Painting reads the matrix back through isDark, one rectangle per
 * dark module.
 */
#include "core/utils/qr_code.h"

#include <qrencode.h>

#include <QPainter>
#include <QRectF>
#include <memory>

namespace oklavo {

namespace {

QRecLevel toQrencodeLevel(QrErrorCorrection level) {
  switch (level) {
    case QrErrorCorrection::L:
      return QR_ECLEVEL_L;
    case QrErrorCorrection::M:
      return QR_ECLEVEL_M;
    case QrErrorCorrection::Q:
      return QR_ECLEVEL_Q;
    case QrErrorCorrection::H:
      return QR_ECLEVEL_H;
  }
  return QR_ECLEVEL_M;
}

struct QrcodeFree {
  void operator()(QRcode* code) const { QRcode_free(code); }
};

}  // namespace

std::optional<QrCode> QrCode::encode(const QString& text, QrErrorCorrection level) {
  const QByteArray bytes = text.toUtf8();
  // Byte mode over the raw bytes: the encoder then never reinterprets the
  // data (Kanji mode and so on), and a zero byte cannot cut the text short.
  std::unique_ptr<QRcode, QrcodeFree> encoded(QRcode_encodeData(
      static_cast<int>(bytes.size()), reinterpret_cast<const unsigned char*>(bytes.constData()), 0,
      toQrencodeLevel(level)));
  if (!encoded) return std::nullopt;
  const int width = encoded->width;
  std::vector<bool> modules(static_cast<size_t>(width) * static_cast<size_t>(width));
  // Bit 0 alone tells dark from light; the higher bits of each library byte describe the module's
  // role in the symbol.
  for (size_t i = 0; i < modules.size(); ++i) modules[i] = (encoded->data[i] & 0x01) != 0;
  return QrCode(width, std::move(modules));
}

bool QrCode::isDark(int row, int column) const {
  if (row < 0 || column < 0 || row >= size_ || column >= size_) return false;
  // With 21 modules per side, row 2, column 3 is index 2 * 21 + 3 = 45.
  return modules_[static_cast<size_t>(row) * static_cast<size_t>(size_) + static_cast<size_t>(column)];
}

QRectF QrPainter::moduleRect(int row, int column, int modulesPerSide, double side) {
  const double s = side / modulesPerSide;
  // For side 210 and 21 modules, row 2, column 3 starts at x 30, y 20 and is 10.5 wide.
  return QRectF(column * s, row * s, s + 0.5, s + 0.5);
}

void QrPainter::paint(QPainter& painter, double side) const {
  painter.save();
  painter.setRenderHint(QPainter::Antialiasing, false);
  // Light modules are not drawn one by one, so this fill has to come first.
  painter.fillRect(QRectF(0, 0, side, side), Qt::white);
  const int n = code_.size();
  for (int row = 0; row < n; ++row) {
    for (int column = 0; column < n; ++column) {
      if (code_.isDark(row, column)) painter.fillRect(moduleRect(row, column, n, side), Qt::black);
    }
  }
  painter.restore();
}

}  // namespace oklavo
