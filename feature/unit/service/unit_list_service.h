#pragma once
// REST client of the product units: GET /App/Unit/ListUnit with the user's
// "Authorization" header given by the caller (left out when none).
// Failures reach the caller unchanged.

#include <QCoroTask>
#include <memory>
#include <optional>

#include "core/http/http_client.h"
#include "core/model/api_result.h"
#include "feature/unit/model/unit_list_models.h"

namespace oklavo {

class UnitListService {
 public:
  explicit UnitListService(std::shared_ptr<http::HttpClient> client) : client_(std::move(client)) {}
  virtual ~UnitListService() = default;
  virtual QCoro::Task<ApiResult<UnitListResult>> listUnit(std::optional<QString> authorization);

 private:
  std::shared_ptr<http::HttpClient> client_;
};

class UnitRepository {
 public:
  explicit UnitRepository(std::shared_ptr<UnitListService> service) : service_(std::move(service)) {}
  virtual ~UnitRepository() = default;
  virtual QCoro::Task<ApiResult<UnitListResult>> listUnit(std::optional<QString> authorization) {
    co_return co_await service_->listUnit(std::move(authorization));
  }

 private:
  std::shared_ptr<UnitListService> service_;
};

}  // namespace oklavo
