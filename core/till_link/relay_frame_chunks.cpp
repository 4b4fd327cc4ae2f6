/*
 * Cuts a frame too big for one relay message into numbered JSON chunks and joins such chunks on
 * the receiving side. split works on the UTF-8 bytes and gives small frames back unchanged. accept
 * reads a chunk with ChunkFastReader or else the general JSON reader and files its piece in
 * partials_ under pairing and chunk id; the call that fills the last slot returns the frame.
 * heldBytes_ is the sum over all partial frames, so entries leave through drop, which keeps it
 * right, or through clear, which resets it.
 */
#include "core/till_link/relay_frame_chunks.h"

#include <QUuid>
#include <nlohmann/json.hpp>

#include "core/utils/json_limits.h"
#include "core/utils/log_text.h"
#include "core/utils/utf8_bytes.h"
#include "core/utils/project_logger.h"

namespace oklavo {

namespace {

// Must match the first characters split writes, since looksLikeChunk goes by them alone.
constexpr QLatin1String kChunkPrefix("{\"id\":\"");
constexpr qint64 kMaxChunkIdChars = 64;

bool isUtf8ContinuationByte(char byte) { return (static_cast<unsigned char>(byte) & 0xC0) == 0x80; }

// Every piece of a valid chunk frame fits in its text at most six times
// over (a u-escape for each byte), plus the members around it.
constexpr qint64 kMaxChunkTextBytes = 6 * RelayChunkingLimits::maxFrameBytes + 256;

// Unsigned is asked first because nlohmann's is_number_integer is true for unsigned values as
// well. A value above INT64_MAX gives none instead of wrapping to a negative one, and a floating
// 2.0 gives none too.
std::optional<std::int64_t> chunkIntegerOf(const nlohmann::json& value) {
  if (value.is_number_unsigned()) {
    const auto unsignedValue = value.get<std::uint64_t>();
    if (unsignedValue > std::uint64_t(INT64_MAX)) return std::nullopt;
    return std::int64_t(unsignedValue);
  }
  if (value.is_number_integer()) return value.get<std::int64_t>();
  return std::nullopt;
}

struct ParsedChunk;
std::optional<ParsedChunk> parseChunkGeneral(std::string_view text);

struct ParsedChunk {
  QString id;
  int index = 0;
  int count = 0;
  std::string data;
};

// The form every chunk frame of this system has, read without a general
// JSON parser (which is most of the cost of reassembly):
//   {"id":"<text without escapes>","i":<digits>,"n":<digits>,"data":"<string>"}
// None when the text has any other form; the general reader then decides.
class ChunkFastReader {
 public:
  explicit ChunkFastReader(std::string_view text) : text_(text) {}

  // The chain is the grammar: it runs left to right, and each helper moves at_ past what it took.
  // After a failure at_ stays somewhere inside the text, so a reader is good for one read. Text
  // left over after the closing brace, even a space, also counts as another form.
  std::optional<ParsedChunk> read() {
    ParsedChunk chunk;
    std::string_view id;
    std::int64_t index = 0;
    std::int64_t count = 0;
    if (!literal("{\"id\":\"") || !plainString(id) || !literal(",\"i\":") || !digits(index) ||
        !literal(",\"n\":") || !digits(count) || !literal(",\"data\":\"") || !string(chunk.data) || !literal("}") ||
        at_ != text_.size()) {
      return std::nullopt;
    }
    chunk.id = QString::fromUtf8(id.data(), qsizetype(id.size()));
    // digits lets through at most 999999999, so the narrowing to int loses nothing.
    chunk.index = int(index);
    chunk.count = int(count);
    return chunk;
  }

