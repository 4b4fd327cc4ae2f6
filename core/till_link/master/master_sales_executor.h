#pragma once
// The master's side of a linked till's sales requests (and of those the
// sales hub relays to it): each runs on this till's own terminal, inside a
// `RelayRequestScope`, and its answer events go to the sink one at a time.
//
//   "CancelSale"                 the sale's cancel on this till's terminal;
//                                "CommittedCancelSale" {saleId, isSuccess}
//   "GetSuspendedSale"           the terminal's suspended sales:
//                                "SaleSuspended" {sales} or {error}
//   "SelectSuspendedSale"        complete one on the terminal, then the list
//                                (or the error of the completion, alone)
//   "CancelSuspendedSale"        abandon one on the terminal:
//                                "CommittedCancelSuspendedSale", then the list
//   "BringPaymentDeviceToForeground"  handed to the sales hub's own handler
//
// Suspended sales exist only on a PAVO terminal; elsewhere the three
// suspended-sale requests answer an empty list and touch nothing. A request
// without its sale id, and one of any other type, yields no event. A failure
// outside those answers (the cancel could not be started) fails the task;
// the caller answers a side-effecting request with
// `SalesRequestPolicy::failureEvent`.

#include <QCoroTask>
#include <QString>
#include <functional>
#include <optional>
#include <vector>

#include "core/payment_device/pavo/pavo_suspended_sales.h"
#include "core/till_link/master/master_collection_request_handler.h"
#include "core/till_link/master/master_sales_request_handler.h"

namespace oklavo {

struct MasterSalesExecutorDeps {
  std::function<bool()> isPavo;
  // Reads (and publishes) the terminal's suspended sales.
  std::function<QCoro::Task<std::vector<PavoSuspendedSale>>()> refreshSuspended;
  std::function<QCoro::Task<void>(std::optional<QString> orderNo, QString saleId)> completeSuspended;
  std::function<QCoro::Task<bool>(std::optional<QString> orderNo, QString saleId)> abandonSuspended;
  // True when the sale was cancelled on the terminal.
  std::function<QCoro::Task<bool>(QString saleRefId)> cancelSale;
  std::function<void(const QString& type, const Json& payload)> dispatchRelayed;
};

class MasterSalesExecutor final : public MasterSalesRequestHandler {
 public:
  explicit MasterSalesExecutor(MasterSalesExecutorDeps deps) : deps_(std::move(deps)) {}

  QCoro::Task<void> handle(SalesRelayMessage request, ResultSink onResult) override;

  // A payload member as text: a text as it is, a number in decimal, anything
  // else (or a payload that is not an object) empty.
  static QString fieldText(const Json& payload, const char* key);

 private:
  QCoro::Task<SalesRelayMessage> suspendedSales();

  MasterSalesExecutorDeps deps_;
};

// A linked till's card collection on this till's terminal, inside a
// `RelayRequestScope`; the runner's outcome is answered unchanged and its
// failure passed on.
class MasterCollectionExecutor final : public MasterCollectionRequestHandler {
 public:
  using Runner = std::function<QCoro::Task<CardCollectionOutcome>(CardCollectionDeviceRequest)>;
  explicit MasterCollectionExecutor(Runner run) : run_(std::move(run)) {}
  QCoro::Task<CardCollectionOutcome> handle(CardCollectionDeviceRequest request) override;

 private:
  Runner run_;
};

}  // namespace oklavo
