#pragma once
// REST client of the product area over the shared HTTP client: the listing
// of a category's products with the category tabs, the product search, the
// product detail and the favourite toggle. Requests add no headers of their
// own (the client's interceptors add bearer, language and correlation id).
//
// Failures reach the caller unchanged: `http::HttpFailure` for transport
// problems and the statuses the client refuses, `JsonReadError` for a reply
// without body, a body that is not a JSON object, or a value of the wrong
// kind. A product id in a path is percent-encoded as one path segment.

#include <QCoroTask>
#include <QString>
#include <memory>
#include <optional>

#include "core/http/http_client.h"
#include "core/model/api_result.h"
#include "feature/sales/model/catalogue_models.h"
#include "feature/sales/model/product_detail_models.h"

namespace oklavo {

class ProductService {
 public:
  explicit ProductService(std::shared_ptr<http::HttpClient> client);
  virtual ~ProductService() = default;

  // GET /App/Product/ListProductByCategory ?CategoryId&Page&PageSize; an
  // absent category is left out of the query.
  virtual QCoro::Task<ApiResult<ProductListResult>> getProductsByCategory(std::optional<QString> categoryId, int page,
                                                                          int pageSize);
  // GET /App/Product/SearchProduct ?SearchText (sent as given, untrimmed).
  virtual QCoro::Task<ApiResult<ProductSearchResult>> searchProduct(QString searchText);
  // GET /App/Product/GetProductDetail ?ProductId
  virtual QCoro::Task<ApiResult<ProductDetailResult>> getProductDetailByCategory(QString productId);
  // PUT /App/Product/ToggleFavoriteProduct/<id>
  virtual QCoro::Task<ToggleFavoriteResponse> toggleFavoriteProduct(QString productId);

  // The reply's JSON object; a missing or non-object body throws JsonReadError.
  static Json objectBody(const http::Response& response);

 private:
  std::shared_ptr<http::HttpClient> client_;
};

}  // namespace oklavo
