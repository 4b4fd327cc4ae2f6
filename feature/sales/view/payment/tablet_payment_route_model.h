#pragma once
// The tablet payment route (see tablet_payment_view_model.h for the panel).

#include <QObject>
#include <QString>
#include <QVariantList>
#include <memory>
#include <vector>
#include <QtQml/qqmlregistration.h>

#include "feature/sales/cubit/payment_mode_cubit.h"
#include "feature/sales/cubit/product_payment_plan_cubit.h"
#include "feature/sales/view/payment/payment_screen_ports.h"
#include "feature/sales/view/payment/tablet_payment_view_model.h"

namespace oklavo {

// The route: the basket beside the payment panel, the mode and the per-line
// selection, and the waiting overlay.
class TabletPaymentRouteModel : public QObject {
  Q_OBJECT
  QML_ELEMENT
  Q_PROPERTY(QObject* payment READ payment CONSTANT)
  Q_PROPERTY(QVariantList lines READ lines NOTIFY basketChanged)
  Q_PROPERTY(QString totalText READ totalText NOTIFY basketChanged)
  Q_PROPERTY(bool lineSelection READ lineSelection NOTIFY basketChanged)
  // The basket is a table's bill (its header then reads as on a payment screen).
  Q_PROPERTY(bool tableMode READ tableMode NOTIFY basketChanged)
  Q_PROPERTY(bool overlayVisible READ overlayVisible NOTIFY loadingChanged)
  Q_PROPERTY(bool hasModal READ hasModal NOTIFY loadingChanged)
  Q_PROPERTY(int modalMode READ modalMode NOTIFY loadingChanged)
  Q_PROPERTY(QString modalTitle READ modalTitle NOTIFY loadingChanged)
  Q_PROPERTY(QString modalBody READ modalBody NOTIFY loadingChanged)
  Q_PROPERTY(bool modalAnimation READ modalAnimation NOTIFY loadingChanged)
  Q_PROPERTY(bool modalCanRetry READ modalCanRetry NOTIFY loadingChanged)
  Q_PROPERTY(bool modalCanGoBack READ modalCanGoBack NOTIFY loadingChanged)

 public:
  // Over the registry's services.
  explicit TabletPaymentRouteModel(QObject* parent = nullptr);
  TabletPaymentRouteModel(PaymentScreenServices services, TabletPaymentViewModel::Options options,
                          QObject* parent = nullptr);
  ~TabletPaymentRouteModel() override;

  QObject* payment() const { return view_.get(); }
  TabletPaymentViewModel& view() const { return *view_; }
  ProductPaymentPlanCubit& linePlan() const { return *linePlan_; }
  QVariantList lines() const;
  QString totalText() const;
  bool lineSelection() const { return modeCubit_->state() == SalePaymentMode::product; }
  bool tableMode() const { return services_.basket && services_.basket->isTableMode(); }
  bool overlayVisible() const;
  bool hasModal() const;
  int modalMode() const;
  QString modalTitle() const;
  QString modalBody() const;
  bool modalAnimation() const;
  bool modalCanRetry() const;
  bool modalCanGoBack() const;

  Q_INVOKABLE void toggleLine(const QString& lineId) { linePlan_->toggleItemSelection(lineId); }
  Q_INVOKABLE void retry();
  Q_INVOKABLE void backToCart();
  Q_INVOKABLE void goBack();
  // After the header's park dialog: the route closes once the basket has
  // no lines left (the receipt was parked).
  Q_INVOKABLE void afterPark();

  Q_SIGNAL void basketChanged();
  Q_SIGNAL void loadingChanged();

 private:
  void onBasketChanged();

  PaymentScreenServices services_;
  std::shared_ptr<PaymentModeCubit> modeCubit_;
  std::shared_ptr<ProductPaymentPlanCubit> linePlan_;
  std::unique_ptr<TabletPaymentViewModel> view_;
  std::vector<PaymentBasketLine> lastLines_;
};

}  // namespace oklavo
