#pragma once
// What kind of business the signed-in sales point runs. A restaurant switches
// on the restaurant screens; a sales point of unknown kind counts as retail.
// Derived from the stored sign-in reply of `TokenCache`; nothing is stored here.

#include <QString>
#include <memory>
#include <optional>

#include "core/utils/base_cubit.h"
#include "core/model/business_type.h"

namespace oklavo {

class TokenCache;

struct SalesPointModuleState {
  std::optional<BusinessType> businessType;

  bool isRestaurant() const { return businessType == BusinessType::restaurant; }
  bool operator==(const SalesPointModuleState&) const = default;
};

class SalesPointModuleCubit : public BaseCubit<SalesPointModuleState> {
 public:
  // Starts with the business type of the stored sign-in reply.
  explicit SalesPointModuleCubit(std::shared_ptr<TokenCache> tokenCache, QObject* parent = nullptr);

  QString cubitName() const override { return QStringLiteral("SalesPointModuleCubit"); }

  void setBusinessType(std::optional<BusinessType> businessType);
  // The business type of the stored reply; published only when it differs.
  void restore();
  void clear();
  bool isRestaurant() const { return state().isRestaurant(); }

 private:
  static SalesPointModuleState restored(const TokenCache& tokenCache);

  std::shared_ptr<TokenCache> tokenCache_;
};

}  // namespace oklavo
