#pragma once
// How many products the basket summaries name.

#include "feature/basket/model/basket_state.h"

namespace oklavo {

// The quantities of the lines sold by the piece, and one for each line sold
// by weight or another measure (0,25 kg of cheese is one product, not a
// quarter of one). `BasketState::totalQuantity` stays the plain sum.
double basketProductCount(const BasketState& state);

}  // namespace oklavo
