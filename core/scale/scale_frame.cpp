/*
 * Collects bytes until they end in the terminator and hands out what came before it, stamped with
 * the clock's time. The buffer and the overflow flag live on between calls, so a frame or its
 * terminator may be split over several chunks. The ScaleHex functions convert between bytes and
 * hex or readable text and keep no state.
 */
#include "core/scale/scale_frame.h"

#include "core/utils/clock.h"

namespace oklavo {

ScaleFrameDecoder::ScaleFrameDecoder(qint64 maxFrameBytes, QByteArray terminator, Clock* clock)
    : maxFrameBytes_(maxFrameBytes), terminator_(std::move(terminator)), clock_(clock) {}

std::vector<ScaleFrame> ScaleFrameDecoder::add(const QByteArray& chunk) {
  std::vector<ScaleFrame> frames;
  if (chunk.isEmpty()) return frames;
  // The size limit does not apply here.
  if (terminator_.isEmpty()) {
    frames.push_back(ScaleFrame{chunk, {}, clockOr(clock_).now()});
    return frames;
  }
  const qsizetype termLength = terminator_.size();
  for (const char byte : chunk) {
    buffer_.append(byte);
    if (buffer_.endsWith(terminator_)) {
      // The end of an oversized frame only clears the flag, and the next byte starts afresh. A
      // terminator with nothing before it gives no frame.
      if (overflow_) {
        overflow_ = false;
      } else if (buffer_.size() > termLength) {
        frames.push_back(ScaleFrame{buffer_.left(buffer_.size() - termLength), terminator_, clockOr(clock_).now()});
      }
      buffer_.clear();
    } else if (buffer_.size() > maxFrameBytes_) {
      overflow_ = true;
      // Keeps just enough to recognise a terminator that straddles the cut: with 0D 0A one byte
      // stays, so a 0D kept here still pairs with the next 0A.
      buffer_ = buffer_.right(termLength - 1);
    }
  }
  return frames;
}

namespace ScaleHex {

std::optional<QByteArray> tryParse(const QString& text) {
  QString digits = text;
  // Removed before the check below, which would refuse the x.
  digits.remove(QStringLiteral("0x"), Qt::CaseInsensitive);
  QString clean;
  clean.reserve(digits.size());
  for (const QChar c : digits) {
    if (c.isSpace() || c == u',' || c == u':' || c == u'-') continue;
    const bool hex = (c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'f') || (c >= u'A' && c <= u'F');
    if (!hex) return std::nullopt;
    clean.append(c);
  }
  if (clean.size() % 2 != 0) return std::nullopt;
  // fromHex skips characters it does not know, so the checks above are what refuse bad text. Empty
  // text passes and gives an empty array, not none.
  return QByteArray::fromHex(clean.toLatin1());
}

QByteArray parseOrEmpty(const QString& text) { return tryParse(text).value_or(QByteArray()); }

bool isValid(const QString& text) { return tryParse(text).has_value(); }

QString format(const QByteArray& bytes) { return QString::fromLatin1(bytes.toHex(' ').toUpper()); }

QString visibleText(const QByteArray& bytes) {
  QString out;
  out.reserve(bytes.size());
  for (const char c : bytes) {
    // Where char is signed, bytes from 0x80 up would be negative.
    const auto b = static_cast<unsigned char>(c);
    switch (b) {
      case 0x02: out += QStringLiteral("<STX>"); break;
      case 0x03: out += QStringLiteral("<ETX>"); break;
      case 0x04: out += QStringLiteral("<EOT>"); break;
      case 0x05: out += QStringLiteral("<ENQ>"); break;
      case 0x06: out += QStringLiteral("<ACK>"); break;
      case 0x09: out += QStringLiteral("\\t"); break;
      case 0x0A: out += QStringLiteral("\\n"); break;
      case 0x0D: out += QStringLiteral("\\r"); break;
      case 0x11: out += QStringLiteral("<DC1>"); break;
      case 0x15: out += QStringLiteral("<NAK>"); break;
      default:
        if (b >= 0x20 && b <= 0x7E) {
          out += QChar(b);
        } else {
          out += QStringLiteral("\\x") + QStringLiteral("%1").arg(b, 2, 16, QLatin1Char('0')).toUpper();
        }
    }
  }
  return out;
}

}  // namespace ScaleHex

}  // namespace oklavo
