#pragma once
// Lira amounts as integer kuruş inside the payment planners.

#include <cmath>

namespace oklavo {

// The amount times 100, rounded to the nearest integer with halves away from
// zero. The product is taken in double precision, so 1.005 gives 100
// (100.4999...) and 10.005 gives 1001.
inline long long kurusFromLira(double lira) { return std::llround(lira * 100.0); }
inline double liraFromKurus(long long kurus) { return double(kurus) / 100.0; }

}  // namespace oklavo
