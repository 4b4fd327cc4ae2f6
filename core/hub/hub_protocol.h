#pragma once
// The JSON hub protocol (version 1) on the wire: records are JSON texts, each
// ended by the record separator 0x1E. A frame may carry several records, and
// one record may be split over several frames.
//
// Message kinds used here: 1 invocation, 2 stream item, 3 completion,
// 6 ping, 7 close. Others are read and ignored.

#include <QString>
#include <cstddef>
#include <optional>
#include <stdexcept>
#include <string_view>
#include <vector>

#include "core/utils/json_fwd.h"

namespace oklavo::hub {

inline constexpr char16_t kRecordSeparator = 0x1E;

enum class HubMessageType { invocation = 1, streamItem = 2, completion = 3, streamInvocation = 4, cancelInvocation = 5, ping = 6, close = 7 };

// Failures of the hub client; the text is what callers and logs see (the
// server's error text for a failed completion).
class HubError : public std::runtime_error {
 public:
  explicit HubError(const QString& message) : std::runtime_error(message.toStdString()) {}
};

// An error text that tells of a socket or web-socket failure (the link to
// the device or the hub, not the back-end's refusal).
inline bool readsAsSocketFailure(const QString& text) {
  return text.contains(QLatin1String("socket"), Qt::CaseInsensitive);
}

// Splits incoming frames into records. A record longer than the limit is
// dropped whole (everything up to its separator), and reported once.
class HubRecordReader {
 public:
  explicit HubRecordReader(std::size_t maxRecordChars) : maxChars_(maxRecordChars) {}

  struct Result {
    std::vector<QString> records;
    // Records dropped for their size in this feed.
    int oversized = 0;
  };
  Result feed(const QString& frame);
  // The record of a frame that is exactly one whole record within the limit
  // while nothing is held back (the usual frame), as a view into the frame;
  // none otherwise, and then the frame goes through `feed`. Taking the view
  // leaves the reader as feeding the frame would.
  std::optional<QStringView> wholeRecord(QStringView frame) const;
  // Characters of an unfinished record held back.
  qsizetype buffered() const { return buffer_.size(); }

 private:
  std::size_t maxChars_;
  QString buffer_;
  bool skipping_ = false;
};

// One record: compact JSON followed by the separator, the very text
// nlohmann::json's dump(-1) writes (invalid UTF-8 replaced).
QString hubRecord(const Json& message);
// The record of the invocation message {"type":1,"invocationId":...,
// "target":...,"arguments":...} (no "invocationId" member when none is
// given, and [] for arguments that are not an array), written from its parts:
// the very text hubRecord gives for that message.
QString hubInvocationRecord(std::optional<std::string_view> invocationId, QStringView target, const Json& arguments);
// The message of one record (without its separator); none when it is not
// JSON or nests deeper than `maxDepth`. The same document as
// nlohmann::json::parse gives: records of plain ASCII text (no escapes) with
// integer numbers, the usual hub traffic, are read in one pass that copies
// each text whole; every other record goes through nlohmann::json::parse.
std::optional<Json> parseHubRecord(QStringView record, std::size_t maxDepth = 64);
// The handshake the client sends first.
QString hubHandshakeRecord();
// {"type":6}
QString hubPingRecord();

}  // namespace oklavo::hub
