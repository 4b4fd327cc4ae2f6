#pragma once
// The reservations screen and its three sheets: the day's list with its date
// bar and status chips, the form that creates or edits a reservation, the
// table picker of seating, and the actions of one reservation (confirm,
// back to pending, seat at a table, edit, cancel, delete). Each screen has
// its own reservation state holder; the sheets work on the screen's.

#include <QCoroTask>
#include <QDate>
#include <QObject>
#include <QPointer>
#include <QVariantList>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>
#include <functional>
#include <memory>
#include <optional>

#include "feature/tables/model/reservation_models.h"
#include "feature/tables/model/table_plan_models.h"
#include "feature/tables/view/pull_refresh.h"

namespace oklavo {

class Clock;
class ReservationCubit;
class TablePlanCubit;
class TableOpening;

namespace reservation_views {
// The card of one reservation; `tableName` empty when none was found.
QVariantMap card(const ReservationDto& reservation, const QString& tableName);
// The name of the table with this id in the plan; empty when none.
QString tableName(const TablePlanCubit* plan, const std::optional<QString>& tableId);
QString statusLabel(ReservationStatus status);
// "Bugün" for today's date, else the weekday's name.
QString dayTitle(const QDate& day, const QDate& today);
// The form's preset time slots.
QStringList presetTimes();
// "9:05" -> "09:05"; the hour and the minute of a text ("19" and "0" when unreadable).
QString timeText(int hour, int minute);
int hourOf(const QString& time);
int minuteOf(const QString& time);
// The picker's rule: free tables, and the reservation's own table held for it.
bool selectableInPicker(const TablePlanTable& table, const std::optional<QString>& reservedTableId);
}  // namespace reservation_views

class ReservationsViewModel : public QObject {
  Q_OBJECT
  QML_ELEMENT
  // "loading", "error" or "loaded".
  Q_PROPERTY(QString kind READ kind NOTIFY changed)
  Q_PROPERTY(QString errorMessage READ errorMessage NOTIFY changed)
  Q_PROPERTY(QString dayTitle READ dayTitle NOTIFY changed)
  Q_PROPERTY(QString dayDate READ dayDate NOTIFY changed)
  Q_PROPERTY(QDate selectedDate READ selectedDate NOTIFY changed)
  Q_PROPERTY(QVariantList chips READ chips NOTIFY changed)
  Q_PROPERTY(QVariantList cards READ cards NOTIFY changed)
  // A refresh the user started by pulling the list down is running.
  Q_PROPERTY(bool pullRefreshing READ pullRefreshing NOTIFY pullRefreshingChanged)

 public:
  explicit ReservationsViewModel(QObject* parent = nullptr);
  ~ReservationsViewModel() override;

  QString kind() const;
  QString errorMessage() const;
  QString dayTitle() const;
  QString dayDate() const;
  QDate selectedDate() const;
  QVariantList chips() const;
  QVariantList cards() const;
  bool pullRefreshing() const { return pull_.running(); }
  Q_INVOKABLE QString label(const QString& key) const;

  // The plan's template (the plan read first when not loaded), then today's list.
  Q_INVOKABLE void start();
  Q_INVOKABLE void refresh();
  // The list pulled down: refreshes it, `pullRefreshing` until that ends.
  Q_INVOKABLE void pullRefresh();
  Q_INVOKABLE void previousDay();
  Q_INVOKABLE void nextDay();
  Q_INVOKABLE void pickDay(const QDate& day);
  // The date picker's range: a year back and a year ahead of today.
  Q_INVOKABLE QDate firstPickable() const;
  Q_INVOKABLE QDate lastPickable() const;
  // 0 all, 1 pending, 2 confirmed, 3 arrived.
  Q_INVOKABLE void setFilter(int filter);
  // Sheets: a new reservation, editing one, the actions of one.
  Q_INVOKABLE void openNew();
  Q_INVOKABLE void openEdit(const QString& id);
  Q_INVOKABLE void openActions(const QString& id);
  Q_INVOKABLE void leave();

  QCoro::Task<void> loadInitial();
  std::shared_ptr<ReservationCubit> cubit() const { return cubit_; }
  std::optional<ReservationDto> reservation(const QString& id) const;

  Q_SIGNAL void changed();
  Q_SIGNAL void pullRefreshingChanged();

