#pragma once
// The side of an account transaction.

#include <QString>
#include <optional>

#include "core/model/json_read.h"

namespace oklavo {

enum class TransactionSide { credit = 0, debt = 1 };

int wireValue(TransactionSide side);
// An integer 0 or 1, or an object whose "id" is one of them; none for
// anything else (another integer, a text such as "1", 1.0, null).
std::optional<TransactionSide> transactionSideFromJson(const Json& value);
// "Alacağı" / "Borcu".
QString label(TransactionSide side);
// "TransactionSide.credit".
QString toString(TransactionSide side);

}  // namespace oklavo
