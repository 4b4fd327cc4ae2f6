#pragma once
// The tablet panel's card page.

#include <QObject>
#include <QString>
#include <chrono>
#include <exception>
#include <functional>
#include <optional>
#include <QtQml/qqmlregistration.h>

#include "core/utils/clock.h"
#include "feature/sales/view/payment/payment_screen_ports.h"

namespace oklavo {

// The card page: starts the card payment when shown, publishes the waiting
// state itself, and shows the failure or the unresolved text.
class TabletCardPaymentPageModel : public QObject {
  Q_OBJECT
  QML_ELEMENT
  QML_UNCREATABLE("Made by the tablet payment view")
  Q_PROPERTY(QString errorMessage READ errorMessage NOTIFY changed)
  Q_PROPERTY(bool unresolved READ unresolved NOTIFY changed)
  Q_PROPERTY(bool waiting READ waiting NOTIFY changed)

 public:
  TabletCardPaymentPageModel(PaymentScreenServices services, std::optional<QString> customerId, double totalAmount,
                             std::chrono::milliseconds timeout, TimerSource* timers, std::function<void()> onCancel,
                             QObject* parent = nullptr);
  ~TabletCardPaymentPageModel() override;

  QString errorMessage() const { return errorMessage_.value_or(QString()); }
  bool unresolved() const { return unresolved_; }
  bool waiting() const { return !errorMessage_ && !unresolved_; }

  // The retry button; does nothing while an attempt is being started.
  Q_INVOKABLE void retry();
  QCoro::Task<void> startPayment();

  // The text shown for a failed start.
  static QString messageFor(const std::exception& error);

  Q_SIGNAL void changed();

 private:
  void publish();

  PaymentScreenServices services_;
  std::optional<QString> customerId_;
  double total_;
  std::chrono::milliseconds timeout_;
  TimerSource& timers_;
  std::function<void()> onCancel_;
  std::optional<QString> errorMessage_;
  bool unresolved_ = false;
  bool starting_ = false;
  TimerHandle timer_;
};

}  // namespace oklavo
