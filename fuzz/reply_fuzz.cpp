// Fuzz target: a reply body as the till reads it. The first byte picks the
// reader, the rest is the body. Bodies go through the same limited JSON
// reading as every REST reply; a reader may refuse a body only with
// `JsonReadError`, and what it read must survive its writer, its text form
// and a second reading of what the writer wrote.

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "core/model/api_result.h"
#include "core/model/json_read.h"
#include "core/utils/json_limits.h"
#include "feature/basket/model/basket_requests.h"
#include "feature/basket/model/basket_response.h"
#include "feature/basket/model/parking_baskets_response.h"
#include "feature/basket/model/start_sale_response.h"

namespace {

using oklavo::Json;

template <typename Model>
void readWriteAndShow(const Json& json) {
  const Model model = Model::fromJson(json);
  const Json written = model.toJson();
  (void)written.dump();
  (void)model.toString();
  (void)Model::fromJson(written);
}

void envelope(const Json& json) {
  const auto result = oklavo::ApiResult<Json>::fromJson(json, [](const Json& payload) { return payload; });
  (void)result.toString();
  (void)result.isSuccess();
  if (result.meta) (void)result.meta->toJson().dump();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 1) return 0;
  const std::string_view body(reinterpret_cast<const char*>(data + 1), size - 1);
  const auto json = oklavo::parseJsonLimited<Json>(body);
  if (!json) return 0;
  try {
    switch (data[0] % 6) {
      case 0: envelope(*json); break;
      case 1: readWriteAndShow<oklavo::BasketResponse>(*json); break;
      case 2: readWriteAndShow<oklavo::StartSaleResponse>(*json); break;
      case 3: readWriteAndShow<oklavo::ParkingBasketsResponse>(*json); break;
      case 4: readWriteAndShow<oklavo::DeleteParkingBasketResponse>(*json); break;
      case 5: readWriteAndShow<oklavo::ConvertBasketToDraftResponse>(*json); break;
    }
  } catch (const oklavo::JsonReadError&) {
    // A refused body: the expected way to fail.
  }
  return 0;
}
