#pragma once
// The one state holder of sale cancellation and refund ("iade") of the
// process. Screens listen to its state, show the message of `error` and then
// call `reset`.
//
// Only the state family and `reset` are here so far; the cancel routes (the
// terminal apps, the partner payment app, the back-end and the sales hub)
// come with the payment flow and extend this class.

#include <QString>
#include <optional>
#include <variant>

#include "core/utils/base_cubit.h"

namespace oklavo {

// Nothing in progress.
struct CancelSaleIdle {
  bool operator==(const CancelSaleIdle&) const = default;
};
// This till started a cancel of the sale and awaits its outcome.
struct CancelSaleCommitting {
  QString saleId;
  bool operator==(const CancelSaleCommitting&) const = default;
};
// The sale is cancelled; idle follows shortly.
struct CancelSaleCancelled {
  QString saleId;
  bool operator==(const CancelSaleCancelled&) const = default;
};
// The cancel did not happen and the sale stays valid; idle follows shortly.
struct CancelSaleNotCancelled {
  QString message;
  bool operator==(const CancelSaleNotCancelled&) const = default;
};
// The cancel failed; the message is for the user. It stays until `reset` or
// the next state.
struct CancelSaleError {
  QString message;
  bool operator==(const CancelSaleError&) const = default;
};

// Idle is the initial state.
using CancelSaleState =
    std::variant<CancelSaleIdle, CancelSaleCommitting, CancelSaleCancelled, CancelSaleNotCancelled, CancelSaleError>;

// "CancelSaleState.idle()", "CancelSaleState.committing(saleId: s-1)" and so on, for logs.
QString cancelSaleStateText(const CancelSaleState& state);
// The message of the error state; none for every other state.
std::optional<QString> cancelSaleErrorMessage(const CancelSaleState& state);

class CancelSaleCubit : public BaseCubit<CancelSaleState> {
 public:
  explicit CancelSaleCubit(QObject* parent = nullptr);

  QString cubitName() const override { return QStringLiteral("CancelSaleCubit"); }

  // Back to idle.
  void reset();
};

}  // namespace oklavo
