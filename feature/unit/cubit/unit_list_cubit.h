#pragma once
// The product units offered by the quick product form. Every outcome ends in
// a state; nothing is cached. An answer is a success only when its meta says
// 200: a refusal that carries an empty list is an error, not "no units".

#include <QString>
#include <functional>
#include <memory>

#include "core/cache/token_cache.h"
#include "core/utils/base_cubit.h"
#include "core/utils/load_state.h"
#include "feature/unit/service/unit_list_service.h"

namespace oklavo {

class UnitListState : public LoadState<UnitListState, ReadOnlyList<UnitItem>> {
 public:
  static constexpr const char* kTypeName = "UnitListState";
  static constexpr const char* kValueLabel = "units";

  const ReadOnlyList<UnitItem>& units() const { return value(); }

  // The success handler with the units, else the fallback.
  template <typename R>
  R maybeWhen(const std::function<R(const ReadOnlyList<UnitItem>&)>& success, const std::function<R()>& orElse) const {
    return kind() == Kind::success ? success(units()) : orElse();
  }

 private:
  friend LoadState;
  UnitListState() = default;
};

class UnitListCubit : public BaseCubit<UnitListState> {
 public:
  UnitListCubit(std::shared_ptr<UnitRepository> repository, std::shared_ptr<TokenCache> tokens)
      : BaseCubit(UnitListState::initial()), repository_(std::move(repository)), tokens_(std::move(tokens)) {}
  QString cubitName() const override { return QStringLiteral("UnitListCubit"); }

  // Never fails.
  QCoro::Task<void> getUnitList();

 private:
  std::shared_ptr<UnitRepository> repository_;
  std::shared_ptr<TokenCache> tokens_;
};

}  // namespace oklavo
