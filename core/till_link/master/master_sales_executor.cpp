/*
 * Turns one sales request into terminal calls made through the functions in deps_ and sends the
 * answers to the caller's sink. `handle` picks a branch by request type, and the suspended-sale
 * branches share `suspendedSales`, which turns a reader failure into an error event instead of
 * throwing. Terminal work runs inside a `RelayRequestScope` that closes before the sink is
 * awaited, so sending an answer is not part of the relayed operation. Card collections take a
 * shorter path: one runner call whose outcome or failure goes straight back.
 */
#include "core/till_link/master/master_sales_executor.h"

#include <nlohmann/json.hpp>
#include <stdexcept>

#include "core/session_mode/relay_request_scope.h"
#include "core/utils/log_text.h"
#include "core/utils/project_logger.h"

namespace oklavo {

namespace {

const QString kSalesExecutorLog = QStringLiteral("MasterSales: ");

// Removes every occurrence, not just a leading one: "Exception: card busy" becomes "card busy".
QString withoutExceptionWord(QString text) {
  text.remove(QStringLiteral("Exception: "));
  return text;
}

// Rethrows the stored failure to reach its text, so it must not be called with an empty pointer;
// both callers test theirs first. Something thrown that is not a std::exception has no text to
// read and becomes "unknown error".
QString failureTextOf(std::exception_ptr failure) {
  try {
    std::rethrow_exception(failure);
  } catch (const std::exception& error) {
    return withoutExceptionWord(QString::fromUtf8(error.what()));
  } catch (...) {
  }
  return QStringLiteral("unknown error");
}

QString saleIdOf(const Json& payload) { return MasterSalesExecutor::fieldText(payload, "saleId"); }
QString orderNoOf(const Json& payload) { return MasterSalesExecutor::fieldText(payload, "orderNo"); }
QString saleRefOf(const Json& payload) { return MasterSalesExecutor::fieldText(payload, "saleRefId"); }

SalesRelayMessage emptySuspendedList() {
  return SalesRelayMessage{QStringLiteral("SaleSuspended"), Json{{"sales", Json::array()}}};
}

}  // namespace

QString MasterSalesExecutor::fieldText(const Json& payload, const char* key) {
  if (!payload.is_object()) return {};
  const auto it = payload.find(key);
  if (it == payload.end() || it->is_null()) return {};
  if (it->is_string()) return QString::fromStdString(it->get<std::string>());
  if (it->is_number_integer()) return QString::number(it->get<long long>());
  if (it->is_number_unsigned()) return QString::number(it->get<unsigned long long>());
  // Seventeen significant digits are enough to give back the same double, so 1.5 stays "1.5" while
  // 0.1 reads "0.10000000000000001".
  if (it->is_number_float()) return QString::number(it->get<double>(), 'g', 17);
  return {};
}

QCoro::Task<SalesRelayMessage> MasterSalesExecutor::suspendedSales() {
  if (!deps_.isPavo || !deps_.isPavo()) {
    SalesRelayMessage empty = emptySuspendedList();
    co_return empty;
  }
  // The failure is carried out of the catch block and answered below it, the pattern used in
  // `handle` too, since a coroutine cannot co_await inside a handler.
  std::exception_ptr failure;
  std::vector<PavoSuspendedSale> sales;
  try {
    if (!deps_.refreshSuspended) throw std::runtime_error("no suspended-sale reader");
    sales = co_await deps_.refreshSuspended();
  } catch (...) {
    failure = std::current_exception();
  }
  if (failure) {
    SalesRelayMessage refused{QStringLiteral("SaleSuspended"), Json{{"error", failureTextOf(failure).toStdString()}}};
    co_return refused;
  }
  Json list = Json::array();
  for (const PavoSuspendedSale& sale : sales) {
    Json item = sale.toJson();
    // Set after `toJson`, so the sale id wins over an "id" the sale's own form may hold.
    item["id"] = sale.saleId.toStdString();
    list.push_back(std::move(item));
  }
  SalesRelayMessage listed{QStringLiteral("SaleSuspended"), Json{{"sales", std::move(list)}}};
  co_return listed;
}

QCoro::Task<void> MasterSalesExecutor::handle(SalesRelayMessage request, ResultSink onResult) {
  const QString& type = request.type;
  ProjectLogger::info(lcTillLink(), kSalesExecutorLog + QStringLiteral("istek tip=") + networkLogText(type, 64));
  if (type == QLatin1String("CancelSale")) {
    // The payload may be the bare reference or an object with "saleRefId". A bare "  A17 " is
    // cancelled as "A17" and answered with "A17" as its saleId; a blank one ends without an event.
    QString saleRef = request.payload.is_string() ? QString::fromStdString(request.payload.get<std::string>())
                                                  : saleRefOf(request.payload);
    saleRef = saleRef.trimmed();
    if (saleRef.isEmpty()) co_return;
    // Thrown before anything reaches the sink, so the caller's failure event is the only answer. A
    // failure of `cancelSale` itself leaves the same way.
    if (!deps_.cancelSale) throw std::runtime_error("no sale cancel on this till");
    bool cancelled = false;
    {
      RelayRequestScope scope;
      cancelled = co_await deps_.cancelSale(saleRef);
    }
    SalesRelayMessage committed{QStringLiteral("CommittedCancelSale"),
                                Json{{"saleId", saleRef.toStdString()}, {"isSuccess", cancelled}}};
    co_await onResult(std::move(committed));
    co_return;
  }
  if (type == QLatin1String("GetSuspendedSale")) {
    SalesRelayMessage event;
    {
      RelayRequestScope scope;
      event = co_await suspendedSales();
    }
    co_await onResult(std::move(event));
    co_return;
  }
  if (type == QLatin1String("SelectSuspendedSale") || type == QLatin1String("CancelSuspendedSale")) {
    // Both request types get the empty list here, so a "CancelSuspendedSale" is answered without a
    // commit event.
    if (!deps_.isPavo || !deps_.isPavo()) {
      SalesRelayMessage empty = emptySuspendedList();
      co_await onResult(std::move(empty));
      co_return;
    }
    const QString saleId = saleIdOf(request.payload);
    if (saleId.isEmpty()) co_return;
    const QString orderText = orderNoOf(request.payload);
    // A missing, null or empty order number becomes nullopt, so the terminal call never sees an
    // empty text. A numeric 15 arrives as "15".
    const std::optional<QString> orderNo = orderText.isEmpty() ? std::nullopt : std::optional<QString>(orderText);
    if (type == QLatin1String("SelectSuspendedSale")) {
      std::exception_ptr failure;
      SalesRelayMessage list;
      {
        RelayRequestScope scope;
        try {
          if (!deps_.completeSuspended) throw std::runtime_error("no suspended-sale completion");
          co_await deps_.completeSuspended(orderNo, saleId);
        } catch (...) {
          failure = std::current_exception();
        }
        // The list is read only after a good completion, still in the same scope. If that reading
        // fails, the answer is again a "SaleSuspended" with an error.
        if (!failure) list = co_await suspendedSales();
      }
      if (failure) {
        SalesRelayMessage refused{QStringLiteral("SaleSuspended"), Json{{"error", failureTextOf(failure).toStdString()}}};
        co_await onResult(std::move(refused));
        co_return;
      }
      co_await onResult(std::move(list));
      co_return;
    }
    bool abandoned = false;
    SalesRelayMessage list;
    {
      RelayRequestScope scope;
      try {
        // A throwing abandon and an unset one both count as not abandoned: the request still
        // answers isSuccess false and then the list, rather than failing the task.
        if (deps_.abandonSuspended) abandoned = co_await deps_.abandonSuspended(orderNo, saleId);
      } catch (...) {
        abandoned = false;
      }
    }
    SalesRelayMessage committed{QStringLiteral("CommittedCancelSuspendedSale"),
                                Json{{"saleId", saleId.toStdString()}, {"isSuccess", abandoned}}};
    // The commit result goes out before the list is read again, so it does not wait for the
    // terminal. The reading then needs a scope of its own.
    co_await onResult(std::move(committed));
    {
      RelayRequestScope scope;
      list = co_await suspendedSales();
    }
    co_await onResult(std::move(list));
    co_return;
  }
  if (type == QLatin1String("BringPaymentDeviceToForeground")) {
    if (deps_.dispatchRelayed) deps_.dispatchRelayed(type, request.payload);
    co_return;
  }
}

QCoro::Task<CardCollectionOutcome> MasterCollectionExecutor::handle(CardCollectionDeviceRequest request) {
  if (!run_) throw std::runtime_error("no card collection on this till");
  // Lives until the coroutine returns or throws, so it covers the whole run.
  RelayRequestScope scope;
  CardCollectionOutcome outcome = co_await run_(std::move(request));
  co_return outcome;
}

}  // namespace oklavo
