#pragma once
// The back-end's sale calls of a cancel over the shared HTTP client:
// the cancel commit (three tries, 2 s apart) and the sale detail.

#include <functional>
#include <memory>

#include "core/utils/clock.h"
#include "feature/sale_cancel/public/sale_cancel_ports.h"

namespace oklavo::http {
class HttpClient;
}

namespace oklavo {

class SaleCancelRestBackend : public SaleCancelBackend {
 public:
  static constexpr int kCommitTries = 3;
  static constexpr qint64 kRetryDelayMs = 2000;

  // `client` gives the shared HTTP client when a call is made.
  using ClientSource = std::function<std::shared_ptr<http::HttpClient>()>;
  explicit SaleCancelRestBackend(ClientSource client, TimerSource* timers = nullptr);

  // POST "/App/Sale/CommitCancelSale" {"saleId"}: success is HTTP 200 with a
  // body that is not the boolean false.
  QCoro::Task<void> commitCancelSale(QString saleId) override;
  // GET "/App/Sale/GetSaleDetail?id=" with the id without a leading "s-";
  // the answer's "result" (else "Result") object.
  QCoro::Task<std::optional<Json>> fetchSaleDetail(QString saleId) override;

 private:
  ClientSource client_;
  TimerSource* timers_;
};

}  // namespace oklavo
