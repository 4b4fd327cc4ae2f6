#pragma once
// POST /App/Basket/UpdateLineNote: the note of a table-bill line; null clears it.

#include <QString>
#include <optional>

#include "core/model/json_read.h"

namespace oklavo {

struct UpdateLineNoteRequest {
  QString basketId;
  QString lineId;
  std::optional<QString> note;

  Json toJson() const;
  QString toString() const;
  bool operator==(const UpdateLineNoteRequest&) const = default;
};

}  // namespace oklavo
