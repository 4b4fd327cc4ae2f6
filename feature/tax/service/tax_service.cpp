#include "feature/tax/service/tax_service.h"

#include "core/model/reply_body.h"

namespace oklavo {

QCoro::Task<VatListResponse> TaxService::getVatList(std::optional<QString> authorization) {
  http::RequestOptions request;
  request.method = QStringLiteral("GET");
  request.path = QStringLiteral("/Tax/ListVat");
  if (authorization) request.headers.set(QStringLiteral("Authorization"), *authorization);
  const http::Response response = co_await client_->fetch(std::move(request));
  co_return VatListResponse::fromJson(replyBody(response));
}

}  // namespace oklavo
