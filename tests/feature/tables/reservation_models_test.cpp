// Reservation records, the API day and the loaded list's order and counts.

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "feature/tables/cubit/reservation_cubit.h"
#include "feature/tables/model/reservation_models.h"

namespace oklavo {
namespace {

// Each case is raw JSON spliced in as the status value, so "3" is read from {"status":3} and gives
// cancelled. Unknown numbers, null and booleans fall back to pending; 2.0 does too, although the
// integer 2 means arrived. Texts match in upper, lower or mixed case.
TEST(ReservationModels, StatusReadsNumbersTextsAndAnythingElse) {
  const std::pair<const char*, ReservationStatus> cases[] = {
      {"null", ReservationStatus::pending},       {"0", ReservationStatus::pending},
      {"1", ReservationStatus::confirmed},        {"2", ReservationStatus::arrived},
      {"3", ReservationStatus::cancelled},        {"9", ReservationStatus::pending},
      {"\"CANCELLED\"", ReservationStatus::cancelled}, {"\"Arrived\"", ReservationStatus::arrived},
      {"\"pending\"", ReservationStatus::pending}, {"2.0", ReservationStatus::pending},
      {"true", ReservationStatus::pending}};
  for (const auto& [wire, expected] : cases) {
    const auto dto = ReservationDto::fromJson(Json::parse(std::string(R"({"status":)") + wire + "}"));
    EXPECT_EQ(dto.status, expected) << wire;
  }
}

// Missing fields take defaults, but a field of the wrong kind is an error: the numeric id 7
// throws. Guests of 4.7 are cut down to 4, not rounded to 5.
TEST(ReservationModels, ReadsDefaultsAndRefusesWrongKinds) {
  const ReservationDto dto = ReservationDto::fromJson(Json::parse(R"({"guests": 4.7, "time": "19:30:00"})"));
  EXPECT_EQ(dto.guests, 4);
  EXPECT_EQ(dto.id, QString());
  EXPECT_FALSE(dto.tableId.has_value());
  EXPECT_EQ(dto.normalizedTime(), QStringLiteral("19:30"));
  // Normalizing drops the seconds but does not pad the hour, so "9:30" stays as it is.
  EXPECT_EQ(ReservationDto::fromJson(Json::parse(R"({"time": "9:30"})")).normalizedTime(), QStringLiteral("9:30"));
  EXPECT_THROW(ReservationPagedResult::fromJson(Json::parse(R"({"items": [{"id": 7}]})")), JsonReadError);
  const ReservationPagedResult empty = ReservationPagedResult::fromJson(Json::object());
  EXPECT_TRUE(empty.items.empty());
  // An empty object still reads as a first page, so paging starts from 1 and not from 0.
  EXPECT_EQ(empty.currentPage, 1);
  // Written back: all eleven keys, the status as its wire text.
  EXPECT_EQ(dto.toJson().size(), 11u);
  EXPECT_EQ(dto.toJson()["status"], "Pending");
}

TEST(ReservationModels, RequestsAndTheApiDay) {
  EXPECT_EQ(formatApiDate(QDate(2026, 3, 1)), QStringLiteral("2026-03-01"));
  // The year is padded to four digits, so 987 becomes "0987".
  EXPECT_EQ(formatApiDate(QDate(987, 12, 31)), QStringLiteral("0987-12-31"));
  CreateReservationRequest create{QStringLiteral("tpl"), std::nullopt, QStringLiteral("Şükrü Öztürk"), QStringLiteral("555"),
                                  2, QStringLiteral("2026-03-01"), QStringLiteral("19:30"), std::nullopt};
  // Comparing the dumped text also fixes the order of the keys, which is not alphabetical, and
  // shows that absent optionals are sent as null and that Turkish letters are left unescaped.
  EXPECT_EQ(create.toJson().dump(),
            R"({"templateId":"tpl","tableId":null,"name":"Şükrü Öztürk","phone":"555","guests":2,"date":"2026-03-01","time":"19:30","note":null})");
  EXPECT_EQ(UpdateReservationStatusRequest::toRequest(ReservationStatus::cancelled).toJson().dump(), R"({"status":"Cancelled"})");
}

// The input is out of order on purpose, and one time carries seconds. An empty time is kept and
// sorts before the others.
TEST(ReservationModels, VisibleReservationsSortByTimeAndCountByStatus) {
  auto make = [](const char* time, ReservationStatus status) {
    ReservationDto r;
    r.time = QString::fromLatin1(time);
    r.status = status;
    return r;
  };
  ReservationLoaded loaded;
  loaded.reservations = {make("12:00", ReservationStatus::pending), make("09:30:00", ReservationStatus::confirmed),
                         make("19:00", ReservationStatus::cancelled), make("", ReservationStatus::pending)};
  std::vector<QString> times;
  for (const auto& r : loaded.visibleReservations()) times.push_back(r.normalizedTime());
  EXPECT_EQ(times, (std::vector<QString>{QString(), QStringLiteral("09:30"), QStringLiteral("12:00"), QStringLiteral("19:00")}));
  loaded.filter = ReservationStatusFilter::pending;
  // The pending ones are those at 12:00 and with the empty time.
  EXPECT_EQ(loaded.visibleReservations().size(), 2u);
  loaded.filter = ReservationStatusFilter::arrived;
  EXPECT_TRUE(loaded.visibleReservations().empty());
  // The arrived filter is still set and shows nothing, yet the counts cover the whole list: 4 in
  // all, 1 confirmed.
  EXPECT_EQ(loaded.countFor(ReservationStatusFilter::all), 4);
  EXPECT_EQ(loaded.countFor(ReservationStatusFilter::confirmed), 1);
  EXPECT_EQ(loaded.countFor(ReservationStatusFilter::arrived), 0);
}

}  // namespace
}  // namespace oklavo
