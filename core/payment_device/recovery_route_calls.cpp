/*
 * Turns a pending payment record and a terminal result into four commit functions that can be run
 * later. recoveryRouteCalls gathers the facts into one Plan, and the functions it returns hold
 * their own copies of the plan and the services, so they don't depend on the record or the result
 * staying alive. Nothing is sent until one of them is called. The hub variants then choose between
 * hub and REST, and a missing service surfaces as an exception from the task.
 */
#include "core/payment_device/recovery_route_calls.h"

#include <nlohmann/json.hpp>
#include <stdexcept>

#include "core/diagnostics/log_categories.h"
#include "core/service/payment_service.h"
#include "core/utils/project_logger.h"

namespace oklavo {

namespace {

// Detached from the record and the result on purpose. fromRecord only feeds the source field of
// the log line.
struct Plan {
  QString saleId;
  std::optional<QString> collectionId;
  bool paid = false;
  bool resolvedManually = false;
  QString resultStatus;
  std::optional<PaymentDeviceCommitData> commitData;
  bool fromRecord = false;
};

// Commit data is logged as counts, not contents: two payments and one document give
// "addedPayments=2 financialDocuments=1", and absent data gives "null".
void logSaleCommit(const char* event, const Plan& plan) {
  const QString summary = plan.commitData ? QStringLiteral("addedPayments=%1 financialDocuments=%2")
                                                .arg(plan.commitData->addedPayments.size())
                                                .arg(plan.commitData->financialDocuments.size())
                                          : QStringLiteral("null");
  const QString line =
      QStringLiteral("[PavoDecision] %1 saleId=%2 isSuccessPayment=%3 resultStatus=%4 resolvedManually=%5 commitData=%6 source=%7")
          .arg(QLatin1String(event), plan.saleId, plan.paid ? QStringLiteral("true") : QStringLiteral("false"),
               plan.resultStatus, plan.resolvedManually ? QStringLiteral("true") : QStringLiteral("false"), summary,
               plan.fromRecord ? QStringLiteral("record") : QStringLiteral("result"));
  ProjectLogger::diagnostic(lcPaymentDevice(), line.left(500));
}

// The parameters are taken by value so that the coroutine owns them while it waits, even if the
// function object that started it is gone.
QCoro::Task<void> saleOverRest(Plan plan, RecoveryRouteServices services, RecoveryReceiptSlot receipt) {
  logSaleCommit("recovery:commitSale", plan);
  if (!services.payments) throw std::runtime_error("Sale REST service is not available");
  // Absent lists and empty lists stay distinct: without commit data both arguments are nullopt,
  // while commit data holding no payments passes an empty list.
  std::optional<std::vector<CommitSaleAddedPayment>> payments;
  std::optional<std::vector<CommitSaleFinancialDocument>> documents;
  if (plan.commitData) {
    payments = plan.commitData->addedPayments;
    documents = plan.commitData->financialDocuments;
  }
  const std::optional<CommitSaleResult> invoice = co_await services.payments->commitSaleForInvoice(
      plan.paid, plan.saleId, std::move(payments), std::move(documents), plan.resolvedManually);
  // Reached only when the commit did not throw, so a filled slot belongs to a commit that
  // returned.
  if (receipt) *receipt = invoice;
}

QCoro::Task<void> saleOnHub(Plan plan, RecoveryRouteServices services) {
  logSaleCommit("recovery:confirmSale", plan);
  if (!services.confirmSaleOnHub) throw std::runtime_error("Sales hub is not available");
  // The correlation id is read when the route runs, not when it was built, so it is the basket's
  // id at the time of the commit.
  CommitSaleRequest request{.saleId = plan.saleId,
                            .isSuccessPayment = plan.paid,
                            .correlationId = services.correlationId ? services.correlationId() : std::nullopt,
                            .resolvedManually = plan.resolvedManually};
  if (plan.commitData) {
    request.addedPayments = ReadOnlyList<CommitSaleAddedPayment>(plan.commitData->addedPayments);
    request.financialDocuments = ReadOnlyList<CommitSaleFinancialDocument>(plan.commitData->financialDocuments);
  }
  co_await services.confirmSaleOnHub(std::move(request));
}

// Checked before the service is looked up, so a record without a collection id fails with
// logic_error on either collection route.
CommitInvoiceCollectionRequest collectionRequest(const Plan& plan) {
  if (!plan.collectionId || plan.collectionId->isEmpty()) throw std::logic_error("Collection identity bulunamadı.");
  return {*plan.collectionId, plan.paid};
}

QCoro::Task<void> collectionOverRest(Plan plan, RecoveryRouteServices services) {
  const CommitInvoiceCollectionRequest request = collectionRequest(plan);
  if (!services.commitCollectionOverRest) throw std::runtime_error("Collection REST service is not available");
  co_await services.commitCollectionOverRest(request);
}

QCoro::Task<void> collectionOnHub(Plan plan, RecoveryRouteServices services) {
  const CommitInvoiceCollectionRequest request = collectionRequest(plan);
  if (!services.confirmCollectionOnHub) throw std::runtime_error("Collection hub is not available");
  co_await services.confirmCollectionOnHub(request);
}

// A missing hook counts as not bypassed, which selects the hub.
bool bypassed(const RecoveryRouteServices& services) { return services.hubsBypassed && services.hubsBypassed(); }

}  // namespace

Json CommitInvoiceCollectionRequest::toJson() const {
  Json out = Json::object();
  out["CollectionId"] = collectionId.toStdString();
  out["IsSuccessPayment"] = isSuccessPayment;
  return out;
}

PaymentDeviceRouteCalls recoveryRouteCalls(const PendingDevicePayment& record, const PaymentDeviceResult& result,
                                           RecoveryRouteServices services, RecoveryReceiptSlot receipt) {
  Plan plan;
  plan.saleId = record.saleId;
  plan.collectionId = record.collectionId;
  // A failed or cancelled result is still committed, with paid=false.
  plan.paid = result.status == PaymentDeviceStatus::success;
  plan.resolvedManually = result.resolvedManually;
  plan.resultStatus = paymentDeviceStatusName(result.status);
  plan.fromRecord = record.commitData.has_value();
  // Presence decides, not content: record data with empty lists still wins over the result's data.
  plan.commitData = record.commitData ? record.commitData : result.commitData;

  PaymentDeviceRouteCalls calls;
  calls.saleRestCall = [plan, services, receipt]() { return saleOverRest(plan, services, receipt); };
  // The bypass is asked at call time. On the hub branch the receipt slot stays untouched, because
  // saleOnHub returns no invoice.
  calls.salesHubCall = [plan, services, receipt]() {
    return bypassed(services) ? saleOverRest(plan, services, receipt) : saleOnHub(plan, services);
  };
  calls.collectionRestCall = [plan, services]() { return collectionOverRest(plan, services); };
  calls.collectionHubCall = [plan, services]() {
    return bypassed(services) ? collectionOverRest(plan, services) : collectionOnHub(plan, services);
  };
  return calls;
}

}  // namespace oklavo
