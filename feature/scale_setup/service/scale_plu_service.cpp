/*
 * Fetches the PLU formats, a sales point's scale products and the generated file as coroutines
 * over one shared HTTP client. The two lists pass through replyBody and a reader function into an
 * ApiResult, while the file's reply is judged and handed back whole, so the caller has its headers
 * as well as its bytes.
 */
#include "feature/scale_setup/service/scale_plu_service.h"

#include <nlohmann/json.hpp>

#include "core/model/reply_body.h"

namespace oklavo {

namespace {
// The calls this source makes.
const RestCalls kScalePluCalls{
    {QStringLiteral("GET"), QStringLiteral("/App/Product/ListScalePluFormats")},
    {QStringLiteral("GET"), QStringLiteral("/App/Product/ListScaleProducts/{salesPointId}")},
    {QStringLiteral("GET"), QStringLiteral("/App/Product/GenerateScalePluFile/{salesPointId}")},
};
}  // namespace

namespace {

std::vector<ScalePluFormat> readFormats(const Json& json) {
  std::vector<ScalePluFormat> formats;
  if (!json.is_array()) return formats;
  for (const Json& element : json) formats.push_back(ScalePluFormat::fromJson(element));
  return formats;
}

ScalePluProductList readProducts(const Json& json) { return ScalePluProductList::fromJson(json); }

}  // namespace

QCoro::Task<ApiResult<std::vector<ScalePluFormat>>> ScalePluService::listFormats() {
  // The local copy lives in the coroutine frame, so the client outlives the await even when this
  // service is destroyed meanwhile.
  std::shared_ptr<http::HttpClient> client = client_;
  const http::Response response = co_await client->get(QStringLiteral("/App/Product/ListScalePluFormats"));
  co_return ApiResult<std::vector<ScalePluFormat>>::fromJson(replyBody(response), &readFormats);
}

QCoro::Task<ApiResult<ScalePluProductList>> ScalePluService::listProducts(QString salesPointId) {
  std::shared_ptr<http::HttpClient> client = client_;
  http::RequestOptions request;
  request.path = QStringLiteral("/App/Product/ListScaleProducts/") + salesPointId;
  request.maxBodyBytes = kProductListMaxBytes;
  const http::Response response = co_await client->fetch(std::move(request));
  co_return ApiResult<ScalePluProductList>::fromJson(replyBody(response), &readProducts);
}

QCoro::Task<http::Response> ScalePluService::generateFile(QString salesPointId) {
  std::shared_ptr<http::HttpClient> client = client_;
  http::Response response = co_await client->get(QStringLiteral("/App/Product/GenerateScalePluFile/") + salesPointId);
  // This reply is not parsed here, so it is judged explicitly before its body can be taken for the
  // file.
  judgeReply(response);
  co_return response;
}

}  // namespace oklavo
