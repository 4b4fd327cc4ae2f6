#pragma once
// The steps the phone's and the tablet's payment screens take alike: the
// attached customer's id, the basket total, the warning, handing a payment
// on, the requests of a split and of a per-line plan, the cash change, and
// the split and per-line panels of a mode.

#include <QCoroTask>
#include <QPointer>
#include <QString>
#include <functional>
#include <memory>
#include <optional>

#include "feature/sales/model/payment_type_list.h"
#include "feature/sales/view/payment/payment_panel_models.h"
#include "feature/sales/view/payment/payment_screen_ports.h"
#include "feature/sales/view/payment/payment_user_action.h"

namespace oklavo {

// The id of the customer attached to the sale; none without one.
std::optional<QString> selectedCustomerId(const std::shared_ptr<PaymentCustomerPort>& customers);

// The basket's total in lira; 0 without a basket.
double basketTotal(const PaymentScreenServices& services);
// The basket's id; empty without a basket or an id.
QString basketIdOf(const PaymentScreenServices& services);

// Through the screen's own `warn` when it has one, else the app's warning
// snack bar.
void showPaymentWarning(const std::function<void(const QString&)>& warn, const QString& text);

// Hands the payment on; true when it started. A failure has shown its own
// alert and is only logged here.
QCoro::Task<bool> handOnPayment(std::shared_ptr<PaymentStarter> payments, QPointer<QObject> context,
                                PaymentRequest request);

// The plan has an open-account part, so it needs a customer.
bool planNeedsCustomer(const PartialPaymentPlan& plan);

PaymentRequest partialPaymentRequest(std::optional<QString> customerId, const PartialPaymentPlan& plan);
PaymentRequest productPaymentRequest(std::optional<QString> customerId, const ProductPaymentPlanState& selection);

// Cash received above 0 but below the total (compared in kuruş).
bool cashBelowTotal(double received, double total);
// The change handed on with a cash payment: received − due, from kuruş,
// never below 0; 0 when nothing was typed.
double cashChangeAmount(double received, double total);

// The split panel (split mode) or the per-line panel (per-line mode) of a
// payment screen; neither for the full payment. The per-line panel works
// over `linePlan` when given, else over a planner of its own made from the
// basket's lines. A finished plan goes to the screen's member while the
// screen lives.
struct PaymentModePanels {
  std::unique_ptr<SplitPaymentPanelModel> split;
  std::unique_ptr<LinePaymentPanelModel> lines;
};

PaymentModePanels makePaymentModePanels(SalePaymentMode mode, const PaymentScreenServices& services,
                                        std::shared_ptr<ProductPaymentPlanCubit> linePlan,
                                        SplitPaymentPanelModel::Submit onSplit, LinePaymentPanelModel::Submit onLines);

template <typename Screen>
PaymentModePanels makePaymentModePanels(Screen* screen, SalePaymentMode mode, const PaymentScreenServices& services,
                                        std::shared_ptr<ProductPaymentPlanCubit> linePlan,
                                        QCoro::Task<void> (Screen::*onSplit)(PartialPaymentPlanState),
                                        QCoro::Task<void> (Screen::*onLines)(ProductPaymentPlanState)) {
  QPointer<Screen> self(screen);
  return makePaymentModePanels(
      mode, services, std::move(linePlan),
      [self, onSplit](PartialPaymentPlanState plan) {
        return callWhileAlive<Screen, PartialPaymentPlanState>(self, onSplit, std::move(plan));
      },
      [self, onLines](ProductPaymentPlanState selection) {
        return callWhileAlive<Screen, ProductPaymentPlanState>(self, onLines, std::move(selection));
      });
}

}  // namespace oklavo
