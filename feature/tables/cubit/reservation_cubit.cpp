/*
 * Loads a day's reservations into the published state and sends single changes to the service.
 * `load`, `refresh` and `changeDate` all end in `fetch`, which publishes the loaded day or an
 * error text; filtering and sorting wait until the loaded state is read. The four changes share
 * another path: take the authorization, send through `sendAction`, check the reply, and throw on
 * failure. Each request holds its own reference to the service, so the service outlives the cubit
 * if that goes first.
 */
#include "feature/tables/cubit/reservation_cubit.h"

#include <algorithm>
#include <nlohmann/json.hpp>

#include "core/http/http_types.h"
#include "core/utils/api_error_handler.h"
#include "feature/tables/service/reservation_service.h"
#include "l10n/table_texts_tr.h"

namespace oklavo {

namespace {

QString actionFailure(const http::HttpFailure& failure) {
  return ApiErrorHandler::handleHttpError<ReservationActionResult>(
      failure, [](const Json& json) { return ReservationActionResult::fromJson(json); });
}

// A change answered: success by the meta status 200 alone.
void requireOk(const ApiResult<ReservationActionResult>& reply) {
  if (!(reply.meta && reply.meta->statusCode == 200)) throw ReservationFailure(ApiErrorHandler::getErrorMessage(reply));
}

// Sends one reservation change; an HTTP failure ends as the failure the
// screen shows.
template <typename Send>
auto sendAction(Send send) -> decltype(send()) {
  try {
    co_return co_await send();
  } catch (const http::HttpFailure& error) {
    throw ReservationFailure(actionFailure(error));
  }
}

}  // namespace

std::optional<ReservationStatus> statusOf(ReservationStatusFilter filter) {
  switch (filter) {
    case ReservationStatusFilter::pending: return ReservationStatus::pending;
    case ReservationStatusFilter::confirmed: return ReservationStatus::confirmed;
    case ReservationStatusFilter::arrived: return ReservationStatus::arrived;
    // No status means no restriction: `visibleReservations` and `countFor` both read the empty
    // optional as "take every reservation".
    case ReservationStatusFilter::all: break;
  }
  return std::nullopt;
}

std::vector<ReservationDto> ReservationLoaded::visibleReservations() const {
  const std::optional<ReservationStatus> wanted = statusOf(filter);
  std::vector<ReservationDto> out;
  for (const ReservationDto& r : reservations) {
    if (!wanted || r.status == *wanted) out.push_back(r);
  }
  // Times are compared as text, which gives time order for two-digit hours: "09:30" comes before
  // "10:00". The stable sort leaves reservations with the same time in the order they were loaded.
  std::stable_sort(out.begin(), out.end(), [](const ReservationDto& a, const ReservationDto& b) {
    return a.normalizedTime() < b.normalizedTime();
  });
  return out;
}

// Counts over the whole loaded list, independent of the filter now selected, so each filter can
// show its own number.
int ReservationLoaded::countFor(ReservationStatusFilter which) const {
  const std::optional<ReservationStatus> wanted = statusOf(which);
  return static_cast<int>(std::count_if(reservations.begin(), reservations.end(),
                                        [&](const ReservationDto& r) { return !wanted || r.status == *wanted; }));
}

ReservationCubit::ReservationCubit(std::shared_ptr<ReservationService> service, AuthorizationSource authorization,
                                   Clock* clock)
    : BaseCubit(ReservationInitial{}), service_(std::move(service)), authorization_(std::move(authorization)), clock_(clock) {}

// A `fetch` still waiting for its reply holds a copy of this flag and learns from it that the
// cubit is gone.
ReservationCubit::~ReservationCubit() { *alive_ = false; }

QCoro::Task<void> ReservationCubit::load(std::optional<QString> templateId) {
  emit(ReservationLoading{});
  const QDateTime today = clockOr(clock_).now();
  const ReservationStatusFilter all = ReservationStatusFilter::all;
  co_await fetch(today, templateId, all);
}

QCoro::Task<void> ReservationCubit::refresh() {
  const ReservationLoaded* current = loaded();
  if (!current) co_return;
  // The values are copied out because `current` points into the state, which may be replaced while
  // the request runs. No loading state is published here, so the old list stays visible until the
  // reply arrives.
  const QDateTime day = current->selectedDate;
  const std::optional<QString> templateId = current->templateId;
  const ReservationStatusFilter filter = current->filter;
  co_await fetch(day, templateId, filter);
}

QCoro::Task<void> ReservationCubit::changeDate(QDateTime date) {
  std::optional<QString> templateId;
  ReservationStatusFilter filter = ReservationStatusFilter::all;
  // Template and filter must be read before the loading state is published: that replaces the
  // loaded state `current` points into.
  if (const ReservationLoaded* current = loaded()) {
    templateId = current->templateId;
    filter = current->filter;
  }
  emit(ReservationLoading{});
  co_await fetch(date, templateId, filter);
}

void ReservationCubit::setFilter(ReservationStatusFilter filter) {
  const ReservationLoaded* current = loaded();
  if (!current) return;
  // The state is read-only, so a changed copy is published. The reservations are reused and no
  // request is sent.
  ReservationLoaded next = *current;
  next.filter = filter;
  emit(std::move(next));
}

QCoro::Task<void> ReservationCubit::fetch(QDateTime date, std::optional<QString> templateId,
                                          ReservationStatusFilter filter) {
  // Shares ownership of the flag, so it can still be read after the cubit has been destroyed.
  std::shared_ptr<bool> alive = alive_;
  const std::optional<QString> auth = authorization();
  if (!auth) {
    emit(ReservationError{texts::tables::authorizationMissing()});
    co_return;
  }
  std::shared_ptr<ReservationService> service = service_;
  // Stays empty when the request threw; `failure` then holds the text to publish.
  std::optional<ApiResult<ReservationPagedResult>> reply;
  QString failure;
  try {
    // Only the calendar day is sent; the time of day in `date` plays no part in the request.
    const std::optional<QString> day = formatApiDate(date.date());
    const std::optional<int> page = 1;
    const std::optional<int> pageSize = 200;
    reply = co_await service->listReservations(auth, day, page, pageSize, templateId);
  } catch (const http::HttpFailure& error) {
    failure = ApiErrorHandler::handleHttpError<ReservationPagedResult>(
        error, [](const Json& json) { return ReservationPagedResult::fromJson(json); });
  } catch (const std::exception&) {
    failure = texts::tables::reservationsLoadFailed();
  }
  // Has to come before any use of a member: after the wait `this` may no longer exist, and
  // publishing would touch freed memory.
  if (!*alive) co_return;
  if (!reply) {
    emit(ReservationError{failure});
    co_return;
  }
  // A reply can arrive without an HTTP failure and still report an error, so `result` is read only
  // past this check.
  if (!reply->isSuccess()) {
    emit(ReservationError{ApiErrorHandler::getErrorMessage(*reply)});
    co_return;
  }
  emit(ReservationLoaded{std::move(reply->result->items), std::move(date), std::move(templateId), filter});
}

QCoro::Task<QString> ReservationCubit::createReservation(QDateTime date, int guests, QString name,
                                                         std::optional<QString> note, QString phone,
                                                         std::optional<QString> tableId, QString templateId,
                                                         QString time) {
  const std::optional<QString> auth = authorization();
  if (!auth) throw ReservationFailure(texts::tables::authorizationMissing());
  CreateReservationRequest request{std::move(templateId),
                                   {std::move(tableId), std::move(name), std::move(phone), guests,
                                    formatApiDate(date.date()), std::move(time), std::move(note)}};
  // The local reference keeps the service alive during the request. No member is used after the
  // wait, so the `alive_` check of `fetch` is not needed here.
  std::shared_ptr<ReservationService> service = service_;
  const ApiResult<QString> reply = co_await sendAction([&] { return service->createReservation(auth, request); });
  // Unlike the other three changes, this one needs the reply's result, so it tests `isSuccess`
  // instead of calling `requireOk`.
  if (!reply.isSuccess()) throw ReservationFailure(ApiErrorHandler::getErrorMessage(reply));
  co_return *reply.result;
}

QCoro::Task<void> ReservationCubit::updateReservation(QString id, QDateTime date, int guests, QString name,
                                                      std::optional<QString> note, QString phone,
                                                      std::optional<QString> tableId, QString time) {
  const std::optional<QString> auth = authorization();
  if (!auth) throw ReservationFailure(texts::tables::authorizationMissing());
  // The request carries all the editable fields, so a caller changing one passes the others with
  // their present values. The template is not among them.
  UpdateReservationRequest request{std::move(tableId), std::move(name), std::move(phone), guests,
                                   formatApiDate(date.date()), std::move(time), std::move(note)};
  std::shared_ptr<ReservationService> service = service_;
  requireOk(co_await sendAction([&] { return service->updateReservation(auth, id, request); }));
}

QCoro::Task<void> ReservationCubit::updateStatus(QString id, ReservationStatus status) {
  const std::optional<QString> auth = authorization();
  if (!auth) throw ReservationFailure(texts::tables::authorizationMissing());
  std::shared_ptr<ReservationService> service = service_;
  const UpdateReservationStatusRequest body = UpdateReservationStatusRequest::toRequest(status);
  requireOk(co_await sendAction([&] { return service->updateReservationStatus(auth, id, body); }));
}

QCoro::Task<void> ReservationCubit::deleteReservation(QString id) {
  const std::optional<QString> auth = authorization();
  if (!auth) throw ReservationFailure(texts::tables::authorizationMissing());
  std::shared_ptr<ReservationService> service = service_;
  requireOk(co_await sendAction([&] { return service->deleteReservation(auth, id); }));
}

}  // namespace oklavo

#include "moc_reservation_cubit.cpp"
