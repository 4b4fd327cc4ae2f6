/*
 * Declares the two adapters through which the payment flow reaches the basket and the screen
 * without depending on either. Neither class has fields, so one instance can be shared between
 * flows and kept for as long as they need it.
 */
#pragma once
// The take-payment flow's neighbours as the application has them: the basket
// engine, the alerts and toasts. Each call resolves the registry's current
// instance, so a registry reset is followed.

#include "core/payment_flow/payment_flow_ports.h"

namespace oklavo {

// A forward declaration is enough, as the engine appears here only inside a shared_ptr; its header
// is needed just in the source file.
class BasketCubit;

class BasketCubitPaymentBasket final : public PaymentBasket {
 public:
  std::optional<QString> basketId() const override;
  std::optional<QString> correlationId() const override;
  std::optional<QString> tableModeBasketId() const override;
  std::optional<QString> startedSaleId() const override;
  void guardAgainstPendingDiscount() override;
  void markPurchasedLineIds(const std::optional<QStringList>& lineIds) override;
  void bindPendingPurchasedLineIdsSaleId(const std::optional<QString>& saleId) override;
  void commitPurchasedLines(const std::optional<QString>& saleId) override;
  // Arguments come by value because the coroutine may suspend and outlive the caller's variables.
  QCoro::Task<StartedSale> startSale(PaymentType type, QString customerId, std::optional<QStringList> lineIds,
                                     std::vector<SalePlannedPayment> plannedPayments) override;
  Json startSaleRecord(std::optional<QString> customerId, std::optional<QStringList> lineIds,
                       std::vector<SalePlannedPayment> plannedPayments) override;
  void handlePaymentSuccess(const QString& saleId) override;
  void handlePaymentFailure(const QString& saleId, const QString& reason) override;
  void clearStalePaidBasketAfterAlreadyPaid(const QString& basketReference) override;
  void setStartSaleResponseFromEvent(const QString& saleId) override;
  QCoro::Task<void> reload() override;
  QCoro::Task<void> refreshAfterSale() override;
  void setMobileScreenPageIndex(int index) override;

 private:
  // Looks the engine up on each call; the result may be null and should not be stored between
  // calls.
  static std::shared_ptr<BasketCubit> cubit();
};

class AppPaymentFlowUi final : public PaymentFlowUi {
 public:
  void showError(const QString& message) override;
  void showWarning(const QString& message) override;
  void showSuccess(const QString& message) override;
  void showWarningToast(const QString& message) override;
  void showSnackBar(const QString& message, int durationMs) override;
  // The returned number is the caller's claim on this loading alert, to be handed back to
  // dismissIfOwned.
  int showLoading(const QString& title, const QString& message) override;
  void dismissIfOwned(int shownCount) override;
};

}  // namespace oklavo
