#pragma once
// The meal-card brand of a food-card payment, written under "foodCard" of a
// planned payment; its wire value is the member's position.

#include <QString>
#include <optional>

namespace oklavo {

enum class FoodCardType { multinet, setcard, edenred, tokenflex, pluxee, metropol, paye };

int wireValue(FoodCardType type);
std::optional<FoodCardType> foodCardTypeFromWire(int value);
// "FoodCardType.multinet".
QString toString(FoodCardType type);

}  // namespace oklavo
