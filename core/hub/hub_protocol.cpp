#include "core/hub/hub_protocol.h"

#include <algorithm>
#include <charconv>
#include <cstring>
#include <cstdint>
#include <nlohmann/json.hpp>
#include <string>
#include <type_traits>

#if defined(__SSE2__) || defined(_M_X64)
#include <emmintrin.h>
#endif

#include "core/utils/json_limits.h"

namespace oklavo::hub {

namespace {

// A byte written and read as itself inside a JSON text: printable ASCII
// other than the quote and the backslash (nlohmann::json leaves 0x7F as it is
// too).
inline bool plainTextByte(unsigned char c) { return c >= 0x20 && c < 0x80 && c != '"' && c != '\\'; }

// The first unit from `p` on that is not plain (or `end`): for UTF-8 a
// byte, for UTF-16 a code unit, plain when it is below 0x80 and a plain byte.
// Eight bytes or four UTF-16 units at a time while all of them are plain.
template <typename Unit>
const Unit* skipPlainText(const Unit* p, const Unit* end) {
  using Bits = std::make_unsigned_t<Unit>;
  constexpr unsigned kBits = 8 * sizeof(Unit);
  constexpr std::uint64_t ones = ~0ull / ((1ull << kBits) - 1);
  constexpr std::uint64_t highs = ones << (kBits - 1);
  constexpr std::uint64_t aboveAscii = ones * ((1ull << kBits) - 0x80);
  constexpr std::ptrdiff_t kPerWord = 8 / sizeof(Unit);
  while (end - p >= kPerWord) {
    std::uint64_t x;
    std::memcpy(&x, p, 8);
    // A unit from 0x80 on, one below 0x20 (all are below 0x80 when it
    // counts), a quote or a backslash among them.
    const auto zeroUnit = [](std::uint64_t v) { return (v - ones) & ~v & highs; };
    const std::uint64_t stop = (x & aboveAscii) | ((x - ones * 0x20) & ~x & highs) | zeroUnit(x ^ (ones * '"')) |
                               zeroUnit(x ^ (ones * '\\'));
    if (stop) break;
    p += kPerWord;
  }
  while (p != end && Bits(*p) < 0x80 && plainTextByte(static_cast<unsigned char>(*p))) ++p;
  return p;
}

// The bytes of plain UTF-16 units (all ASCII, each its own byte), sixteen
// at a time where SSE2 is there.
void narrowPlain(const char16_t* from, const char16_t* to, std::string& out) {
  out.resize(std::size_t(to - from));
  char* o = out.data();
#if defined(__SSE2__) || defined(_M_X64)
  while (to - from >= 16) {
    const __m128i low = _mm_loadu_si128(reinterpret_cast<const __m128i*>(from));
    const __m128i high = _mm_loadu_si128(reinterpret_cast<const __m128i*>(from + 8));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(o), _mm_packus_epi16(low, high));
    from += 16;
    o += 16;
  }
#endif
  while (from != to) *o++ = char(*from++);
}

void writeText(std::string& out, std::string_view text) {
  if (skipPlainText(text.data(), text.data() + text.size()) != text.data() + text.size()) {
    // Escapes, UTF-8 and its repair: nlohmann::json's own writer.
    out += Json(std::string(text)).dump(-1, ' ', false, Json::error_handler_t::replace);
    return;
  }
  out.push_back('"');
  out += text;
  out.push_back('"');
}

template <typename Integer>
void writeInteger(std::string& out, Integer value) {
  char digits[24];
  const auto end = std::to_chars(digits, digits + sizeof digits, value).ptr;
  out.append(digits, std::size_t(end - digits));
}

// nlohmann::json's compact dump, with the plain texts copied whole.
void writeValue(std::string& out, const Json& value) {
  switch (value.type()) {
    case Json::value_t::object: {
      out.push_back('{');
      bool first = true;
      for (const auto& [key, member] : value.get_ref<const Json::object_t&>()) {
        if (!first) out.push_back(',');
        first = false;
        writeText(out, key);
        out.push_back(':');
        writeValue(out, member);
      }
      out.push_back('}');
      return;
    }
    case Json::value_t::array: {
      out.push_back('[');
      bool first = true;
      for (const Json& element : value.get_ref<const Json::array_t&>()) {
        if (!first) out.push_back(',');
        first = false;
        writeValue(out, element);
      }
      out.push_back(']');
      return;
    }
    case Json::value_t::string:
      writeText(out, value.get_ref<const std::string&>());
      return;
    case Json::value_t::number_integer:
      writeInteger(out, value.get<std::int64_t>());
      return;
    case Json::value_t::number_unsigned:
      writeInteger(out, value.get<std::uint64_t>());
      return;
    case Json::value_t::boolean:
      out += value.get<bool>() ? "true" : "false";
      return;
    case Json::value_t::null:
      out += "null";
      return;
    default:
      // Floating numbers, binary values: nlohmann::json's own writer.
      out += value.dump(-1, ' ', false, Json::error_handler_t::replace);
      return;
  }
}

// Reads the documents whose reading by nlohmann::json is plain: objects,
// arrays, texts of plain bytes, integers of up to 18 digits, true, false,
// null. Anything else (an escape, a non-ASCII character, a fraction or
// exponent, a malformed text) gives up, and the record goes to
// nlohmann::json::parse. It reads the UTF-16 text of the frame: a document it
// reads is all ASCII, whose UTF-8 is the same characters.
class PlainRecordReader {
 public:
  PlainRecordReader(const char16_t* begin, const char16_t* end, std::size_t maxDepth) : p_(begin), end_(end), maxDepth_(maxDepth) {}

