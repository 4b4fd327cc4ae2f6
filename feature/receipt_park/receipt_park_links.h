#pragma once
// What the parked-receipt dialog and the parked-receipt screen both reach:
// the permissions of changing a line's price and of removing a line, and the
// sales screen's selected customer (absent when no sales screen registered it).

#include <QString>
#include <memory>

#include "core/config/locator.h"
#include "feature/basket/public/basket_engine.h"

namespace oklavo::receipt_park_links {

inline const QString kPriceChange = QStringLiteral("SalesModule.Transaction.PriceChange");
inline const QString kDeleteBasketItem = QStringLiteral("SalesModule.Transaction.DeleteBasketItem");

inline std::shared_ptr<SelectedCustomerLink> selectedCustomer() { return registeredOrNull<SelectedCustomerLink>(); }

}  // namespace oklavo::receipt_park_links
