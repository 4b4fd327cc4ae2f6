#pragma once
// QR codes as module matrices, and their painting: white background, one
// black square per dark module, no anti-aliasing.

#include <QString>
#include <optional>
#include <vector>

class QPainter;
class QRectF;

namespace oklavo {

enum class QrErrorCorrection { L = 0, M = 1, Q = 2, H = 3 };

class QrCode {
 public:
  // Encodes the UTF-8 bytes of `text`. None when the text does not fit in a
  // QR code at that level.
  static std::optional<QrCode> encode(const QString& text, QrErrorCorrection level);

  // Modules per side.
  int size() const { return size_; }
  // True for a dark module. Row and column outside the matrix are light.
  bool isDark(int row, int column) const;

  bool operator==(const QrCode& other) const = default;

 private:
  QrCode(int size, std::vector<bool> modules) : size_(size), modules_(std::move(modules)) {}
  int size_ = 0;
  std::vector<bool> modules_;
};

class QrPainter {
 public:
  explicit QrPainter(QrCode code) : code_(std::move(code)) {}

  // The square of one module in a painted square of `side` pixels: side / n
  // per module, the right and bottom edges extended by half a pixel so that
  // neighbouring modules leave no seams.
  static QRectF moduleRect(int row, int column, int modulesPerSide, double side);

  // Fills the `side` × `side` square at the painter's origin white and
  // paints each dark module black.
  void paint(QPainter& painter, double side) const;

  // A painter for another QR code needs a repaint; one for the same does not.
  bool shouldRepaint(const QrPainter& previous) const { return !(code_ == previous.code_); }

  const QrCode& code() const { return code_; }

 private:
  QrCode code_;
};

}  // namespace oklavo
