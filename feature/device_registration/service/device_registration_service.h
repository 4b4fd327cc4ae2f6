#pragma once
// REST client of the device registration.

#include <QCoroTask>
#include <QString>
#include <memory>
#include <optional>

#include "core/model/api_result.h"
#include "feature/device_registration/model/register_device_info_request.h"

namespace oklavo {

namespace http {
class HttpClient;
}

class DeviceRegistrationService {
 public:
  static inline const QString kPath = QStringLiteral("/App/SalesPoint/RegisterDeviceInfo");

  explicit DeviceRegistrationService(std::shared_ptr<http::HttpClient> client);
  virtual ~DeviceRegistrationService() = default;

  // POST with "Authorization" set to `authorization` (left out when none) and
  // the request's JSON as body. Answers the reply envelope; its result is not
  // read. Throws http::HttpFailure for transport failures and failing
  // statuses, JsonReadError for a reply that is not an envelope.
  virtual QCoro::Task<ApiResult<Json>> registerDeviceInfo(std::optional<QString> authorization,
                                                          RegisterDeviceInfoRequest request);

 private:
  std::shared_ptr<http::HttpClient> client_;
};

}  // namespace oklavo