 private:
  QCoro::Task<void> openForm(std::optional<QString> id);
  std::shared_ptr<ReservationCubit> cubit_;
  std::shared_ptr<TablePlanCubit> plan_;
  Clock* clock_;
  PullRefresh pull_;
};

class ReservationFormModel : public QObject {
  Q_OBJECT
  QML_ELEMENT
  Q_PROPERTY(QObject* screen READ screen WRITE setScreen NOTIFY changed)
  Q_PROPERTY(QString existingId READ existingId WRITE setExistingId NOTIFY changed)
  Q_PROPERTY(bool editing READ editing NOTIFY changed)
  Q_PROPERTY(QString title READ title NOTIFY changed)
  Q_PROPERTY(QString name READ name WRITE setName NOTIFY changed)
  Q_PROPERTY(QString phone READ phone WRITE setPhone NOTIFY changed)
  Q_PROPERTY(QString note READ note WRITE setNote NOTIFY changed)
  Q_PROPERTY(int guests READ guests NOTIFY changed)
  Q_PROPERTY(QString guestsText READ guestsText NOTIFY changed)
  Q_PROPERTY(QDate date READ date NOTIFY changed)
  Q_PROPERTY(QString dateText READ dateText NOTIFY changed)
  Q_PROPERTY(QString time READ time NOTIFY changed)
  Q_PROPERTY(QVariantList timeChips READ timeChips NOTIFY changed)
  // The hour and minute another time starts from (19 and 0 when unreadable).
  Q_PROPERTY(int customHour READ customHour NOTIFY changed)
  Q_PROPERTY(int customMinute READ customMinute NOTIFY changed)
  // True while the time is none of the preset slots.
  Q_PROPERTY(bool customTime READ customTime NOTIFY changed)
  // The time's hour and minute as the steppers show them ("09", "05").
  Q_PROPERTY(QString hourText READ hourText NOTIFY changed)
  Q_PROPERTY(QString minuteText READ minuteText NOTIFY changed)
  Q_PROPERTY(QVariantList locationChips READ locationChips NOTIFY changed)
  Q_PROPERTY(QVariantList tableChips READ tableChips NOTIFY changed)
  Q_PROPERTY(QString nameError READ nameError NOTIFY changed)
  Q_PROPERTY(QString phoneError READ phoneError NOTIFY changed)
  Q_PROPERTY(bool submitting READ submitting NOTIFY changed)

 public:
  explicit ReservationFormModel(QObject* parent = nullptr);
  ~ReservationFormModel() override { *alive_ = false; }

  QObject* screen() const { return screen_; }
  void setScreen(QObject* screen);
  QString existingId() const { return existing_ ? existing_->id : QString(); }
  void setExistingId(const QString& id);
  bool editing() const { return existing_.has_value(); }
  QString title() const;
  QString name() const { return name_; }
  void setName(const QString& name);
  QString phone() const { return phone_; }
  void setPhone(const QString& phone);
  QString note() const { return note_; }
  void setNote(const QString& note);
  int guests() const { return guests_; }
  QString guestsText() const;
  QDate date() const { return date_; }
  QString dateText() const;
  QString time() const { return time_; }
  QVariantList timeChips() const;
  QVariantList locationChips() const;
  QVariantList tableChips() const;
  QString nameError() const { return nameError_; }
  QString phoneError() const { return phoneError_; }
  bool submitting() const { return submitting_; }
  Q_INVOKABLE QString label(const QString& key) const;

  Q_INVOKABLE void plus() { setGuests(guests_ + 1); }
  Q_INVOKABLE void minus() { setGuests(guests_ - 1); }
  Q_INVOKABLE void setGuests(int guests);
  Q_INVOKABLE void chooseTime(const QString& time);
  int customHour() const;
  int customMinute() const;
  QString hourText() const { return QStringLiteral("%1").arg(customHour(), 2, 10, QLatin1Char('0')); }
  QString minuteText() const { return QStringLiteral("%1").arg(customMinute(), 2, 10, QLatin1Char('0')); }
  bool customTime() const { return !reservation_views::presetTimes().contains(time_); }
  Q_INVOKABLE void setCustomTime(int hour, int minute);
  Q_INVOKABLE void setDate(const QDate& date);
  // The date picker's range: yesterday to a year ahead.
  Q_INVOKABLE QDate firstPickable() const;
  Q_INVOKABLE QDate lastPickable() const;
  Q_INVOKABLE void selectLocation(const QString& id);
  Q_INVOKABLE void toggleTable(const QString& id);
  // "Kaydet": on success `saved` (the sheet closes); else the form stays.
  Q_INVOKABLE void submit();
  // The sheet is gone: late answers are dropped.
  Q_INVOKABLE void dismissed() { shown_ = false; }

  // True when sent and accepted.
  QCoro::Task<bool> save();

  Q_SIGNAL void changed();
  Q_SIGNAL void saved();

 private:
  std::shared_ptr<ReservationCubit> cubit() const;
  QString shownLocationId() const;

