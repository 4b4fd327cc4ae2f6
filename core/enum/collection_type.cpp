#include "core/enum/collection_type.h"

namespace oklavo {

int wireValue(CollectionType type) { return int(type); }

std::optional<CollectionType> collectionTypeFromWire(int value) {
  if (value == 1) return CollectionType::collection;
  if (value == 2) return CollectionType::advance;
  return std::nullopt;
}

QString label(CollectionType type) {
  return type == CollectionType::collection ? QStringLiteral("Fatura Tahsilatı") : QStringLiteral("Avans Tahsilatı");
}

QString toString(CollectionType type) {
  return type == CollectionType::collection ? QStringLiteral("CollectionType.collection")
                                            : QStringLiteral("CollectionType.advance");
}

}  // namespace oklavo
