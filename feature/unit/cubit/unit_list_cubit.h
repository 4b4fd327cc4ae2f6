#pragma once
// The product units offered by the quick product form. Every outcome ends in
// a state; nothing is cached. An answer is a success only when its meta says
// 200: a refusal that carries an empty list is an error, not "no units".

#include <QString>
#include <functional>
#include <memory>

#include "core/cache/token_cache.h"
#include "core/utils/base_cubit.h"
#include "feature/unit/service/unit_list_service.h"

namespace oklavo {

class UnitListState {
 public:
  enum class Kind { initial, loading, success, error };
  static UnitListState initial() { return UnitListState(Kind::initial); }
  static UnitListState loading() { return UnitListState(Kind::loading); }
  static UnitListState success(ReadOnlyList<UnitItem> units);
  static UnitListState error(QString message);

  Kind kind() const { return kind_; }
  const ReadOnlyList<UnitItem>& units() const { return units_; }
  const QString& message() const { return message_; }
  QString toString() const;
  bool operator==(const UnitListState&) const = default;

  // The success handler with the units, else the fallback.
  template <typename R>
  R maybeWhen(const std::function<R(const ReadOnlyList<UnitItem>&)>& success, const std::function<R()>& orElse) const {
    return kind_ == Kind::success ? success(units_) : orElse();
  }

 private:
  explicit UnitListState(Kind kind) : kind_(kind) {}
  Kind kind_;
  ReadOnlyList<UnitItem> units_;
  QString message_;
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
