#pragma once
// Turkish texts of the numbered page bar under the tablet tables.

#include <QString>

namespace oklavo::texts::page_bar {

// Followed by the page number: "Sayfa 3".
inline QString page() { return QStringLiteral("Sayfa "); }

}  // namespace oklavo::texts::page_bar
