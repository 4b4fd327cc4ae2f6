/*
 * Loads a customer's detail pages and publishes them as states, either one page at a time or as a
 * growing list. Both first-page and single-page requests go through load(), which raises
 * generation_, emits loading and handles failures; loadMoreTransactions() calls the service itself
 * and leaves the shown state in place while it waits. Replies are matched against generation_, so
 * one overtaken by a newer load is dropped. getCustomerDetail() has to run before
 * loadMoreTransactions(), as it sets the customer id and resets the paging fields.
 */
#include "feature/customer_detail/cubit/customer_detail_cubit.h"

#include <exception>

#include "core/config/error_message_config.h"
#include "core/utils/error_report_sink.h"
#include "core/utils/project_logger.h"
#include "l10n/customer_detail_texts_tr.h"

namespace oklavo {

namespace {

// Exception text is scrubbed before it goes to the log.
QString errorText(const std::exception& e) { return ProjectLogger::scrub(QString::fromUtf8(e.what())); }

// A reply without a page total counts as one page, which ends the paging after page 1.
int pagesOf(const CustomerDetailResult& result) { return result.totalPageCount.value_or(1); }

}  // namespace

QString CustomerDetailState::toString() const {
  switch (kind) {
    case Kind::initial: return QStringLiteral("CustomerDetailState.initial()");
    case Kind::loading: return QStringLiteral("CustomerDetailState.loading()");
    case Kind::loaded:
      return QStringLiteral("CustomerDetailState.loaded(data: ") + (data ? data->toString() : QStringLiteral("null")) +
             QLatin1Char(')');
    case Kind::error: return QStringLiteral("CustomerDetailState.error(message: ") + message + QLatin1Char(')');
  }
  return QString();
}

CustomerDetailCubit::CustomerDetailCubit(std::shared_ptr<CustomerDetailService> service)
    : BaseCubit(CustomerDetailState::initial()), service_(std::move(service)) {}

// Maps the exception to the message for the cashier and, when a report sink is installed, records
// the error together with that message. The same fallback text serves both fallback arguments.
QString CustomerDetailCubit::failureMessage(const std::exception& error) const {
  const auto fallback = [](const AppLocalizations&) { return texts::customer_detail::loadFailed(); };
  const QString message = ErrorMessageConfig::getUserFriendlyErrorMessage(QString::fromUtf8(error.what()), fallback, fallback);
  if (ErrorReportSink* sink = ErrorReportSink::installed()) sink->recordError(error, message, Json::object());
  return message;
}

QCoro::Task<std::optional<CustomerDetailResult>> CustomerDetailCubit::load(QString customerId, int page, int pageSize,
                                                                           QString failureLine, QString emptyLine) {
  // Raising the counter makes every earlier request stale. If load A takes 1 and load B takes 2,
  // A's late reply finds 1 != 2 and is dropped without emitting.
  const quint64 mine = ++generation_;
  emit(CustomerDetailState::loading());
  std::weak_ptr<int> alive = alive_;
  // The local copy keeps the service alive during the await even if the cubit is destroyed
  // meanwhile.
  std::shared_ptr<CustomerDetailService> service = service_;
  std::optional<CustomerDetailResponse> reply;
  QString failure;
  try {
    reply = co_await service->getCustomerDetail(customerId, std::nullopt, page, pageSize);
  } catch (const std::exception& e) {
    // failureMessage() is a member call, so the lifetime is checked inside the handler as well. A
    // failure of an overtaken load is still logged and recorded; only its error state is
    // suppressed below.
    if (alive.expired()) co_return std::nullopt;
    ProjectLogger::error(failureLine, errorText(e));
    failure = failureMessage(e);
  }
  // A newer load started meanwhile: its reply is the one to show.
  if (alive.expired() || mine != generation_) co_return std::nullopt;
  if (!reply) {
    emit(CustomerDetailState::error(failure));
    co_return std::nullopt;
  }
  if (!reply->result) {
    ProjectLogger::info(emptyLine);
    emit(CustomerDetailState::error(texts::customer_detail::notFound()));
    co_return std::nullopt;
  }
  co_return std::move(reply->result);
}

// The paging fields are reset before the request, so rows of the previous customer cannot mix with
// the new ones.
QCoro::Task<void> CustomerDetailCubit::getCustomerDetail(QString customerId) {
  transactions_.clear();
  currentPage_ = 1;
  hasMore_ = true;
  isLoadingMore_ = false;
  customerId_ = customerId;
  std::weak_ptr<int> alive = alive_;
  const std::optional<CustomerDetailResult> result =
      co_await load(customerId, 1, kPhonePageSize,
                    QStringLiteral("CustomerDetailCubit.getCustomerDetail hatası (customerId: %1)").arg(customerId),
                    QStringLiteral("CustomerDetailCubit.getCustomerDetail: response.result null"));
  // An empty result needs no handling here: load() has already emitted the error state, or the
  // reply was dropped.
  if (alive.expired() || !result) co_return;
  if (result->items) {
    for (const CustomerTransaction& t : *result->items) transactions_.push_back(t);
  }
  // With a total of 3 pages, page 1 gives 1 < 3 and more can be loaded; once page 3 is in, 3 < 3
  // is false.
  hasMore_ = currentPage_ < pagesOf(*result);
  emit(CustomerDetailState::loaded(result->copyWith(result->detail, transactions_)));
}

// Leaves the gathered rows and currentPage_ alone, and publishes the reply as it came. It still
// raises generation_ through load(), so a loadMoreTransactions() in flight is dropped.
QCoro::Task<void> CustomerDetailCubit::loadCustomerDetailPage(QString customerId, int page) {
  const QString where = QStringLiteral("(customerId: %1, page: %2)").arg(customerId).arg(page);
  std::weak_ptr<int> alive = alive_;
  const std::optional<CustomerDetailResult> result =
      co_await load(customerId, page, kTabletPageSize,
                    QStringLiteral("CustomerDetailCubit.loadCustomerDetailPage hatası ") + where,
                    QStringLiteral("CustomerDetailCubit.loadCustomerDetailPage: response.result null ") + where);
  if (alive.expired() || !result) co_return;
  emit(CustomerDetailState::loaded(*result));
}

QCoro::Task<void> CustomerDetailCubit::loadMoreTransactions() {
  // Calls during a running request, after the last page or before any getCustomerDetail() do
  // nothing.
  if (isLoadingMore_ || !hasMore_ || !customerId_) co_return;
  isLoadingMore_ = true;
  ++currentPage_;
  const int page = currentPage_;
  // The generation is read but not raised: fetching more rows belongs to the current list and must
  // not make its load stale.
  const quint64 mine = generation_;
  std::weak_ptr<int> alive = alive_;
  std::shared_ptr<CustomerDetailService> service = service_;
  std::optional<CustomerDetailResponse> reply;
  try {
    reply = co_await service->getCustomerDetail(*customerId_, std::nullopt, page, kPhonePageSize);
  } catch (const std::exception& e) {
    if (alive.expired()) co_return;
    ProjectLogger::error(QStringLiteral("CustomerDetailCubit.loadMoreTransactions hatası (page: %1)").arg(page), errorText(e));
  }
  if (alive.expired()) co_return;
  // A newer first load reset the list and the page counter: this reply is of
  // the old list.
  if (mine != generation_) co_return;
  // Lowered only for a reply of the current generation; getCustomerDetail() resets the flag itself
  // when it starts a new list.
  isLoadingMore_ = false;
  if (!reply || !reply->result) {
    // The same page is asked for again next time (an answer without result
    // skips no page).
    --currentPage_;
    co_return;
  }
  if (reply->result->items) {
    for (const CustomerTransaction& t : *reply->result->items) transactions_.push_back(t);
  }
  hasMore_ = currentPage_ < pagesOf(*reply->result);
  std::optional<CustomerDetail> detail = reply->result->detail;
  // The detail already on screen wins over the one in this reply, which is used only when the
  // loaded state has none. New rows thus leave the customer's header data unchanged.
  if (state().isLoaded() && state().data->detail) detail = state().data->detail;
  // The whole gathered list is emitted, not just the new page: 20 rows plus a second page of 20
  // are published as 40.
  emit(CustomerDetailState::loaded(reply->result->copyWith(std::move(detail), transactions_)));
}

}  // namespace oklavo
