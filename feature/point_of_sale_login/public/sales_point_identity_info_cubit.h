#pragma once
// The one app-wide holder of the signed-in sales point's identity. Loads it
// once with the till token, keeps name and number in
// `SalesPointIdentityCache` and falls back to that stored pair when the
// back-end cannot be reached.

#include <QCoroTask>
#include <QPointer>
#include <QString>
#include <functional>
#include <memory>
#include <optional>

#include "core/utils/base_cubit.h"
#include "feature/point_of_sale_login/model/sales_point_identity_info.h"

namespace oklavo {

class PointOfSaleRepository;
class SalesPointIdentityCache;

struct SalesPointIdentityInfoState {
  enum class Kind { initial, loading, loaded, error };

  Kind kind = Kind::initial;
  std::optional<SalesPointIdentityInfoResponse> data;  // loaded
  QString message;                                     // error

  static SalesPointIdentityInfoState initial() { return {}; }
  static SalesPointIdentityInfoState loading() { return {Kind::loading, std::nullopt, {}}; }
  static SalesPointIdentityInfoState loaded(SalesPointIdentityInfoResponse data) {
    return {Kind::loaded, std::move(data), {}};
  }
  static SalesPointIdentityInfoState error(QString message) { return {Kind::error, std::nullopt, std::move(message)}; }

  bool isLoaded() const { return kind == Kind::loaded; }

  // One optional handler per state and a required fallback.
  template <typename R>
  R maybeWhen(const std::function<R()>& orElse, const std::function<R()>& initialFn = {},
              const std::function<R()>& loadingFn = {},
              const std::function<R(const SalesPointIdentityInfoResponse&)>& loadedFn = {},
              const std::function<R(const QString&)>& errorFn = {}) const {
    switch (kind) {
      case Kind::initial:
        if (initialFn) return initialFn();
        break;
      case Kind::loading:
        if (loadingFn) return loadingFn();
        break;
      case Kind::loaded:
        if (loadedFn) return loadedFn(*data);
        break;
      case Kind::error:
        if (errorFn) return errorFn(message);
        break;
    }
    return orElse();
  }
  template <typename R>
  R maybeMap(const std::function<R()>& orElse,
             const std::function<R(const SalesPointIdentityInfoState&)>& loadedFn = {}) const {
    if (kind == Kind::loaded && loadedFn) return loadedFn(*this);
    return orElse();
  }

  // "SalesPointIdentityInfoState.loaded(data: ...)" and so on.
  QString toString() const;
  bool operator==(const SalesPointIdentityInfoState&) const = default;
};

class SalesPointIdentityInfoCubit : public BaseCubit<SalesPointIdentityInfoState> {
 public:
  SalesPointIdentityInfoCubit(std::shared_ptr<PointOfSaleRepository> repository,
                              std::shared_ptr<SalesPointIdentityCache> identityCache, QObject* parent = nullptr);

  QString cubitName() const override { return QStringLiteral("SalesPointIdentityInfoCubit"); }

  // Loads unless the state is loaded already; completes when done, never throws.
  QCoro::Task<void> loadIdentityInfo();
  // The same, but loads too when what is loaded lacks the sales point's id
  // (a seeded or stored pair of number and name has none).
  QCoro::Task<void> loadIdentityWithId();
  // Publishes a loaded state of just this number and name and stores the
  // pair without waiting for the store.
  void seed(const QString& salesPointNumber, const QString& salesPointName);
  // Back to initial, so that the next load fetches again.
  void reset();

  // For the screens: the loaded name and number, empty otherwise.
  QString salesPointName() const;
  QString salesPointNumber() const;

 private:
  QCoro::Task<void> load();
  // Publishes the stored pair as loaded; false when there is none.
  static QCoro::Task<bool> emitStoredIdentity(QPointer<SalesPointIdentityInfoCubit> self,
                                              std::shared_ptr<SalesPointIdentityCache> cache);

  std::shared_ptr<PointOfSaleRepository> repository_;
  std::shared_ptr<SalesPointIdentityCache> identityCache_;
};

}  // namespace oklavo
