#include "feature/receipt_park/service/basket_category_service.h"

#include <nlohmann/json.hpp>

#include "core/model/reply_body.h"

namespace oklavo {

QCoro::Task<ApiResult<BasketCategoryListResult>> BasketCategoryService::listBasketCategory() {
  std::shared_ptr<http::HttpClient> client = client_;
  const http::Response response = co_await client->get(QStringLiteral("/App/BasketCategory/ListBasketCategory"));
  co_return ApiResult<BasketCategoryListResult>::fromJson(replyBody(response), &BasketCategoryListResult::fromJson);
}

QCoro::Task<ApiResult<Json>> BasketCategoryService::createBasketCategory(BasketCategoryRequest request) {
  std::shared_ptr<http::HttpClient> client = client_;
  const http::Response response =
      co_await client->post(QStringLiteral("/App/BasketCategory/CreateBasketCategory"), request.toJson());
  co_return ApiResult<Json>::fromJson(replyBody(response), [](const Json& value) { return value; });
}

}  // namespace oklavo
