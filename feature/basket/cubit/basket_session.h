#pragma once
// What the basket engine remembers beside its published state: the table bill
// it works on, the lines a per-line payment takes, the last scanned barcode
// and how many basket pushes it has applied.

#include <QString>
#include <QStringList>
#include <optional>

#include "feature/basket/model/basket_state.h"

namespace oklavo {

// One of the state's operation fields (`addProductState`, …).
using BasketOpField = BasketOperationState BasketState::*;

struct BasketSession {
  std::optional<QString> lastScannedBarcode;
  // Basket pushes applied so far: a REST read of the active basket during
  // which a push came is no newer than that push and is not applied.
  quint64 basketPushes = 0;
  bool isBarcodeNotFoundDialogOpen = false;
  std::optional<QString> tableModeBasketId;
  std::optional<QString> tableModeTableId;
  std::optional<QStringList> pendingPurchasedLineIds;
  std::optional<QString> pendingPurchasedLineIdsSaleId;

  // Forgets the table bill and the lines of a per-line payment.
  void leaveTable() {
    tableModeBasketId.reset();
    tableModeTableId.reset();
    forgetPendingLines();
  }
  void forgetPendingLines() {
    pendingPurchasedLineIds.reset();
    pendingPurchasedLineIdsSaleId.reset();
  }
};

}  // namespace oklavo
