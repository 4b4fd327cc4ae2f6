#pragma once
// The reservations of one day for the sales point's table template, the day
// shown and the status filter; and the four changes of a reservation
// (create, edit, status, delete). The changes publish nothing: they fail
// with `ReservationFailure` carrying the text to show, and the caller
// refreshes after a success. Each reservations screen has its own holder.

#include <QCoroTask>
#include <QDateTime>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <variant>
#include <vector>

#include "core/utils/base_cubit.h"
#include "core/utils/clock.h"
#include "feature/tables/model/reservation_models.h"

namespace oklavo {

class ReservationService;

enum class ReservationStatusFilter { all, pending, confirmed, arrived };
std::optional<ReservationStatus> statusOf(ReservationStatusFilter filter);

struct ReservationInitial {
  bool operator==(const ReservationInitial&) const = default;
};
struct ReservationLoading {
  bool operator==(const ReservationLoading&) const = default;
};
struct ReservationError {
  QString message;
  bool operator==(const ReservationError&) const = default;
};
struct ReservationLoaded {
  std::vector<ReservationDto> reservations;
  QDateTime selectedDate;
  std::optional<QString> templateId;
  ReservationStatusFilter filter = ReservationStatusFilter::all;

  // The filter's reservations sorted by their normalised time.
  std::vector<ReservationDto> visibleReservations() const;
  int countFor(ReservationStatusFilter filter) const;
  bool operator==(const ReservationLoaded&) const = default;
};
using ReservationState = std::variant<ReservationInitial, ReservationLoading, ReservationLoaded, ReservationError>;

class ReservationFailure : public std::runtime_error {
 public:
  explicit ReservationFailure(const QString& message)
      : std::runtime_error(("Exception: " + message).toStdString()), message_(message) {}
  const QString& message() const { return message_; }

 private:
  QString message_;
};

class ReservationCubit : public BaseCubit<ReservationState> {
  Q_OBJECT
 public:
  using AuthorizationSource = std::function<std::optional<QString>()>;

  ReservationCubit(std::shared_ptr<ReservationService> service, AuthorizationSource authorization, Clock* clock = nullptr);
  ~ReservationCubit() override;

  const ReservationLoaded* loaded() const { return std::get_if<ReservationLoaded>(&state()); }

  QCoro::Task<void> load(std::optional<QString> templateId);
  QCoro::Task<void> refresh();
  QCoro::Task<void> changeDate(QDateTime date);
  void setFilter(ReservationStatusFilter filter);

  QCoro::Task<QString> createReservation(QDateTime date, int guests, QString name, std::optional<QString> note,
                                         QString phone, std::optional<QString> tableId, QString templateId, QString time);
  QCoro::Task<void> updateReservation(QString id, QDateTime date, int guests, QString name, std::optional<QString> note,
                                      QString phone, std::optional<QString> tableId, QString time);
  QCoro::Task<void> updateStatus(QString id, ReservationStatus status);
  QCoro::Task<void> deleteReservation(QString id);

 private:
  QCoro::Task<void> fetch(QDateTime date, std::optional<QString> templateId, ReservationStatusFilter filter);
  std::optional<QString> authorization() const { return authorization_ ? authorization_() : std::nullopt; }

  std::shared_ptr<ReservationService> service_;
  AuthorizationSource authorization_;
  Clock* clock_;
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace oklavo
