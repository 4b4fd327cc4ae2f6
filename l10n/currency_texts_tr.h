#pragma once
// The currency signs shown with amounts (core/utils/formatters.h).

namespace oklavo::currency_texts {

inline constexpr char16_t kLira[] = u"₺";
inline constexpr char16_t kDollar[] = u"$";
inline constexpr char16_t kEuro[] = u"€";

}  // namespace oklavo::currency_texts
