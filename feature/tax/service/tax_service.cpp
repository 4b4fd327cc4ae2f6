#include "feature/tax/service/tax_service.h"

#include "core/model/reply_body.h"

namespace oklavo {

namespace {
// The calls this source makes.
const RestCalls kVatListCalls{
    {QStringLiteral("GET"), QStringLiteral("/Tax/ListVat")},
};
}  // namespace

QCoro::Task<VatListResponse> TaxService::getVatList(std::optional<QString> authorization) {
  http::RequestOptions request;
  request.method = QStringLiteral("GET");
  request.path = QStringLiteral("/Tax/ListVat");
  if (authorization) request.headers.set(QStringLiteral("Authorization"), *authorization);
  const http::Response response = co_await client_->fetch(std::move(request));
  co_return VatListResponse::fromJson(replyBody(response));
}

}  // namespace oklavo
