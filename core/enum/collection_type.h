#pragma once
// The kind of a customer collection, written under "collectionType" of the
// collection requests.

#include <QString>
#include <optional>

namespace oklavo {

enum class CollectionType { collection = 1, advance = 2 };

int wireValue(CollectionType type);
std::optional<CollectionType> collectionTypeFromWire(int value);
// "Fatura Tahsilatı" / "Avans Tahsilatı".
QString label(CollectionType type);
// "CollectionType.collection".
QString toString(CollectionType type);

}  // namespace oklavo
