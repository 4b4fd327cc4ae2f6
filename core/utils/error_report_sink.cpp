/*
 * Keeps one process-wide sink in a function-local static that owns it; installed() only lends a
 * pointer, so fetch it afresh rather than keeping it across an install.
 */
#include "core/utils/error_report_sink.h"

#include "core/config/open_ends.h"

namespace oklavo {

namespace {
std::shared_ptr<ErrorReportSink>& slot() {
  static std::shared_ptr<ErrorReportSink> sink;
  return sink;
}
}  // namespace

void ErrorReportSink::install(std::shared_ptr<ErrorReportSink> sink) { slot() = std::move(sink); }

ErrorReportSink* ErrorReportSink::installed() { return slot().get(); }

OKLAVO_OPEN_END("ErrorReportSink", [] { return ErrorReportSink::installed() != nullptr; })

}  // namespace oklavo