  QPointer<ReservationsViewModel> screen_;
  std::shared_ptr<TablePlanCubit> plan_;
  std::optional<ReservationDto> existing_;
  std::optional<QString> templateId_;
  QString name_;
  QString phone_;
  QString note_;
  int guests_ = 2;
  QDate date_;
  QString time_ = QStringLiteral("19:00");
  std::optional<QString> tableId_;
  std::optional<QString> locationId_;
  QString nameError_;
  QString phoneError_;
  bool submitting_ = false;
  bool shown_ = true;
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

class ReservationTablePickerModel : public QObject {
  Q_OBJECT
  QML_ELEMENT
  Q_PROPERTY(int guests READ guests WRITE setGuests NOTIFY changed)
  Q_PROPERTY(QString reservedTableId READ reservedTableId WRITE setReservedTableId NOTIFY changed)
  // "loading", "error", "empty" (no plan or no candidate) or "loaded".
  Q_PROPERTY(QString kind READ kind NOTIFY changed)
  Q_PROPERTY(QString message READ message NOTIFY changed)
  Q_PROPERTY(QVariantList chips READ chips NOTIFY changed)
  Q_PROPERTY(QVariantList rows READ rows NOTIFY changed)
  Q_PROPERTY(bool hasChips READ hasChips NOTIFY changed)

 public:
  explicit ReservationTablePickerModel(QObject* parent = nullptr);

  int guests() const { return guests_; }
  void setGuests(int guests);
  QString reservedTableId() const { return reservedTableId_; }
  void setReservedTableId(const QString& id);
  QString kind() const;
  QString message() const;
  QVariantList chips() const;
  QVariantList rows() const;
  bool hasChips() const;
  Q_INVOKABLE QString label(const QString& key) const;

  // When the sheet opens: the plan is read again.
  Q_INVOKABLE void start();
  Q_INVOKABLE void selectLocation(const QString& id);

  Q_SIGNAL void changed();

 private:
  std::shared_ptr<TablePlanCubit> plan_;
  int guests_ = 0;
  QString reservedTableId_;
};

class ReservationActionsModel : public QObject {
  Q_OBJECT
  QML_ELEMENT
  Q_PROPERTY(QObject* screen READ screen WRITE setScreen NOTIFY changed)
  Q_PROPERTY(QString reservationId READ reservationId WRITE setReservationId NOTIFY changed)
  Q_PROPERTY(QString title READ title NOTIFY changed)
  // {key, label, enabled, destructive} in the sheet's order, shown ones only.
  Q_PROPERTY(QVariantList actions READ actions NOTIFY changed)
  Q_PROPERTY(bool busy READ busy NOTIFY changed)

 public:
  using PickTable = std::function<QCoro::Task<std::optional<TablePlanTable>>(int guests, std::optional<QString> tableId)>;
  using Confirm = std::function<QCoro::Task<bool>(QString name)>;

  explicit ReservationActionsModel(QObject* parent = nullptr);
  ~ReservationActionsModel() override { *alive_ = false; }

  QObject* screen() const { return screen_; }
  void setScreen(QObject* screen);
  QString reservationId() const { return reservation_.id; }
  void setReservationId(const QString& id);
  QString title() const { return reservation_.name; }
  QVariantList actions() const;
  bool busy() const { return busy_; }

  // "confirm", "pending", "seat", "edit", "cancel" or "delete".
  Q_INVOKABLE void act(const QString& key);
  Q_INVOKABLE void dismissed() { shown_ = false; }
  QCoro::Task<void> run(QString key);

  // The table picker and the delete question; the sheets by default.
  void setPickTable(PickTable pick) { pickTable_ = std::move(pick); }
  void setConfirmDelete(Confirm confirm) { confirmDelete_ = std::move(confirm); }
  // The window's phone class at the tap (the bill's page follows it).
  void setPhone(bool phone) { phone_ = phone; }
  Q_INVOKABLE void setPhoneClass(bool phone) { phone_ = phone; }

  Q_SIGNAL void changed();
  // The sheet closes (an action ended it, or edit opens the form).
  Q_SIGNAL void closeRequested();

 private:
  QCoro::Task<void> setStatus(ReservationStatus status);
  QCoro::Task<void> remove();
  // Sends a change; on success the lists are read again and the sheet
  // closes with `success`, else the failure is shown and the sheet stays.
  QCoro::Task<void> change(std::function<QCoro::Task<void>()> send, QString success, bool planToo);
  QCoro::Task<void> seat();
  void setBusy(bool busy);
  void close();

  QPointer<ReservationsViewModel> screen_;
  ReservationDto reservation_;
  PickTable pickTable_;
  Confirm confirmDelete_;
  bool busy_ = false;
  bool shown_ = true;
  bool phone_ = false;
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace oklavo
