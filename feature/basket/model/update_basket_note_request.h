#pragma once
// POST /App/Basket/UpdateBasketNote: the note of the whole bill; null clears it.

#include <QString>
#include <optional>

#include "core/model/json_read.h"

namespace oklavo {

struct UpdateBasketNoteRequest {
  QString basketId;
  std::optional<QString> note;

  Json toJson() const;
  QString toString() const;
  bool operator==(const UpdateBasketNoteRequest&) const = default;
};

}  // namespace oklavo