 private:
  bool literal(std::string_view expected) {
    // at_ does not pass the end of the text, so substr cannot throw; near the end it gives a
    // shorter piece, which then differs.
    if (text_.substr(at_, expected.size()) != expected) return false;
    at_ += expected.size();
    return true;
  }
  // Up to the closing quotation mark, which is consumed.
  bool plainString(std::string_view& out) {
    const std::size_t begin = at_;
    while (at_ < text_.size()) {
      const auto c = static_cast<unsigned char>(text_[at_]);
      if (c == '"') {
        out = text_.substr(begin, at_ - begin);
        ++at_;
        return true;
      }
      // An id with an escape or a control character is left to the general reader.
      if (c == '\\' || c < 0x20) return false;
      ++at_;
    }
    return false;
  }
  // A JSON integer of at most nine digits without sign or leading zero.
  bool digits(std::int64_t& out) {
    const std::size_t begin = at_;
    out = 0;
    while (at_ < text_.size() && text_[at_] >= '0' && text_[at_] <= '9') {
      // Past nine digits the value is not kept (the form is refused below).
      if (at_ - begin < 9) out = out * 10 + (text_[at_] - '0');
      ++at_;
    }
    const std::size_t length = at_ - begin;
    // "0" and "12" pass; "07" and a ten-digit number do not.
    return length >= 1 && length <= 9 && !(length > 1 && text_[begin] == '0');
  }
  bool hex4(std::uint32_t& out) {
    if (text_.size() - at_ < 4) return false;
    out = 0;
    for (int k = 0; k < 4; ++k) {
      const char c = text_[at_++];
      out <<= 4;
      if (c >= '0' && c <= '9') {
        out |= std::uint32_t(c - '0');
      } else if (c >= 'a' && c <= 'f') {
        out |= std::uint32_t(c - 'a' + 10);
      } else if (c >= 'A' && c <= 'F') {
        out |= std::uint32_t(c - 'A' + 10);
      } else {
        return false;
      }
    }
    return true;
  }
  // A JSON string's contents up to its closing quotation mark (consumed),
  // escapes decoded. The text came from a QString, so it is valid UTF-8.
  bool string(std::string& out) {
    // Decoding does not lengthen the text (a six-character escape becomes at most three bytes, a
    // pair of them four), so this one reservation is enough.
    out.reserve(text_.size() - at_);
    while (at_ < text_.size()) {
      std::size_t run = at_;
      while (run < text_.size()) {
        const auto c = static_cast<unsigned char>(text_[run]);
        if (c == '"' || c == '\\' || c < 0x20) break;
        ++run;
      }
      // Everything up to the next quotation mark, backslash or control character is copied in one
      // go.
      out.append(text_.data() + at_, run - at_);
      at_ = run;
      if (at_ >= text_.size()) return false;
      const auto c = static_cast<unsigned char>(text_[at_++]);
      if (c == '"') return true;
      // A raw control character ends up here, as does a backslash with nothing after it.
      if (c != '\\' || at_ >= text_.size()) return false;
      const char escape = text_[at_++];
      switch (escape) {
        case '"':
        case '\\':
        case '/':
          out.push_back(escape);
          break;
        case 'b':
          out.push_back('\b');
          break;
        case 'f':
          out.push_back('\f');
          break;
        case 'n':
          out.push_back('\n');
          break;
        case 'r':
          out.push_back('\r');
          break;
        case 't':
          out.push_back('\t');
          break;
        case 'u': {
          std::uint32_t unit = 0;
          if (!hex4(unit)) return false;
          // A low surrogate may only follow a high one, so one standing first is refused.
          if (unit >= 0xDC00 && unit <= 0xDFFF) return false;
          if (unit >= 0xD800 && unit <= 0xDBFF) {
            std::uint32_t low = 0;
            if (!literal("\\u") || !hex4(low) || low < 0xDC00 || low > 0xDFFF) return false;
            unit = 0x10000 + ((unit - 0xD800) << 10) + (low - 0xDC00);
          }
          utf8::append(unit, out);
          break;
        }
        default:
          return false;
      }
    }
    return false;
  }

