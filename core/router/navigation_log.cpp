#include "core/router/navigation_log.h"

#include <QDebug>

namespace oklavo::navigation_log {
namespace {

Writer& testWriter() {
  static Writer writer;
  return writer;
}

}  // namespace

void info(const QString& line) {
  if (testWriter()) return testWriter()(false, line);
  qInfo().noquote() << line;
}

void error(const QString& line) {
  if (testWriter()) return testWriter()(true, line);
  qWarning().noquote() << line;
}

void setWriterForTesting(Writer writer) { testWriter() = std::move(writer); }

}  // namespace oklavo::navigation_log
