/*
 * Makes an id usable as a single piece of a request path.
 */
#include "core/http/path_segment.h"

#include <QUrl>
#include <stdexcept>

namespace oklavo::http {

QString pathSegment(const QString& id) {
  // Checked up front because percent-encoding leaves dots unchanged.
  if (id == QLatin1String(".") || id == QLatin1String("..")) {
    throw std::invalid_argument("\"" + id.toStdString() + "\" is not an id");
  }
  return QString::fromLatin1(QUrl::toPercentEncoding(id));
}

}  // namespace oklavo::http