  std::string_view text_;
  std::size_t at_ = 0;
};

// A count of 1 is refused, since split sends such a frame whole. accept uses index and count for
// its slots without checking them again, so both readers must pass through here.
bool chunkFieldsWithinLimits(const ParsedChunk& chunk) {
  return chunk.count >= 2 && chunk.count <= RelayChunkingLimits::maxPieces && chunk.index >= 0 &&
         chunk.index < chunk.count && !chunk.id.isEmpty() && chunk.id.size() <= kMaxChunkIdChars;
}

std::optional<ParsedChunk> parseChunk(const QByteArray& utf8) {
  const std::string_view text(utf8.constData(), std::size_t(utf8.size()));
  if (auto fast = ChunkFastReader(text).read()) {
    // The form was understood, so the general reader would find the same values; out of limits is
    // final here.
    if (!chunkFieldsWithinLimits(*fast)) return std::nullopt;
    return fast;
  }
  return parseChunkGeneral(text);
}

std::optional<ParsedChunk> parseChunkGeneral(std::string_view text) {
  // A chunk frame is one flat object; nothing in it nests.
  const auto parsed = parseJsonLimited<nlohmann::json>(text, JsonLimits{4, std::size_t(kMaxChunkTextBytes)});
  if (!parsed || !parsed->is_object()) return std::nullopt;
  const nlohmann::json& object = *parsed;
  const auto id = object.find("id");
  const auto index = object.find("i");
  const auto count = object.find("n");
  const auto data = object.find("data");
  if (id == object.end() || index == object.end() || count == object.end() || data == object.end()) return std::nullopt;
  if (!id->is_string() || !data->is_string()) return std::nullopt;
  const auto i = chunkIntegerOf(*index);
  const auto n = chunkIntegerOf(*count);
  if (!i || !n) return std::nullopt;
  // Checked while still 64 bits wide: a count of 4294967298 cast to int first would pass as 2.
  if (*n < 2 || *n > RelayChunkingLimits::maxPieces || *i < 0 || *i >= *n) return std::nullopt;
  ParsedChunk chunk;
  chunk.id = QString::fromStdString(id->get<std::string>());
  chunk.index = int(*i);
  chunk.count = int(*n);
  chunk.data = data->get<std::string>();
  if (!chunkFieldsWithinLimits(chunk)) return std::nullopt;
  return chunk;
}

}  // namespace

RelayFrameTooLargeException::RelayFrameTooLargeException(qint64 size, qint64 limit)
    : std::runtime_error("RelayFrameTooLargeException(size: " + std::to_string(size) +
                         ", limit: " + std::to_string(limit) + ")"),
      size_(size),
      limit_(limit) {}

QString relayChunkRejectionName(RelayChunkRejection rejection) {
  switch (rejection) {
    case RelayChunkRejection::corrupt:
      return QStringLiteral("corrupt");
    case RelayChunkRejection::tooLarge:
      return QStringLiteral("tooLarge");
    case RelayChunkRejection::memoryCap:
      return QStringLiteral("memoryCap");
    case RelayChunkRejection::duplicate:
      return QStringLiteral("duplicate");
    case RelayChunkRejection::inconsistent:
      return QStringLiteral("inconsistent");
    case RelayChunkRejection::timeout:
      return QStringLiteral("timeout");
  }
  // A value without a case above is named corrupt.
  return QStringLiteral("corrupt");
}

QStringList RelayFrameChunker::split(const QString& frame) {
  // The limits apply to UTF-8 bytes, not to the UTF-16 units of the QString.
  const QByteArray bytes = frame.toUtf8();
  const qint64 size = bytes.size();
  if (size > RelayChunkingLimits::maxFrameBytes) {
    throw RelayFrameTooLargeException(size, RelayChunkingLimits::maxFrameBytes);
  }
  if (size <= RelayChunkingLimits::maxWholeFrameBytes) return {frame};

  std::vector<std::pair<qint64, qint64>> pieces;  // begin, end
  for (qint64 begin = 0; begin < size;) {
    qint64 end = begin + RelayChunkingLimits::pieceBytes;
    if (end < size) {
      // A piece must not end inside a character, so the cut moves back to the character's first
      // byte. With a cut at 1000 and a three-byte character at 998 to 1000, the piece ends at 998
      // and the next one starts there. If the search runs back to begin, the cut stays where it
      // was, so the loop still advances.
      qint64 back = end;
      while (back > begin && isUtf8ContinuationByte(bytes[back])) --back;
      if (back > begin) end = back;
    } else {
      end = size;
    }
    pieces.emplace_back(begin, end);
    begin = end;
  }

  // One fresh id for all chunks of this frame keeps them apart from other frames in flight. A UUID
  // needs no JSON escapes, as the fast reader requires of an id.
  const std::string id = QUuid::createUuid().toString(QUuid::WithoutBraces).toStdString();
  const std::string count = std::to_string(pieces.size());
  QStringList out;
  out.reserve(qsizetype(pieces.size()));
  for (std::size_t i = 0; i < pieces.size(); ++i) {
    const auto [begin, end] = pieces[i];
    // dump adds the quotation marks and escapes. It throws on broken UTF-8, which is why the cuts
    // above respect characters.
    const std::string data =
        nlohmann::json(std::string(bytes.constData() + begin, std::size_t(end - begin))).dump();
    std::string chunk;
    chunk.reserve(data.size() + id.size() + 40);
    // Member order and the absence of white space are what ChunkFastReader expects; another layout
    // would send each chunk through the slower general reader.
    chunk.append("{\"id\":\"").append(id).append("\",\"i\":").append(std::to_string(i));
    chunk.append(",\"n\":").append(count).append(",\"data\":").append(data).append("}");
    out.append(QString::fromStdString(chunk));
  }
  return out;
}

bool RelayFrameChunker::looksLikeChunk(const QString& text) { return text.startsWith(kChunkPrefix); }

RelayFrameReassembler::RelayFrameReassembler(TimerSource* timers) : timers_(timersOr(timers)) {}

// The timer callbacks capture this, so they have to be cancelled before the object goes.
RelayFrameReassembler::~RelayFrameReassembler() { clear(); }

// Only counts and logs; a caller that gives up the partial frame calls drop itself. The enum value
// is the index of its counter.
void RelayFrameReassembler::reject(const QString& pairingId, RelayChunkRejection rejection) {
  ++rejectionCounts_[std::size_t(rejection)];
  ProjectLogger::info(lcTillLink(), QStringLiteral("RelayChunk: reddedildi pairing=") + networkLogText(pairingId, 80) +
                                        QStringLiteral(" sebep=") + relayChunkRejectionName(rejection));
}

// Afterwards the iterator and any reference into its partial frame are dead, so callers copy or
// join what they still need first.
void RelayFrameReassembler::drop(std::map<QString, PartialFrame>::iterator at) {
  heldBytes_ -= at->second.bytes;
  at->second.timeout.cancel();
  partials_.erase(at);
}

// Takes the pieces in any order. None means either "not complete yet" or "refused"; the two differ
// only in the counters and the log.
std::optional<QString> RelayFrameReassembler::accept(const QString& pairingId, const QString& chunkText) {
  // Counted before the text is converted: a text this long cannot hold a
  // piece within the limits (three bytes at most for each code unit).
  if (qint64(chunkText.size()) * 3 > kMaxChunkTextBytes && qint64(chunkText.toUtf8().size()) > kMaxChunkTextBytes) {
    reject(pairingId, RelayChunkRejection::tooLarge);
    return std::nullopt;
  }
  auto chunk = parseChunk(chunkText.toUtf8());
  if (!chunk) {
    reject(pairingId, RelayChunkRejection::corrupt);
    return std::nullopt;
  }

  // The pairing is part of the key, so equal chunk ids from two pairings do not mix.
  const QString key = pairingId + QLatin1Char('/') + chunk->id;
  auto at = partials_.find(key);
  if (at == partials_.end()) {
    if (int(partials_.size()) >= RelayChunkingLimits::maxPartialFrames) {
      // More frames in flight than any peer needs: each one holds its
      // slots, so their number is bounded as well as their bytes.
      reject(pairingId, RelayChunkRejection::memoryCap);
      return std::nullopt;
    }
    PartialFrame partial;
    partial.pairingId = pairingId;
    partial.expected = chunk->count;
    partial.slots.resize(std::size_t(chunk->count));
    partial.generation = ++nextGeneration_;
    at = partials_.emplace(key, std::move(partial)).first;
    const std::uint64_t generation = at->second.generation;
    // Started once, by the first chunk to arrive; later chunks do not extend the time.
    at->second.timeout = timers_.singleShot(RelayChunkingLimits::assemblyTimeout, [this, key, generation] {
      const auto expired = partials_.find(key);
      // The same key may by now belong to a newer partial frame; the generation keeps an old
      // callback from dropping that one.
      if (expired == partials_.end() || expired->second.generation != generation) return;
      const QString pairing = expired->second.pairingId;
      // The timer's own handle goes with the partial frame: let it finish.
      expired->second.timeout.detach();
      drop(expired);
      reject(pairing, RelayChunkRejection::timeout);
    });
  }
  PartialFrame& partial = at->second;

  // Chunks of one frame must agree on the count, as the slots were laid out by the first; a
  // different one gives up the whole frame.
  if (partial.expected != chunk->count) {
    drop(at);
    reject(pairingId, RelayChunkRejection::inconsistent);
    return std::nullopt;
  }
  auto& slot = partial.slots[std::size_t(chunk->index)];
  if (slot) {
    // An identical repeat is refused but leaves the partial frame alive; different bytes for the
    // same index give it up, as either could be the right one.
    const bool same = slot->size() == qsizetype(chunk->data.size()) &&
                      std::equal(chunk->data.begin(), chunk->data.end(), slot->constData());
    if (same) {
      reject(pairingId, RelayChunkRejection::duplicate);
    } else {
      drop(at);
      reject(pairingId, RelayChunkRejection::inconsistent);
    }
    return std::nullopt;
  }
  const qint64 pieceBytes = qint64(chunk->data.size());
  if (partial.bytes + pieceBytes > RelayChunkingLimits::maxFrameBytes) {
    drop(at);
    reject(pairingId, RelayChunkRejection::tooLarge);
    return std::nullopt;
  }
  // This bound spans all pairings. The frame whose piece would exceed it is the one given up; the
  // others go on.
  if (heldBytes_ + pieceBytes > RelayChunkingLimits::maxHeldBytes) {
    drop(at);
    reject(pairingId, RelayChunkRejection::memoryCap);
    return std::nullopt;
  }

  slot = QByteArray(chunk->data.data(), qsizetype(chunk->data.size()));
  chunk->data.clear();
  partial.bytes += pieceBytes;
  heldBytes_ += pieceBytes;
  ++partial.filled;
  // Repeats returned earlier, so filled counts distinct slots: once it equals expected, each slot
  // holds a piece and can be dereferenced below.
  if (partial.filled < partial.expected) return std::nullopt;

  QByteArray joined;
  joined.reserve(partial.bytes);
  // Slots lie in index order, so the order of arrival does not matter. The joining comes before
  // drop, which destroys the pieces.
  for (const auto& piece : partial.slots) joined.append(*piece);
  drop(at);
  return QString::fromUtf8(joined);
}

// The map is sorted, so the keys of one pairing lie side by side from lower_bound on. The '/' in
// the prefix keeps "till-1" from also clearing "till-12".
void RelayFrameReassembler::clearPairing(const QString& pairingId) {
  const QString prefix = pairingId + QLatin1Char('/');
  for (auto at = partials_.lower_bound(prefix); at != partials_.end() && at->first.startsWith(prefix);) {
    // Taken before drop, which erases the entry and leaves at unusable.
    auto next = std::next(at);
    drop(at);
    at = next;
  }
}

// Cancels each timer itself and then empties the map at once, so heldBytes_ is set to zero by
// hand.
void RelayFrameReassembler::clear() {
  for (auto& [key, partial] : partials_) partial.timeout.cancel();
  partials_.clear();
  heldBytes_ = 0;
}

}  // namespace oklavo
