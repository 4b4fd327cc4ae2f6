#pragma once
// How a payment screen takes a published sale confirmation: on each new
// confirmation it waits for the current event to finish, reads the value
// again and asks the screen's handle test; an accepted confirmation is
// cleared (its sale id remembered as handled) before the success or failure
// callback runs, so it is handled once. A refused one stays published for
// another screen.

#include <QObject>
#include <QPointer>
#include <functional>
#include <memory>

#include "feature/sales/view/payment/payment_screen_ports.h"

namespace oklavo {

class SaleConfirmedSuccessListener : public QObject {
  Q_OBJECT
 public:
  using HandleTest = std::function<bool(const SaleConfirmation&)>;
  using Callback = std::function<void()>;

  SaleConfirmedSuccessListener(std::shared_ptr<SaleSignalsPort> signals, HandleTest shouldHandle, Callback onSuccess,
                               Callback onFailure = {}, QObject* parent = nullptr);
  ~SaleConfirmedSuccessListener() override;

 private:
  void onChanged();
  void handleDeferred();

  std::shared_ptr<SaleSignalsPort> signals_;
  HandleTest shouldHandle_;
  Callback onSuccess_;
  Callback onFailure_;
  QMetaObject::Connection connection_;
};

}  // namespace oklavo
