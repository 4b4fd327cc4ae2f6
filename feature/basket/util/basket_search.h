#pragma once
// The basket screen's search: Turkish letters folded to their plain Latin
// forms, then lower-cased; a line matches by substring in its name, product
// id, the short code of its name or any barcode.

#include <QString>

#include "feature/basket/model/basket_state.h"

namespace oklavo {

QString normalizeTurkishSearch(const QString& text);
bool basketItemMatchesSearch(const BasketItem& line, const QString& query);

}  // namespace oklavo