  enum class Outcome { read, tooDeep, gaveUp };

  Outcome read(Json& out) {
    skipSpace();
    if (!value(out)) return tooDeep_ ? Outcome::tooDeep : Outcome::gaveUp;
    skipSpace();
    return p_ == end_ ? Outcome::read : Outcome::gaveUp;
  }

 private:
  void skipSpace() {
    while (p_ != end_ && (*p_ == ' ' || *p_ == '\n' || *p_ == '\r' || *p_ == '\t')) ++p_;
  }

  bool text(std::string& out) {
    // At the opening quote.
    const char16_t* start = ++p_;
    p_ = skipPlainText(p_, end_);
    if (p_ == end_ || *p_ != '"') return false;
    narrowPlain(start, p_, out);
    ++p_;
    return true;
  }

  bool literal(std::string_view word) {
    if (std::size_t(end_ - p_) < word.size() || !std::equal(word.begin(), word.end(), p_)) return false;
    p_ += word.size();
    return true;
  }

  bool integer(Json& out) {
    const bool negative = *p_ == '-';
    if (negative) ++p_;
    const char16_t* digits = p_;
    std::uint64_t magnitude = 0;
    while (p_ != end_ && *p_ >= '0' && *p_ <= '9') magnitude = magnitude * 10 + std::uint64_t(*p_++ - '0');
    const std::size_t count = std::size_t(p_ - digits);
    if (count == 0 || count > 18 || (count > 1 && *digits == '0')) return false;
    if (p_ != end_ && (*p_ == '.' || *p_ == 'e' || *p_ == 'E')) return false;
    if (negative) {
      out = -static_cast<std::int64_t>(magnitude);
    } else {
      out = magnitude;
    }
    return true;
  }

  // At the opening bracket: the members up to the closing one, each read by
  // `member`, one level deeper.
  template <typename Member>
  bool members(char close, Member member) {
    if (++depth_ > maxDepth_) {
      tooDeep_ = true;
      return false;
    }
    ++p_;
    skipSpace();
    if (p_ == end_ || *p_ != close) {
      for (;;) {
        if (!member()) return false;
        skipSpace();
        if (p_ == end_) return false;
        if (*p_ == close) break;
        if (*p_ != ',') return false;
        ++p_;
        skipSpace();
      }
    }
    ++p_;
    --depth_;
    return true;
  }

  bool value(Json& out) {
    if (p_ == end_) return false;
    switch (*p_) {
      case '{': {
        out = Json::object();
        std::string key;
        return members('}', [&] {
          if (p_ == end_ || *p_ != '"' || !text(key)) return false;
          skipSpace();
          if (p_ == end_ || *p_ != ':') return false;
          ++p_;
          skipSpace();
          // As nlohmann::json does: a repeated key keeps its first place
          // and takes the later value.
          return value(out[key]);
        });
      }
      case '[':
        out = Json::array();
        return members(']', [&] {
          Json element;
          if (!value(element)) return false;
          out.push_back(std::move(element));
          return true;
        });
      case '"': {
        std::string s;
        if (!text(s)) return false;
        out = std::move(s);
        return true;
      }
      case 't':
        if (!literal("true")) return false;
        out = true;
        return true;
      case 'f':
        if (!literal("false")) return false;
        out = false;
        return true;
      case 'n':
        if (!literal("null")) return false;
        out = nullptr;
        return true;
      default:
        if (*p_ == '-' || (*p_ >= '0' && *p_ <= '9')) return integer(out);
        return false;
    }
  }

