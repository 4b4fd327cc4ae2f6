#pragma once
// The quick product form's state: one creation call, reported as a state.
// Also the form's input rules, so a test can drive them without a window.

#include <QString>
#include <functional>
#include <memory>
#include <optional>

#include "core/utils/base_cubit.h"
#include "core/utils/load_state.h"
#include "feature/quick_product/service/quick_product_service.h"

namespace oklavo {

class QuickProductState : public LoadState<QuickProductState, std::optional<QuickProductResponse>> {
 public:
  static constexpr const char* kTypeName = "QuickProductState";
  static constexpr const char* kValueLabel = "response";

  const std::optional<QuickProductResponse>& response() const { return value(); }

 private:
  friend LoadState;
  QuickProductState() = default;
};

// What the form hands to `createQuickProduct`, from what the user typed.
struct QuickProductInput {
  std::optional<QString> barcode;
  qint64 minStockLevel = 0;
  QString name;
  QString vatId;
  qint64 stockQuantity = 0;
  double salesPriceExcludingTax = 0.0;
  std::optional<QStringList> unitIds;
};

// None when the form must not send: an empty name or price, no VAT id, or a
// price that is not a number above 0. The typed price includes VAT; the net
// price is price / (1 + rate / 100) in double precision, unrounded.
std::optional<QuickProductInput> quickProductInputFromForm(const QString& name, const QString& grossPrice,
                                                           const std::optional<QString>& vatId,
                                                           std::optional<qint64> vatRate, const QString& barcode,
                                                           const QString& stockQuantity, const QString& minStockLevel,
                                                           const std::optional<QString>& unitId);

class QuickProductCubit : public BaseCubit<QuickProductState> {
 public:
  explicit QuickProductCubit(std::shared_ptr<QuickProductRepository> repository)
      : BaseCubit(QuickProductState::initial()), repository_(std::move(repository)) {}
  QString cubitName() const override { return QStringLiteral("QuickProductCubit"); }

  // Ends in success or error; never fails.
  QCoro::Task<void> createQuickProduct(std::optional<QString> barcode, qint64 minStockLevel, QString name,
                                       QString vatId, qint64 stockQuantity, double salesPriceExcludingTax,
                                       std::optional<QStringList> unitIds);
  QCoro::Task<void> createQuickProduct(QuickProductInput input) {
    return createQuickProduct(input.barcode, input.minStockLevel, input.name, input.vatId, input.stockQuantity,
                              input.salesPriceExcludingTax, input.unitIds);
  }

 private:
  std::shared_ptr<QuickProductRepository> repository_;
};

}  // namespace oklavo
