#pragma once
// Cutting a scale's byte stream into frames, and the hex text in which the
// profile keeps the terminator and the poll command.

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <optional>
#include <vector>

namespace oklavo {

class Clock;

// One complete frame, without its terminator.
struct ScaleFrame {
  QByteArray bytes;
  // The decoder's terminator (empty when it has none).
  QByteArray terminator;
  QDateTime at;

  // The bytes as Latin-1: every byte the character of the same code.
  QString text() const { return QString::fromLatin1(bytes); }
  bool operator==(const ScaleFrame&) const = default;
};

class ScaleFrameDecoder {
 public:
  // `clock` stamps the frames; none means the process default.
  ScaleFrameDecoder(qint64 maxFrameBytes, QByteArray terminator, Clock* clock = nullptr);

  // The frames completed by this chunk, oldest first. Without a terminator
  // every chunk is one frame. A frame that grows past the maximum is dropped
  // when its terminator arrives.
  std::vector<ScaleFrame> add(const QByteArray& chunk);

  const QByteArray& terminator() const { return terminator_; }

 private:
  qint64 maxFrameBytes_;
  QByteArray terminator_;
  Clock* clock_;
  QByteArray buffer_;
  bool overflow_ = false;
};

namespace ScaleHex {
// Pairs of hex digits; "0x" prefixes, white space, ",", ":" and "-" are
// ignored. None when anything else is left or the digit count is odd.
std::optional<QByteArray> tryParse(const QString& text);
QByteArray parseOrEmpty(const QString& text);
bool isValid(const QString& text);
// "0D 0A": two upper-case digits per byte, single spaces between.
QString format(const QByteArray& bytes);
// Printable ASCII as is, a few control bytes by name (<STX>, \r, …), the rest
// as \xHH.
QString visibleText(const QByteArray& bytes);
}  // namespace ScaleHex

}  // namespace oklavo
