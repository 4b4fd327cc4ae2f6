#pragma once
// The waiting screen's bridge to QML: the rotating message line (ticked by
// the screen every frame), the logo's width, and the cancel errors of the
// registry's one cancellation holder shown as error toasts.

#include <QObject>
#include <memory>
#include <QtQml/qqmlregistration.h>

#include "feature/pos_waiting/cubit/pos_waiting_cubit.h"
#include "feature/sale_cancel/public/cancel_sale_cubit.h"

namespace oklavo {

class AppScaffoldMessenger;

class PosWaitingViewModel : public QObject {
  Q_OBJECT
  QML_ELEMENT
  // The PosWaitingCubit: message, messageOffset, messageOpacity, messageVisible,
  // gradientStart, gradientEnd, tick(), logoWidth(screenWidth).
  Q_PROPERTY(QObject* waiting READ waiting CONSTANT)

 public:
  // Over the registry's CancelSaleCubit and the process-wide toasts.
  explicit PosWaitingViewModel(QObject* parent = nullptr);
  // `toasts` null means the process-wide ones; a null clock the system one.
  PosWaitingViewModel(std::shared_ptr<CancelSaleCubit> cancelSale, AppScaffoldMessenger* toasts,
                      Clock* clock = nullptr, QObject* parent = nullptr);
  ~PosWaitingViewModel() override;

  QObject* waiting() const { return waiting_.get(); }
  PosWaitingCubit& cubit() const { return *waiting_; }

 private:
  // Only a change of the cancellation state that lands on the error state
  // counts; the state the screen finds when it opens does not.
  void onCancelSaleState();

  std::shared_ptr<CancelSaleCubit> cancelSale_;
  std::unique_ptr<PosWaitingCubit> waiting_;
  CancelSaleState previous_;
};

}  // namespace oklavo
