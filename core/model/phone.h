#pragma once
// A customer's phone number: {"phoneNumber", "phoneNumberPrefix"}.

#include <QString>
#include <optional>

#include "core/model/json_read.h"

namespace oklavo {

struct Phone {
  QString phoneNumber;
  // The country calling prefix, such as "+90".
  std::optional<QString> phoneNumberPrefix;

  // "phoneNumber" must be a text; "phoneNumberPrefix" a text or null.
  static Phone fromJson(const Json& json);
  Json toJson() const;
  // "Phone(phoneNumber: ..., phoneNumberPrefix: ...)".
  QString toString() const;

  // The prefix, a blank and the number; a number of exactly ten digits (once
  // everything but the digits is removed) is grouped "555 123 45 67", any
  // other number is kept as stored. "-" when nothing remains.
  QString formattedPhoneNumber() const;

  bool operator==(const Phone&) const = default;
};

}  // namespace oklavo
