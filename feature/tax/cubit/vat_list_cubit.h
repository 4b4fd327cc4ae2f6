#pragma once
// The VAT rates offered by the quick product form. Every outcome ends in a
// state; nothing is cached.

#include <QString>
#include <memory>
#include <vector>

#include "core/cache/token_cache.h"
#include "core/utils/base_cubit.h"
#include "feature/tax/service/tax_service.h"

namespace oklavo {

class VatListState {
 public:
  enum class Kind { initial, loading, success, error };
  static VatListState initial() { return VatListState(Kind::initial); }
  static VatListState loading() { return VatListState(Kind::loading); }
  static VatListState success(ReadOnlyList<VatItem> vats);
  static VatListState error(QString message);

  Kind kind() const { return kind_; }
  const ReadOnlyList<VatItem>& vats() const { return vats_; }
  const QString& message() const { return message_; }
  QString toString() const;
  bool operator==(const VatListState&) const = default;

  // Exhaustive match, one handler per variant.
  template <typename R>
  R when(const std::function<R()>& initial, const std::function<R()>& loading,
         const std::function<R(const ReadOnlyList<VatItem>&)>& success,
         const std::function<R(const QString&)>& error) const {
    switch (kind_) {
      case Kind::initial: return initial();
      case Kind::loading: return loading();
      case Kind::success: return success(vats_);
      case Kind::error: break;
    }
    return error(message_);
  }

 private:
  explicit VatListState(Kind kind) : kind_(kind) {}
  Kind kind_;
  ReadOnlyList<VatItem> vats_;
  QString message_;
};

class VatListCubit : public BaseCubit<VatListState> {
 public:
  VatListCubit(std::shared_ptr<TaxRepository> repository, std::shared_ptr<TokenCache> tokens)
      : BaseCubit(VatListState::initial()), repository_(std::move(repository)), tokens_(std::move(tokens)) {}
  QString cubitName() const override { return QStringLiteral("VatListCubit"); }

  // Never fails.
  QCoro::Task<void> getVatList();

 private:
  std::shared_ptr<TaxRepository> repository_;
  std::shared_ptr<TokenCache> tokens_;
};

}  // namespace oklavo
