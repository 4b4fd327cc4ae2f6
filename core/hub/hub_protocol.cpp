#include "core/hub/hub_protocol.h"

#include <nlohmann/json.hpp>

namespace oklavo::hub {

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

QString hubRecord(const Json& message) {
  QString out = QString::fromStdString(message.dump(-1, ' ', false, Json::error_handler_t::replace));
  out.append(QChar(kRecordSeparator));
  return out;
}

QString hubHandshakeRecord() { return QStringLiteral("{\"protocol\":\"json\",\"version\":1}") + QChar(kRecordSeparator); }

QString hubPingRecord() { return QStringLiteral("{\"type\":6}") + QChar(kRecordSeparator); }

}  // namespace oklavo::hub
