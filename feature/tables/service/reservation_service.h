#pragma once
// REST client of the table reservations, over the shared HTTP client. Every
// call sends the caller's authorization value as "Authorization" (left out
// when absent); reservation ids are placed in the path as one
// percent-encoded segment.
//   GET    /App/Reservations/ListReservations?page&pageSize&templateId&date -> ReservationPagedResult
//   POST   /App/Reservations/CreateReservation             -> the new id (text)
//   PUT    /App/Reservations/UpdateReservation/{id}        -> ReservationActionResult
//   PATCH  /App/Reservations/UpdateReservationStatus/{id}  -> ReservationActionResult
//   DELETE /App/Reservations/DeleteReservation/{id}        -> ReservationActionResult
// A reply without a body, or one that does not fit the records, throws
// `JsonReadError`; transport failures pass through as `http::HttpFailure`.

#include <QCoroTask>
#include <memory>
#include <optional>

#include "core/model/api_result.h"
#include "feature/tables/model/reservation_models.h"

namespace oklavo {

namespace http {
class HttpClient;
}

class ReservationService {
 public:
  using Authorization = std::optional<QString>;

  explicit ReservationService(std::shared_ptr<http::HttpClient> client) : client_(std::move(client)) {}
  virtual ~ReservationService() = default;

  virtual QCoro::Task<ApiResult<ReservationPagedResult>> listReservations(Authorization authorization,
                                                                          std::optional<QString> date,
                                                                          std::optional<int> page,
                                                                          std::optional<int> pageSize,
                                                                          std::optional<QString> templateId);
  virtual QCoro::Task<ApiResult<QString>> createReservation(Authorization authorization, CreateReservationRequest request);
  virtual QCoro::Task<ApiResult<ReservationActionResult>> updateReservation(Authorization authorization, QString id,
                                                                            UpdateReservationRequest request);
  virtual QCoro::Task<ApiResult<ReservationActionResult>> updateReservationStatus(Authorization authorization, QString id,
                                                                                  UpdateReservationStatusRequest request);
  virtual QCoro::Task<ApiResult<ReservationActionResult>> deleteReservation(Authorization authorization, QString id);

 private:
  std::shared_ptr<http::HttpClient> client_;
};

}  // namespace oklavo
