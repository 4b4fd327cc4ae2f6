/*
 * Loads customers page by page and publishes each step as a state. A load notes a generation
 * number, publishes that it is busy and hands over to request, which awaits the service and turns
 * the reply or the failure into one closing state. Loads that replace the list raise the
 * generation, while a later page shares the current one. States are published through
 * emitIfCurrent, so a slow reply to an abandoned search cannot overwrite a newer list.
 */
#include "core/customer/customers_cubit.h"

#include <QPointer>
#include <nlohmann/json.hpp>

#include "core/customer/customers_service.h"
#include "core/http/http_types.h"
#include "core/model/text_form.h"
#include "core/utils/api_error_handler.h"

namespace oklavo {

QString CustomersState::toString() const {
  switch (kind) {
    case Kind::initial: return QStringLiteral("CustomersState.initial()");
    case Kind::loading: return QStringLiteral("CustomersState.loading()");
    case Kind::error: return QStringLiteral("CustomersState.error(message: %1)").arg(message);
    case Kind::loaded: break;
  }
  return RecordTextForm("CustomersState.loaded")
      .field("customers", customers)
      .field("totalCount", totalCount)
      .field("totalPageCount", totalPageCount)
      .field("currentPage", currentPage)
      .field("isLoadingMore", isLoadingMore)
      .str();
}

CustomersCubit::CustomersCubit(std::shared_ptr<CustomersService> service, QObject* parent)
    : BaseCubit(CustomersState{}, parent), service_(std::move(service)) {}

void CustomersCubit::emitIfCurrent(int generation, CustomersState state) {
  // If a new first page raises the generation from 4 to 5 while a request is waiting, that request
  // still carries 4 and its state is dropped here.
  if (generation != requestGeneration_) return;
  emit(std::move(state));
}

QCoro::Task<void> CustomersCubit::loadCustomers(std::optional<int> page, std::optional<int> pageSize,
                                                std::optional<QString> searchTerm) {
  const bool firstPage = !page || *page == 1;
  if (firstPage) ++requestGeneration_;
  const int generation = requestGeneration_;
  const CustomersState before = state();
  if (firstPage) {
    emitIfCurrent(generation, CustomersLoading());
    std::vector<CustomerModel> none;
    co_await request(generation, page, pageSize, std::move(searchTerm), std::move(none), true);
    co_return;
  }
  if (!before.isLoaded()) {
    emitIfCurrent(generation, CustomersLoading());
    co_return;
  }
  CustomersState more = before;
  // Nothing resets this flag explicitly: the loaded state built in request starts with it false,
  // and an error state replaces this one altogether.
  more.isLoadingMore = true;
  emitIfCurrent(generation, more);
  // A copy, so the published state keeps its rows on screen while request extends its own list.
  std::vector<CustomerModel> keep = before.customers;
  co_await request(generation, page, pageSize, std::move(searchTerm), std::move(keep), true);
}

QCoro::Task<void> CustomersCubit::loadCustomersPage(int page, std::optional<QString> searchTerm) {
  // Raised on each call because a table page replaces the whole list: going quickly from page 2 to
  // page 3 discards the reply for page 2.
  const int generation = ++requestGeneration_;
  emitIfCurrent(generation, CustomersLoading());
  std::vector<CustomerModel> none;
  const std::optional<int> pageSize = kTabletPageSize;
  co_await request(generation, page, pageSize, std::move(searchTerm), std::move(none), false);
}

QCoro::Task<void> CustomersCubit::request(int generation, std::optional<int> page, std::optional<int> pageSize,
                                          std::optional<QString> searchTerm, std::vector<CustomerModel> keep,
                                          bool cut) {
  // Both locals are taken before the wait, since the cubit may be destroyed during it. The shared
  // pointer keeps the service alive for its own call, and the QPointer turns null once the cubit
  // is gone.
  QPointer<CustomersCubit> self(this);
  std::shared_ptr<CustomersService> service = service_;
  // The protected constructor leaves service_ empty, so a load that gets here without one ends in
  // an error state instead of a call through null.
  if (!service) {
    emitIfCurrent(generation, CustomersState::error(QStringLiteral("customer list without a service")));
    co_return;
  }
  CustomersState next;
  try {
    const ApiResult<CustomersResult> reply = co_await service->getCustomers(page, pageSize, std::move(searchTerm));
    if (!reply.isSuccess()) {
      next = CustomersState::error(ApiErrorHandler::getErrorMessage(reply));
    } else {
      std::vector<CustomerModel> rows = std::move(keep);
      // An absent list counts as no rows, so the kept rows stay as they are.
      if (reply.result->items) rows.insert(rows.end(), reply.result->items->begin(), reply.result->items->end());
      // Rows are dropped from the front: 80 kept and 20 new make 100, so the first 10 go and 90
      // remain.
      if (cut && rows.size() > size_t(kMaxRows)) rows.erase(rows.begin(), rows.end() - kMaxRows);
      next = CustomersLoaded(std::move(rows), reply.result->totalCount.value_or(0),
                             reply.result->totalPageCount.value_or(0), reply.result->currentPage.value_or(1));
    }
  } catch (const http::HttpFailure& failure) {
    next = CustomersState::error(
        ApiErrorHandler::handleHttpError<Json>(failure, [](const Json& value) { return value; }));
  } catch (const std::exception& error) {
    // A customer with party type code 7 ends here: the std::invalid_argument thrown while reading
    // comes out of the await, and its text becomes the message for the whole page.
    next = CustomersState::error(QString::fromUtf8(error.what()));
  }
  // Must precede any use of a member, because the cubit may have been destroyed during the wait.
  if (!self) co_return;
  self->emitIfCurrent(generation, std::move(next));
}

}  // namespace oklavo

