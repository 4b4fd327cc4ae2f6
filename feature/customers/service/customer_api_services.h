#pragma once
// REST clients of the customer form, over the shared HTTP client:
//   POST /App/Party/Create       AddCustomerRequestModel    -> AddCustomerResponseModel
//   PUT  /App/Party/Update       UpdateCustomerRequestModel -> UpdateCustomerResponseModel
//   GET  /GeoLocation/ListCity     ?SearchKey=              -> {result: {cities}}
//   GET  /GeoLocation/ListDistrict ?CityId=&SearchKey=      -> {result: {districts}}

#include <QCoroTask>
#include <memory>
#include <optional>
#include <vector>

#include "core/http/http_types.h"
#include "feature/customers/model/customer_requests.h"

namespace oklavo {

namespace http {
class HttpClient;
}

class AddCustomerApiService {
 public:
  struct Reply {
    // Absent when the reply had no body.
    std::optional<AddCustomerResponseModel> model;
    http::Response raw;
  };
  explicit AddCustomerApiService(std::shared_ptr<http::HttpClient> client) : client_(std::move(client)) {}
  virtual ~AddCustomerApiService() = default;
  // A body that cannot be read throws `JsonReadError`.
  virtual QCoro::Task<Reply> addCustomer(AddCustomerRequestModel request);

 private:
  std::shared_ptr<http::HttpClient> client_;
};

class UpdateCustomerApiService {
 public:
  explicit UpdateCustomerApiService(std::shared_ptr<http::HttpClient> client) : client_(std::move(client)) {}
  virtual ~UpdateCustomerApiService() = default;
  // A status outside 200 to 299 (or none) throws `http::HttpFailure` of kind
  // bad response carrying the reply; an empty body gives an empty model.
  virtual QCoro::Task<UpdateCustomerResponseModel> updateCustomer(UpdateCustomerRequestModel request);

 private:
  std::shared_ptr<http::HttpClient> client_;
};

class GeoLocationApiService {
 public:
  explicit GeoLocationApiService(std::shared_ptr<http::HttpClient> client) : client_(std::move(client)) {}
  virtual ~GeoLocationApiService() = default;
  virtual QCoro::Task<std::vector<City>> listCities(std::optional<QString> searchKey);
  virtual QCoro::Task<std::vector<District>> listDistricts(int cityId, std::optional<QString> searchKey);

 private:
  std::shared_ptr<http::HttpClient> client_;
};

}  // namespace oklavo
