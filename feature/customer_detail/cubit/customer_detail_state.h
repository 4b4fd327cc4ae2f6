#pragma once
// The published state of the account card: initial, loading, loaded (one
// `CustomerDetailResult`) or error (the Turkish message for the cashier).

#include <QString>
#include <optional>

#include "core/customer/customer_detail.h"

namespace oklavo {

struct CustomerDetailState {
  enum class Kind { initial, loading, loaded, error };
  Kind kind = Kind::initial;
  // Present while loaded.
  std::optional<CustomerDetailResult> data;
  // Set in the error state.
  QString message;

  static CustomerDetailState initial() { return {}; }
  static CustomerDetailState loading() { return {Kind::loading, std::nullopt, {}}; }
  static CustomerDetailState loaded(CustomerDetailResult data) { return {Kind::loaded, std::move(data), {}}; }
  static CustomerDetailState error(QString message) { return {Kind::error, std::nullopt, std::move(message)}; }

  bool isLoaded() const { return kind == Kind::loaded && data.has_value(); }
  // "CustomerDetailState.loaded(data: ...)".
  QString toString() const;
  bool operator==(const CustomerDetailState&) const = default;
};

// The only variant of the payment form's state holder.
struct AddPaymentState {
  QString toString() const { return QStringLiteral("AddPaymentState.initial()"); }
  bool operator==(const AddPaymentState&) const = default;
};

}  // namespace oklavo
