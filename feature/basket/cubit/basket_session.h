#pragma once
// What the basket engine remembers beside its published state: the table bill
// it works on, the lines a per-line payment takes, the last scanned barcode
// and how many views of the basket it has applied.

#include <QString>
#include <QStringList>
#include <optional>

#include "feature/basket/model/basket_state.h"

namespace oklavo {

// One of the state's operation fields (`addProductState`, …).
using BasketOpField = BasketOperationState BasketState::*;

struct BasketSession {
  std::optional<QString> lastScannedBarcode;
  // Views of the basket applied so far, from pushes and from answers. A REST
  // read of the basket during which another view was applied (a push, or the
  // answer to a line added meanwhile) may have been read on the server before
  // it, and is not applied: the two answers can arrive in either order.
  quint64 basketViews = 0;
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
