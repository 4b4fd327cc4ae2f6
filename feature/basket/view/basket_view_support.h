#pragma once
// Small helpers the basket screen's view models share: the registry look-ups
// of optional neighbours, the toasts and the permission keys.

#include <QObject>
#include <QPointer>
#include <QString>
#include <memory>

#include "core/config/locator.h"

namespace oklavo::basket_view {

inline const QString kPriceChange = QStringLiteral("SalesModule.Transaction.PriceChange");
inline const QString kDeleteBasketItem = QStringLiteral("SalesModule.Transaction.DeleteBasketItem");

// The registered service, or none.
template <typename T>
std::shared_ptr<T> optionalService() {
  auto& registry = Locator::instance();
  if (!registry.isRegistered<T>()) return nullptr;
  return registry.get<T>();
}

// Counts a running flow of a view model while the view model lives (a flow
// may outlive it: the count is then left alone).
class FlowCount {
 public:
  FlowCount(QObject* owner, int& counter) : owner_(owner), counter_(&counter) { ++*counter_; }
  ~FlowCount() {
    if (owner_) --*counter_;
  }
  FlowCount(const FlowCount&) = delete;
  FlowCount& operator=(const FlowCount&) = delete;

 private:
  QPointer<QObject> owner_;
  int* counter_;
};

void toastSuccess(const QString& text);
void toastWarning(const QString& text);
void toastError(const QString& text, bool offerReport = false);

}  // namespace oklavo::basket_view
