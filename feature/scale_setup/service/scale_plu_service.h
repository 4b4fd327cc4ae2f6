#pragma once
// REST client of the PLU file, over the shared HTTP client (every call a GET
// without body or query; the sales point id goes into the path as it is):
//   GET /App/Product/ListScalePluFormats               -> ApiResult<[ScalePluFormat]>
//   GET /App/Product/ListScaleProducts/{salesPointId}  -> ApiResult<ScalePluProductList>
//   GET /App/Product/GenerateScalePluFile/{salesPointId} -> the file's bytes and
//       the header "x-scale-plu-skipped-count"
// A refusal (4xx) of the file is an `HttpFailure` carrying the reply: its body
// is the back-end's error, never a file to write.
//
// The product list of a large shop is far above the client's 4 MiB reply
// limit (100,000 products are about 19 MB of JSON), so its GET names its own
// bound, `kProductListMaxBytes`; the formats and the file keep the client's.

#include <QCoroTask>
#include <memory>
#include <vector>

#include "core/http/http_client.h"
#include "core/model/api_result.h"
#include "feature/scale_setup/model/scale_plu_models.h"

namespace oklavo {

class ScalePluService {
 public:
  // The largest product list reply the till reads.
  static constexpr qint64 kProductListMaxBytes = 32 * 1024 * 1024;

  explicit ScalePluService(std::shared_ptr<http::HttpClient> client) : client_(std::move(client)) {}
  virtual ~ScalePluService() = default;

  // A result that is not a list reads as an empty list.
  virtual QCoro::Task<ApiResult<std::vector<ScalePluFormat>>> listFormats();
  virtual QCoro::Task<ApiResult<ScalePluProductList>> listProducts(QString salesPointId);
  virtual QCoro::Task<http::Response> generateFile(QString salesPointId);

 private:
  std::shared_ptr<http::HttpClient> client_;
};

}  // namespace oklavo
