#pragma once
// The sales point's name and number as last fetched, kept in the settings
// store ("sales_point_identity_name", "sales_point_identity_number").

#include <QCoroTask>
#include <QString>
#include <memory>
#include <optional>

#include "core/service/cache_service.h"

namespace oklavo {

struct SalesPointIdentity {
  std::optional<QString> name;
  std::optional<QString> number;
  bool operator==(const SalesPointIdentity&) const = default;
};

class SalesPointIdentityCache {
 public:
  static inline const QString kName = QStringLiteral("sales_point_identity_name");
  static inline const QString kNumber = QStringLiteral("sales_point_identity_number");

  explicit SalesPointIdentityCache(std::shared_ptr<CacheService> cache);

  // After the settings store is loaded: the two stored texts when at least
  // one is non-empty, else none. A missing text is none, an empty one stays
  // empty. None also when the settings store cannot be loaded.
  QCoro::Task<std::optional<SalesPointIdentity>> load();
  // Stores the name, then the number; none is stored as empty text. True when
  // both were stored.
  QCoro::Task<bool> save(std::optional<QString> name, std::optional<QString> number);

 private:
  static QCoro::Task<std::optional<SalesPointIdentity>> loadFrom(std::shared_ptr<CacheService> cache);
  static QCoro::Task<bool> saveTo(std::shared_ptr<CacheService> cache, QString name, QString number);

  std::shared_ptr<CacheService> cache_;
};

}  // namespace oklavo
