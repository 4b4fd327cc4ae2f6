#pragma once
// POST /App/Basket/SetLineComplimentary: marks a table-bill line as given free.

#include <QString>

#include "core/model/json_read.h"

namespace oklavo {

struct SetLineComplimentaryRequest {
  QString basketId;
  QString lineId;
  bool isComplimentary = false;

  Json toJson() const;
  QString toString() const;
  bool operator==(const SetLineComplimentaryRequest&) const = default;
};

}  // namespace oklavo
