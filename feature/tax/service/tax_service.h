#pragma once
// REST client of the VAT rates: GET /Tax/ListVat with the user's
// "Authorization" header given by the caller (left out when none).
// Failures reach the caller unchanged (`http::HttpFailure`, `JsonReadError`).

#include <QCoroTask>
#include <memory>
#include <optional>

#include "core/http/http_client.h"
#include "feature/tax/model/vat_list_models.h"

namespace oklavo {

class TaxService {
 public:
  explicit TaxService(std::shared_ptr<http::HttpClient> client) : client_(std::move(client)) {}
  virtual ~TaxService() = default;
  virtual QCoro::Task<VatListResponse> getVatList(std::optional<QString> authorization);

 private:
  std::shared_ptr<http::HttpClient> client_;
};

class TaxRepository {
 public:
  explicit TaxRepository(std::shared_ptr<TaxService> service) : service_(std::move(service)) {}
  virtual ~TaxRepository() = default;
  virtual QCoro::Task<VatListResponse> getVatList(std::optional<QString> authorization) {
    co_return co_await service_->getVatList(std::move(authorization));
  }

 private:
  std::shared_ptr<TaxService> service_;
};

}  // namespace oklavo
