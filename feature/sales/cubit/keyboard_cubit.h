#pragma once
// Whether the sales search field shows the on-screen keyboard, and the input
// type it asks for (none until the first switch-on, then text).

#include <optional>

#include "core/utils/base_cubit.h"

namespace oklavo {

struct KeyboardState {
  enum class InputType { text };
  bool isEnabled = false;
  std::optional<InputType> keyboardType;

  // The input type is text from now on.
  KeyboardState copyWith(bool enabled) const { return KeyboardState{enabled, InputType::text}; }
  // No value equality: a new state is always a new value.
  bool operator==(const KeyboardState&) const { return false; }
};

class KeyboardCubit : public BaseCubit<KeyboardState> {
 public:
  KeyboardCubit() : BaseCubit(KeyboardState{}) {}
  QString cubitName() const override { return QStringLiteral("KeyboardCubit"); }

  void enableKeyboard() {
    if (state().isEnabled && state().keyboardType == KeyboardState::InputType::text) return;
    emit(state().copyWith(true));
  }
  void disableKeyboard() {
    if (!state().isEnabled) return;
    emit(state().copyWith(false));
  }
};

// The catalogue's search state holder of the registry; the search itself
// runs in SalesCubit.
struct ProductSearchState {
  QString toString() const { return QStringLiteral("ProductSearchState.initial()"); }
  bool operator==(const ProductSearchState&) const = default;
};

}  // namespace oklavo
