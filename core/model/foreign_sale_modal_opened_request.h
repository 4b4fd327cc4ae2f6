#pragma once
// Body of POST "/App/Sale/ForeignSaleModalOpened", sent when the foreign-sale
// dialog is shown: {"saleIds": [...]}.

#include <QString>

#include "core/model/json_read.h"
#include "core/model/read_only_list.h"

namespace oklavo {

struct ForeignSaleModalOpenedRequest {
  ReadOnlyList<QString> saleIds;

  Json toJson() const;
  // "ForeignSaleModalOpenedRequest(saleIds: [a, b])".
  QString toString() const;
  bool operator==(const ForeignSaleModalOpenedRequest&) const = default;
};

}  // namespace oklavo
