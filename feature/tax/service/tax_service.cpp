#include "feature/tax/service/tax_service.h"

#include "core/model/reply_body.h"

namespace oklavo {

namespace {
// The calls this source makes; their callers read the status and
// code of a refusal's envelope.
const RestCalls kVatListCalls{
    {QStringLiteral("GET"), QStringLiteral("/Tax/ListVat"), {400, 403, 404, 409, 422}},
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
