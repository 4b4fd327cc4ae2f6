/*
 * Keeps the floor plan, the table sessions and the reservations, and answers them as JSON. A
 * session ties a table to a bill in the shared basket book, and it counts as open only while that
 * bill is active, so a bill that ends in the book frees its table without a call here. The
 * changing methods check first and write last: a refusal is returned before anything has changed.
 * Tables are found free or busy by searching the sessions, not by a flag on the table, so session
 * and bill must be kept in step.
 */
#include "testing/backend/sim_tables.h"

#include <cmath>

namespace oklavo::sim {

namespace {

SimRefusal tableNotFound() {
  return {QStringLiteral("Error.TableNotFound"), 404, QStringLiteral("Masa bulunamadı.")};
}
SimRefusal sessionNotFound() {
  return {QStringLiteral("Error.TableSessionNotFound"), 404, QStringLiteral("Masa oturumu bulunamadı.")};
}
SimRefusal sessionClosed() {
  return {QStringLiteral("Error.TableSessionAlreadyClosed"), 400, QStringLiteral("Masa oturumu kapalı.")};
}
SimRefusal tableBusy() {
  return {QStringLiteral("Error.TableSessionAlreadyOpen"), 409, QStringLiteral("Masada açık bir adisyon var.")};
}
SimRefusal invalid(const QString& message) { return {QStringLiteral("Error.ValidationError"), 400, message}; }

// A bill with a payment pending still occupies its table. A null basket counts as inactive, so the
// result of a lookup can be passed straight in.
bool billActive(const SimBasket* basket) {
  return basket && (basket->status == SimBasketStatus::active || basket->status == SimBasketStatus::paymentPending);
}

}  // namespace

SimTables::SimTables(std::shared_ptr<SimBasketBook> book) : book_(std::move(book)), locations_(demoTemplate()) {
  // A reservation of today on a free table shows it reserved.
  reservationOn = [this](const QString& tableId) -> std::optional<SimTableReservationMark> {
    // Dates are compared as ISO text, which works because readReservation accepts just the
    // ten-character form.
    const QString today = now().date().toString(Qt::ISODate);
    for (const auto& [id, r] : reservations_) {
      // Arrived and Cancelled reservations no longer mark the table. With several on one day the
      // first found is returned, which need not be the earliest.
      if (r.tableId == tableId && r.date == today && (r.status == QLatin1String("Pending") || r.status == QLatin1String("Confirmed"))) {
        return SimTableReservationMark{r.name, r.time};
      }
    }
    return std::nullopt;
  };
}

std::vector<SimTableLocation> SimTables::demoTemplate() {
  struct Area {
    const char* id;
    const char* name;
    const char* prefix;
    int count;
  };
  const Area areas[] = {{"loc-salon", "Salon", "S", 16}, {"loc-bahce", "Bahçe", "B", 14}, {"loc-teras", "Teras", "T", 10}};
  std::vector<SimTableLocation> out;
  for (const Area& area : areas) {
    SimTableLocation location{QString::fromLatin1(area.id), QString::fromUtf8(area.name), {}};
    for (int i = 1; i <= area.count; ++i) {
      SimTable table;
      // "loc-salon" without its first four characters, and a two-digit number, give "salon-01";
      // the name beside it is "S1".
      table.id = QStringLiteral("%1-%2").arg(QString::fromLatin1(area.id).mid(4)).arg(i, 2, 10, QLatin1Char('0'));
      table.name = QStringLiteral("%1%2").arg(QString::fromLatin1(area.prefix)).arg(i);
      // The test for 4 comes first, so table 12, a multiple of both, seats 6. Table 3 seats 2 and
      // table 5 seats 4.
      table.capacity = i % 4 == 0 ? 6 : (i % 3 == 0 ? 2 : 4);
      location.tables.push_back(table);
    }
    out.push_back(std::move(location));
  }
  return out;
}

const SimTable* SimTables::table(const QString& tableId) const {
  for (const SimTableLocation& location : locations_) {
    for (const SimTable& t : location.tables) {
      if (t.id == tableId) return &t;
    }
  }
  return nullptr;
}

// Both halves matter: `closed` records an explicit close or merge, the bill's status tells of an
// end that came through the basket book.
bool SimTables::isOpen(const SimTableSession& session) const {
  return !session.closed && billActive(book_->find(session.basketId));
}

// Gives the first match; there should be just one, because open and move refuse a table that
// already has an open session.
const SimTableSession* SimTables::openSessionOn(const QString& tableId) const {
  for (const auto& [id, session] : sessions_) {
    if (session.tableId == tableId && isOpen(session)) return &session;
  }
  return nullptr;
}

SimTableSession* SimTables::session(const QString& sessionId) {
  auto it = sessions_.find(sessionId);
  return it == sessions_.end() ? nullptr : &it->second;
}

// Tells an unknown id (404) from a session that has ended (400). On success the bill is known to
// exist and to be active, which merge relies on when it dereferences it.
std::variant<SimTableSession*, SimRefusal> SimTables::openSession(const QString& sessionId) {
  SimTableSession* found = session(sessionId);
  if (!found) return sessionNotFound();
  if (!isOpen(*found)) return sessionClosed();
  return found;
}

std::variant<SimTableSession*, SimRefusal> SimTables::open(const QString& owner, const QString& tableId, int guests,
                                                           std::optional<QString> waiterName) {
  if (!table(tableId)) return tableNotFound();
  if (guests < 1 || guests > 99) return invalid(QStringLiteral("Kişi sayısı geçersiz."));
  if (openSessionOn(tableId)) return tableBusy();
  // The book is touched after the last check, so a refused opening leaves no stray bill behind.
  SimBasket& bill = book_->openTableBill(owner, tableId);
  SimTableSession session;
  // The counter is shared with the reservations, so the numbers of one kind may have gaps: "ts-7"
  // can be followed by "res-8".
  session.id = QStringLiteral("ts-%1").arg(nextId_++);
  session.tableId = tableId;
  session.basketId = bill.id;
  session.guests = guests;
  session.waiterName = std::move(waiterName);
  session.openedAt = now();
  // The key is read before the assignment moves the session's content, as std::move by itself is
  // just a cast. The pointer returned is to the stored entry, not to the local.
  return &(sessions_[session.id] = std::move(session));
}

std::optional<SimRefusal> SimTables::move(const QString& sessionId, const QString& targetTableId) {
  auto found = openSession(sessionId);
  if (auto* refusal = std::get_if<SimRefusal>(&found)) return *refusal;
  SimTableSession* moving = std::get<SimTableSession*>(found);
  if (!table(targetTableId)) return tableNotFound();
  // Has to precede the busy check, which would find the moving session itself and answer that the
  // table is taken.
  if (targetTableId == moving->tableId) return invalid(QStringLiteral("Adisyon zaten bu masada."));
  if (openSessionOn(targetTableId)) return tableBusy();
  moving->tableId = targetTableId;
  // The bill carries its own table id, which must follow the session's or the two would name
  // different tables.
  if (SimBasket* bill = book_->find(moving->basketId)) bill->tableId = targetTableId;
  return std::nullopt;
}

std::optional<SimRefusal> SimTables::merge(const QString& survivingId, const QString& closingId) {
  // Beyond being meaningless, merging a session with itself would append to the list of lines
  // while looping over it.
  if (survivingId == closingId) return invalid(QStringLiteral("Bir adisyon kendisiyle birleştirilemez."));
  auto surviving = openSession(survivingId);
  if (auto* refusal = std::get_if<SimRefusal>(&surviving)) return *refusal;
  auto closing = openSession(closingId);
  if (auto* refusal = std::get_if<SimRefusal>(&closing)) return *refusal;
  SimTableSession* keep = std::get<SimTableSession*>(surviving);
  SimTableSession* gone = std::get<SimTableSession*>(closing);
  SimBasket* keepBill = book_->find(keep->basketId);
  SimBasket* goneBill = book_->find(gone->basketId);
  for (SimBasketLine& line : goneBill->lines) {
    // Paid lines stay on the closing bill, which remains the record of what was settled there.
    if (line.paid) continue;
    keepBill->lines.push_back(line);
  }
  // Removes the lines just copied, so an unpaid line is not held by both bills. Of three lines
  // with one paid, two move over and one stays.
  goneBill->lines.erase(std::remove_if(goneBill->lines.begin(), goneBill->lines.end(),
                                       [](const SimBasketLine& line) { return !line.paid; }),
                        goneBill->lines.end());
  // Judged after the removal: whatever is left is paid, so the bill is completed; with nothing
  // left, nothing was sold on it and it is cancelled.
  goneBill->status = goneBill->lines.empty() ? SimBasketStatus::cancelled : SimBasketStatus::completed;
  keep->guests += gone->guests;
  gone->closed = true;
  return std::nullopt;
}

std::optional<SimRefusal> SimTables::close(const QString& sessionId) {
  // Uses the plain lookup rather than openSession, because a session whose bill has already ended
  // is not open but may still be closed here.
  SimTableSession* found = session(sessionId);
  if (!found) return sessionNotFound();
  if (found->closed) return sessionClosed();
  SimBasket* bill = book_->find(found->basketId);
  if (billActive(bill)) {
    for (const SimBasketLine& line : bill->lines) {
      // One payable line is enough to refuse, before the bill or the session is touched.
      if (line.payable()) {
        return SimRefusal{QStringLiteral("Error.TableSessionHasUnpaidItems"), 400,
                          QStringLiteral("Adisyonda ödenmemiş satırlar var.")};
      }
    }
    // A bill without lines ends as cancelled, one with lines as completed. A bill that is no
    // longer active skips this block and keeps its status.
    bill->status = bill->lines.empty() ? SimBasketStatus::cancelled : SimBasketStatus::completed;
  }
  found->closed = true;
  return std::nullopt;
}

std::optional<SimRefusal> SimTables::updateGuests(const QString& sessionId, int guests) {
  auto found = openSession(sessionId);
  if (auto* refusal = std::get_if<SimRefusal>(&found)) return *refusal;
  if (guests < 1 || guests > 99) return invalid(QStringLiteral("Kişi sayısı geçersiz."));
  std::get<SimTableSession*>(found)->guests = guests;
  return std::nullopt;
}

Json SimTables::planJson() const {
  // Read once, so that the open minutes of the tables are measured against the same moment.
  const QDateTime at = now();
  int openCount = 0;
  int tableCount = 0;
  qint64 openKurus = 0;
  Json locations = Json::array();
  for (const SimTableLocation& location : locations_) {
    Json tables = Json::array();
    for (const SimTable& t : location.tables) {
      ++tableCount;
      Json row = Json::object();
      row["id"] = toJson(t.id);
      row["name"] = toJson(t.name);
      row["capacity"] = t.capacity;
      const SimTableSession* session = openSessionOn(t.id);
      // reservationOn is a replaceable function and may be empty; calling an empty std::function
      // would throw.
      const auto reservation = reservationOn ? reservationOn(t.id) : std::nullopt;
      if (session) {
        ++openCount;
        const SimBasket* bill = book_->find(session->basketId);
        // The bill can be dereferenced because openSessionOn returns just sessions whose bill was
        // found active.
        const qint64 total = book_->totals(*bill).total;
        // The sum is kept in whole kurus and divided by 100 once at the end, so fractions do not
        // build up rounding errors.
        openKurus += total;
        row["status"] = 1;
        row["guests"] = session->guests;
        // Full minutes, so 119 seconds show as 1. The lower bound covers a clock that stands
        // before the opening time.
        row["openMinutes"] = std::max<qint64>(0, session->openedAt.secsTo(at) / 60);
        row["waiterName"] = session->waiterName ? toJson(*session->waiterName) : Json(nullptr);
        row["sessionId"] = toJson(session->id);
        row["basketId"] = toJson(session->basketId);
        row["total"] = double(total) / 100.0;
      } else {
        // Here 2 is reserved and 0 is free. An open session takes precedence with 1, yet the
        // reservation's name and time are still added below.
        row["status"] = reservation ? 2 : 0;
        row["guests"] = 0;
        row["openMinutes"] = 0;
      }
      if (reservation) {
        row["reservationName"] = toJson(reservation->name);
        row["reservationTime"] = toJson(reservation->time);
      }
      tables.push_back(std::move(row));
    }
    locations.push_back({{"id", toJson(location.id)}, {"name", toJson(location.name)}, {"tables", std::move(tables)}});
  }
  Json out = Json::object();
  out["templateId"] = "tpl-1";
  out["templateName"] = "Ana Plan";
  out["rules"] = {{"askGuests", true},
                  {"complimentaryApproval", false},
                  {"allowMerge", true},
                  {"allowMove", true},
                  {"lineDiscLimit", 20}};
  // The occupancy is a percentage with one decimal: 3 of 40 tables give 75, then 7.5. A plan
  // without tables gives 0 instead of dividing by zero.
  out["summary"] = {{"openTableCount", openCount},
                    {"openTotal", double(openKurus) / 100.0},
                    {"tableCount", tableCount},
                    {"occupancyRate", tableCount ? std::round(1000.0 * openCount / tableCount) / 10.0 : 0.0}};
  out["locations"] = std::move(locations);
  return out;
}

// ---------------------------------------------------------------- reservations

namespace {

// A value of another type counts as absent. A body that is not an object has no keys to find, so
// it fails at the name check.
std::optional<QString> bodyText(const Json& body, const char* key) {
  auto it = body.find(key);
  if (it == body.end() || !it->is_string()) return std::nullopt;
  return toQString(*it);
}

SimRefusal reservationNotFound() {
  return {QStringLiteral("Error.ReservationNotFound"), 404, QStringLiteral("Rezervasyon bulunamadı.")};
}

}  // namespace

std::optional<SimRefusal> SimTables::readReservation(const Json& body, SimReservation& into) const {
  const auto name = bodyText(body, "name");
  const auto date = bodyText(body, "date");
  const auto time = bodyText(body, "time");
  auto guests = body.find("guests");
  if (!name || name->trimmed().isEmpty() || name->size() > 200) return invalid(QStringLiteral("Ad geçersiz."));
  // The type is tested before the value is read. A guest count with a decimal point, such as 4.0,
  // is refused too.
  if (guests == body.end() || !guests->is_number_integer() || guests->get<int>() < 1 || guests->get<int>() > 99) {
    return invalid(QStringLiteral("Kişi sayısı geçersiz."));
  }
  // The length check keeps out longer forms, such as a date followed by a time, which would not
  // match the text comparisons by day.
  if (!date || !QDate::fromString(*date, Qt::ISODate).isValid() || date->size() != 10) {
    return invalid(QStringLiteral("Tarih geçersiz."));
  }
  // Seconds are ignored: "19:30:00" is checked and stored as "19:30", and reservationJson puts
  // ":00" back.
  if (!time || !QTime::fromString(time->left(5), QStringLiteral("HH:mm")).isValid()) {
    return invalid(QStringLiteral("Saat geçersiz."));
  }
  if (bodyText(body, "phone").value_or(QString()).trimmed().size() > 20) return invalid(QStringLiteral("Telefon geçersiz."));
  std::optional<QString> tableId;
  auto table = body.find("tableId");
  if (table != body.end() && !table->is_null()) {
    if (!table->is_string()) return invalid(QStringLiteral("Masa geçersiz."));
    tableId = toQString(*table);
    // Needs `this->`, since the local iterator `table` hides the method of that name.
    if (!this->table(*tableId)) return tableNotFound();
  }
  // Written after the last check, so a refusal leaves `into` untouched. Id, status and creation
  // time are not set here and belong to the caller. A table or note absent from the body is stored
  // as none, so an update replaces the whole set of fields rather than merging into it.
  into.tableId = tableId;
  into.name = name->trimmed();
  into.phone = bodyText(body, "phone").value_or(QString());
  into.guests = guests->get<int>();
  into.date = *date;
  into.time = time->left(5);
  into.note = bodyText(body, "note");
  return std::nullopt;
}

std::variant<SimReservation*, SimRefusal> SimTables::createReservation(const Json& body) {
  SimReservation reservation;
  if (auto refusal = readReservation(body, reservation)) return *refusal;
  // Numbered after the body has passed, so a refused request uses up no id.
  reservation.id = QStringLiteral("res-%1").arg(nextId_++);
  reservation.createdAt = now().toString(Qt::ISODate);
  return &(reservations_[reservation.id] = std::move(reservation));
}

std::optional<SimRefusal> SimTables::updateReservation(const QString& id, const Json& body) {
  auto it = reservations_.find(id);
  if (it == reservations_.end()) return reservationNotFound();
  // Starts from a copy so that id, status and creation time survive; the stored entry is replaced
  // once the body has been accepted.
  SimReservation changed = it->second;
  if (auto refusal = readReservation(body, changed)) return refusal;
  it->second = std::move(changed);
  return std::nullopt;
}

std::optional<SimRefusal> SimTables::updateReservationStatus(const QString& id, const QString& status) {
  auto it = reservations_.find(id);
  if (it == reservations_.end()) return reservationNotFound();
  const QStringList known{QStringLiteral("Pending"), QStringLiteral("Confirmed"), QStringLiteral("Arrived"),
                          QStringLiteral("Cancelled")};
  if (!known.contains(status)) {
    return SimRefusal{QStringLiteral("Error.InvalidReservationStatus"), 400, QStringLiteral("Durum geçersiz.")};
  }
  const QString& current = it->second.status;
  // Arrived and Cancelled are final, though repeating the same status is accepted. Pending and
  // Confirmed may change in either direction.
  if ((current == QLatin1String("Arrived") || current == QLatin1String("Cancelled")) && status != current) {
    return SimRefusal{QStringLiteral("Error.InvalidReservationStatusTransition"), 400,
                      QStringLiteral("Rezervasyon durumu değiştirilemez.")};
  }
  it->second.status = status;
  return std::nullopt;
}

std::optional<SimRefusal> SimTables::deleteReservation(const QString& id) {
  // The erase reports how many entries it removed, so zero means that the id was unknown.
  if (!reservations_.erase(id)) return reservationNotFound();
  return std::nullopt;
}

Json SimTables::reservationJson(const SimReservation& r) {
  Json out = Json::object();
  out["id"] = toJson(r.id);
  out["templateId"] = "tpl-1";
  out["tableId"] = r.tableId ? toJson(*r.tableId) : Json(nullptr);
  out["name"] = toJson(r.name);
  out["phone"] = toJson(r.phone);
  out["guests"] = r.guests;
  out["date"] = toJson(r.date);
  out["time"] = toJson(r.time + QStringLiteral(":00"));
  out["note"] = r.note ? toJson(*r.note) : Json(nullptr);
  out["status"] = toJson(r.status);
  out["createdAt"] = toJson(r.createdAt);
  return out;
}

Json SimTables::reservationPage(const QString& date, int page, int pageSize) const {
  std::vector<const SimReservation*> day;
  for (const auto& [id, r] : reservations_) {
    if (r.date == date) day.push_back(&r);
  }
  // Must come before the arithmetic below, which divides by the page size and subtracts one from
  // the page.
  pageSize = std::clamp(pageSize, 1, 500);
  page = std::max(page, 1);
  Json items = Json::array();
  // Page 3 of size 20 starts at index 40. A page past the end gives an empty list but still the
  // true totals.
  for (std::size_t i = std::size_t(page - 1) * pageSize; i < day.size() && items.size() < std::size_t(pageSize); ++i) {
    items.push_back(reservationJson(*day[i]));
  }
  Json out = Json::object();
  out["items"] = std::move(items);
  out["totalCount"] = day.size();
  // Rounds up: 41 reservations at 20 a page give 60 / 20 = 3, and an empty day gives 0 pages while
  // the current page still reads at least 1.
  out["totalPageCount"] = (day.size() + pageSize - 1) / pageSize;
  out["currentPage"] = page;
  return out;
}

}  // namespace oklavo::sim
