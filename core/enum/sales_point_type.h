#pragma once
// The till's own view of its sales point. Stored by member name
// ("standalone", "compact"); the sign-in reply's "Connected" is compact.

#include <QString>
#include <optional>

namespace oklavo {

enum class SalesPointType { standalone, compact };

// "standalone" / "compact".
QString memberName(SalesPointType type);
// The member whose name equals the text exactly; none otherwise.
std::optional<SalesPointType> salesPointTypeFromName(const QString& name);
// The back-end's kind of sales point, in any letter case: "connected" is
// compact, "standalone" and every other text standalone.
SalesPointType salesPointTypeFromBackend(const QString& text);
// "SalesPointType.standalone".
QString toString(SalesPointType type);

}  // namespace oklavo
