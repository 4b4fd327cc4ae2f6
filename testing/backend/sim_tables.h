#pragma once
// The simulated back-end's restaurant: a table template of locations and
// tables, and the table sessions opened on them. A session holds a bill in
// the basket book; the plan is computed from live state, so a bill that is
// paid or cancelled leaves its table free, and the bill totals are the
// book's own.
//
// Rules, as a real back-end keeps them: a table can hold one open session
// (opening a busy table is refused with "Error.TableSessionAlreadyOpen");
// a session moves only to a free table; two sessions merge only when both
// are open and differ (the closing bill's unpaid lines go to the surviving
// bill, the closing bill is cancelled); a session closes only when its bill
// has nothing left to pay, and a closed session refuses every further
// change with "Error.TableSessionAlreadyClosed".

#include <QDateTime>
#include <QString>
#include <algorithm>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <variant>
#include <vector>

#include "testing/backend/sim_basket.h"

namespace oklavo::sim {

struct SimTable {
  QString id;
  QString name;
  int capacity = 4;
};

struct SimTableLocation {
  QString id;
  QString name;
  std::vector<SimTable> tables;
};

struct SimTableSession {
  QString id;
  QString tableId;
  QString basketId;
  int guests = 1;
  std::optional<QString> waiterName;
  QDateTime openedAt;
  bool closed = false;
};

// A reservation of a table.
struct SimReservation {
  QString id;
  std::optional<QString> tableId;
  QString name;
  QString phone;
  int guests = 1;
  QString date;  // YYYY-MM-DD
  QString time;  // HH:MM
  std::optional<QString> note;
  QString status = QStringLiteral("Pending");
  QString createdAt;
};

// A reservation shown on a table of the plan.
struct SimTableReservationMark {
  QString name;
  QString time;
};

class SimTables {
 public:
  explicit SimTables(std::shared_ptr<SimBasketBook> book);

  // Three locations ("Salon", "Bahçe", "Teras") with 40 tables in all.
  static std::vector<SimTableLocation> demoTemplate();

  std::vector<SimTableLocation>& locations() { return locations_; }
  const SimTable* table(const QString& tableId) const;
  SimBasketBook& book() { return *book_; }

  // The session open on a table (its bill active), if any.
  const SimTableSession* openSessionOn(const QString& tableId) const;
  SimTableSession* session(const QString& sessionId);
  const std::map<QString, SimTableSession>& sessions() const { return sessions_; }

  std::variant<SimTableSession*, SimRefusal> open(const QString& owner, const QString& tableId, int guests,
                                                  std::optional<QString> waiterName);
  std::optional<SimRefusal> move(const QString& sessionId, const QString& targetTableId);
  std::optional<SimRefusal> merge(const QString& survivingId, const QString& closingId);
  std::optional<SimRefusal> close(const QString& sessionId);
  std::optional<SimRefusal> updateGuests(const QString& sessionId, int guests);

  // Reservations, checked as a real back-end checks them: a name, 1 to 99
  // guests, a valid day and time, a table of the template when one is
  // given; an arrived or cancelled reservation keeps its status.
  const std::map<QString, SimReservation>& reservations() const { return reservations_; }
  std::variant<SimReservation*, SimRefusal> createReservation(const Json& body);
  std::optional<SimRefusal> updateReservation(const QString& id, const Json& body);
  std::optional<SimRefusal> updateReservationStatus(const QString& id, const QString& status);
  std::optional<SimRefusal> deleteReservation(const QString& id);
  // The reservations of a day (YYYY-MM-DD), in the order they were made.
  Json reservationPage(const QString& date, int page, int pageSize) const;
  static Json reservationJson(const SimReservation& reservation);

  // The plan as the back-end writes it (`TablePlanResult`).
  Json planJson() const;

  // Reservations shown on tables (set by the reservation book).
  std::function<std::optional<SimTableReservationMark>(const QString& tableId)> reservationOn;
  // Where the clock of the open minutes comes from (tests move it).
  std::function<QDateTime()> now = [] { return QDateTime::currentDateTime(); };

 private:
  bool isOpen(const SimTableSession& session) const;
  std::variant<SimTableSession*, SimRefusal> openSession(const QString& sessionId);

  std::shared_ptr<SimBasketBook> book_;
  std::vector<SimTableLocation> locations_;
  std::optional<SimRefusal> readReservation(const Json& body, SimReservation& into) const;
  std::map<QString, SimTableSession> sessions_;
  std::map<QString, SimReservation> reservations_;
  int nextId_ = 1;
};

}  // namespace oklavo::sim
