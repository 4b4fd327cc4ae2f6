#pragma once
// REST client of the parked-receipt categories, over the shared HTTP client
// (whose interceptors add the bearer, language and correlation headers; the
// methods set no header of their own):
//   GET  /App/BasketCategory/ListBasketCategory   -> ApiResult<BasketCategoryListResult>
//   POST /App/BasketCategory/CreateBasketCategory {name} -> ApiResult without result
// An answer without a JSON body fails with `JsonReadError`; transport
// failures reach the caller unchanged (`http::HttpFailure`).

#include <QCoroTask>
#include <memory>

#include "core/http/http_client.h"
#include "core/model/api_result.h"
#include "feature/receipt_park/model/basket_category.h"

namespace oklavo {

class BasketCategoryService {
 public:
  explicit BasketCategoryService(std::shared_ptr<http::HttpClient> client) : client_(std::move(client)) {}
  virtual ~BasketCategoryService() = default;

  virtual QCoro::Task<ApiResult<BasketCategoryListResult>> listBasketCategory();
  // The result of the answer, when there is one, is kept as raw JSON.
  virtual QCoro::Task<ApiResult<Json>> createBasketCategory(BasketCategoryRequest request);

 private:
  std::shared_ptr<http::HttpClient> client_;
};

}  // namespace oklavo