  const char16_t* p_;
  const char16_t* end_;
  std::size_t maxDepth_;
  std::size_t depth_ = 0;
  bool tooDeep_ = false;
};

}  // namespace

HubRecordReader::Result HubRecordReader::feed(const QString& frame) {
  Result out;
  qsizetype start = 0;
  while (start <= frame.size()) {
    const qsizetype end = frame.indexOf(QChar(kRecordSeparator), start);
    if (end < 0) {
      const QStringView rest = QStringView(frame).mid(start);
      if (!skipping_) {
        if (std::size_t(buffer_.size() + rest.size()) > maxChars_) {
          buffer_.clear();
          skipping_ = true;
          ++out.oversized;
        } else {
          buffer_.append(rest);
        }
      }
      break;
    }
    const QStringView part = QStringView(frame).mid(start, end - start);
    if (skipping_) {
      skipping_ = false;
    } else if (std::size_t(buffer_.size() + part.size()) > maxChars_) {
      buffer_.clear();
      ++out.oversized;
    } else {
      buffer_.append(part);
      out.records.push_back(std::move(buffer_));
      buffer_ = QString();
    }
    start = end + 1;
  }
  return out;
}

std::optional<QStringView> HubRecordReader::wholeRecord(QStringView frame) const {
  if (skipping_ || !buffer_.isEmpty() || frame.isEmpty()) return std::nullopt;
  const qsizetype end = frame.indexOf(QChar(kRecordSeparator));
  if (end != frame.size() - 1 || std::size_t(end) > maxChars_) return std::nullopt;
  return frame.first(end);
}

namespace {

// The UTF-8 text of a record is written into one buffer per thread, kept
// between records (up to a size) so that the usual record allocates nothing
// but its QString. The separator goes on the UTF-8 text, so that the record
// is converted once.
template <typename Write>
QString recordOf(Write write) {
  static constexpr std::size_t kKeptCapacity = 64 * 1024;
  thread_local std::string text;
  text.clear();
  write(text);
  text.push_back(char(kRecordSeparator));
  QString record = QString::fromUtf8(text.data(), qsizetype(text.size()));
  if (text.capacity() > kKeptCapacity) std::string().swap(text);
  return record;
}

}  // namespace

QString hubRecord(const Json& message) {
  return recordOf([&](std::string& out) { writeValue(out, message); });
}

QString hubInvocationRecord(std::optional<std::string_view> invocationId, QStringView target, const Json& arguments) {
  return recordOf([&](std::string& out) {
    // The members in the order the message object would hold them.
    out += "{\"type\":1";
    if (invocationId) {
      out += ",\"invocationId\":";
      writeText(out, *invocationId);
    }
    out += ",\"target\":";
    const QByteArray targetText = target.toUtf8();
    writeText(out, std::string_view(targetText.constData(), std::size_t(targetText.size())));
    out += ",\"arguments\":";
    if (arguments.is_array()) {
      writeValue(out, arguments);
    } else {
      out += "[]";
    }
    out.push_back('}');
  });
}

std::optional<Json> parseHubRecord(QStringView record, std::size_t maxDepth) {
  // The usual record is read from the frame's own text; only the others are
  // converted to UTF-8 for the library.
  const char16_t* begin = record.utf16();
  Json message;
  switch (PlainRecordReader(begin, begin + record.size(), maxDepth).read(message)) {
    case PlainRecordReader::Outcome::read: return std::optional<Json>(std::move(message));
    // Nested as deep in brackets outside texts: the limit refuses it.
    case PlainRecordReader::Outcome::tooDeep: return std::nullopt;
    case PlainRecordReader::Outcome::gaveUp: break;
  }
  const QByteArray bytes = record.toUtf8();
  const std::string_view text(bytes.constData(), std::size_t(bytes.size()));
  return parseJsonLimited<Json>(text, JsonLimits{.maxDepth = maxDepth, .maxBytes = text.size() + 1});
}

QString hubHandshakeRecord() { return QStringLiteral("{\"protocol\":\"json\",\"version\":1}") + QChar(kRecordSeparator); }

QString hubPingRecord() { return QStringLiteral("{\"type\":6}") + QChar(kRecordSeparator); }

}  // namespace oklavo::hub
