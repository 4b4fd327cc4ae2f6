#pragma once
// The back-end's scale settings document of a sales point, over the shared
// HTTP client (its base address, headers and interceptors):
//   GET /App/Product/ScaleSettings/{salesPointId}        -> ApiResult<ScaleSettingsDocument>
//   PUT /App/Product/ScaleSettings/{salesPointId} {body} -> ApiResult<ScaleSettingsDocument>
// A refused PUT (4xx) fails with HttpFailure(BadResponse) carrying the reply.
// A reply without a JSON body fails with JsonReadError; transport failures
// reach the caller as the HTTP client's errors. The repository resolves the
// signed-in sales point's id and sends the set-up's serial section or the PLU
// screen's section.

#include <QCoroTask>
#include <stdexcept>
#include <functional>
#include <memory>
#include <optional>

#include "core/http/http_client.h"
#include "core/model/api_result.h"
#include "core/scale/scale_settings_document.h"

namespace oklavo {

class ScaleSettingsService {
 public:
  explicit ScaleSettingsService(std::shared_ptr<http::HttpClient> client) : client_(std::move(client)) {}
  virtual ~ScaleSettingsService() = default;

  virtual QCoro::Task<ApiResult<ScaleSettingsDocument>> get(QString salesPointId);
  virtual QCoro::Task<ApiResult<ScaleSettingsDocument>> update(QString salesPointId, Json body);

 private:
  std::shared_ptr<http::HttpClient> client_;
};

// What the id provider reads of the signed-in sales point's identity holder.
struct SalesPointIdentitySource {
  // The loaded identity's "id" ("" or none while not loaded or without one).
  std::function<std::optional<QString>()> currentId;
  // Loads the identity unless it is loaded; never throws.
  std::function<QCoro::Task<void>()> load;
};

// Thrown when the signed-in sales point's id cannot be had.
class SalesPointIdUnavailable : public std::runtime_error {
 public:
  SalesPointIdUnavailable() : std::runtime_error("Sales point id is unavailable") {}
};

// The id of the signed-in sales point. Calls made while a load runs share it.
class SalesPointIdProvider {
 public:
  explicit SalesPointIdProvider(SalesPointIdentitySource source);
  QCoro::Task<QString> resolve();

 private:
  struct Load;
  SalesPointIdentitySource source_;
  std::shared_ptr<std::shared_ptr<Load>> running_ = std::make_shared<std::shared_ptr<Load>>();
};

class ScaleSettingsRepository {
 public:
  ScaleSettingsRepository(std::function<std::shared_ptr<ScaleSettingsService>()> service,
                          std::shared_ptr<SalesPointIdProvider> ids);

  // The document, or one holding only `salesPointId` when the reply has none.
  QCoro::Task<ScaleSettingsDocument> get(QString salesPointId);
  // PUT {"serial": section}.
  QCoro::Task<ScaleSettingsDocument> updateSerial(ScaleSerialSection section);
  // PUT {"brand", "model", "plu"}.
  QCoro::Task<ScaleSettingsDocument> updatePlu(std::optional<QString> brand, std::optional<QString> model, Json plu);
  QCoro::Task<QString> salesPointId();

 private:
  QCoro::Task<ScaleSettingsDocument> put(Json body);

  std::function<std::shared_ptr<ScaleSettingsService>()> service_;
  std::shared_ptr<SalesPointIdProvider> ids_;
};

}  // namespace oklavo
