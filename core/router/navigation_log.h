#pragma once
// The one place where the navigation and overlay code writes log lines.

#include <QString>
#include <functional>

namespace oklavo::navigation_log {

void info(const QString& line);
void error(const QString& line);

// Lets a test see the lines; an empty writer restores the normal output.
using Writer = std::function<void(bool isError, const QString& line)>;
void setWriterForTesting(Writer writer);

}  // namespace oklavo::navigation_log
