// The table plan records read from and written to the back-end's JSON.

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "feature/tables/model/table_plan_models.h"

namespace oklavo {
namespace {

// Checks how the table plan records are read from JSON and how request bodies and text forms are
// written. Reading forgives what is missing, null or an unknown status, but throws when a value is
// of another kind than its field. Writing is compared as dumped text, so the order of keys is part
// of what these tests hold fixed.
TEST(TablePlanModels, StatusReadsNumbersTextsAndAnythingElse) {
  // Each case is pasted into the document as raw JSON, which keeps the number 2.0, the text "busy"
  // and an empty array apart. Status texts match in any letter case, and whatever is not
  // recognised, such as 7 or true, counts as available.
  const std::pair<const char*, TableStatus> cases[] = {
      {"null", TableStatus::available},      {"0", TableStatus::available},        {"1", TableStatus::occupied},
      {"2", TableStatus::reserved},          {"7", TableStatus::available},        {"2.0", TableStatus::reserved},
      {"\"OCCUPIED\"", TableStatus::occupied}, {"\"Reserved\"", TableStatus::reserved}, {"\"busy\"", TableStatus::available},
      {"true", TableStatus::available},      {"[]", TableStatus::available}};
  for (const auto& [wire, expected] : cases) {
    const TablePlanTable table =
        TablePlanTable::fromJson(Json::parse(std::string(R"({"id":"t","name":"T","status":)") + wire + "}"));
    EXPECT_EQ(table.status, expected) << wire;
  }
  // A missing key reads the same as an explicit null.
  EXPECT_EQ(TablePlanTable::fromJson(Json::parse(R"({"id":"t"})")).status, TableStatus::available);
}

TEST(TablePlanModels, PlanReadsDefaultsAndTruncatesIntegers) {
  const Json wire = Json::parse(R"({
    "templateId": "tpl", "rules": null,
    "summary": {"openTableCount": 2, "openTotal": 150, "tableCount": 40.7},
    "locations": [
      {"name": "Nameless", "tables": [{"id": "a", "name": "A1", "guests": 3.9, "capacity": null,
                                      "total": 12, "reservationTime": "19:30"}]},
      {"id": "l2", "name": "Bahçe"}
    ]})");
  const TablePlanResult plan = TablePlanResult::fromJson(wire);
  EXPECT_EQ(plan.templateId, QStringLiteral("tpl"));
  EXPECT_FALSE(plan.templateName.has_value());
  // An explicit null leaves the rules unset rather than giving a set of default rules.
  EXPECT_FALSE(plan.rules.has_value());
  ASSERT_TRUE(plan.summary.has_value());
  // Fractions are cut off, not rounded: 40.7 gives 40 here and 3.9 guests give 3 below.
  EXPECT_EQ(plan.summary->tableCount, 40);
  EXPECT_EQ(plan.summary->openTotal, 150.0);
  EXPECT_FALSE(plan.summary->occupancyRate.has_value());
  ASSERT_EQ(plan.locations.size(), 2u);
  // A location without an id is kept here with an empty one; leaving such entries out is the
  // cubit's work, not the reader's.
  EXPECT_EQ(plan.locations[0].id, QString());
  const TablePlanTable& table = plan.locations[0].tables.at(0);
  EXPECT_EQ(table.guests, 3);
  EXPECT_FALSE(table.capacity.has_value());
  // The total is a decimal field, so the whole number 12 on the wire is accepted for it.
  EXPECT_EQ(table.total, 12.0);
  EXPECT_EQ(table.reservationTime, QStringLiteral("19:30"));
  EXPECT_TRUE(plan.locations[1].tables.empty());

  // Written back and read again, the plan is the same.
  EXPECT_EQ(TablePlanResult::fromJson(plan.toJson()), plan);
  // The status is written as its number, even though this table was read without one.
  EXPECT_EQ(plan.toJson()["locations"][0]["tables"][0]["status"], 0);
}

TEST(TablePlanModels, AValueOfAnotherKindMakesTheWholeReplyUnreadable) {
  // Each text has one value of the wrong kind, at a different depth. Numbers and booleans sent as
  // text are not converted, so "3" or "true" fails the whole read instead of falling back to a
  // default.
  const char* wrong[] = {
      R"({"locations": [{"id": "l", "tables": [{"id": "t", "name": "T", "guests": "3"}]}]})",
      R"({"locations": {"id": "l"}})",
      R"({"rules": {"askGuests": "true"}})",
      R"({"rules": {"lineDiscLimit": "10"}})",
      R"({"templateName": 5})",
      R"({"summary": []})",
      R"([])",
  };
  for (const char* text : wrong) {
    EXPECT_THROW(TablePlanResult::fromJson(Json::parse(text)), JsonReadError) << text;
  }
  EXPECT_THROW(OpenTableSessionResult::fromJson(Json::parse(R"({"basketId": 12})")), JsonReadError);
}

TEST(TablePlanModels, RequestBodiesKeepTheirKeysAndOrder) {
  // A default request does not force the closing; the key is written all the same.
  EXPECT_EQ(CloseTableSessionRequest{}.toJson().dump(), R"({"force":false})");
  // The extra parentheses keep the commas inside the braces from splitting the macro's arguments.
  EXPECT_EQ((MergeTableSessionsRequest{QStringLiteral("keep"), QStringLiteral("gone")}.toJson().dump()),
            R"({"survivingSessionId":"keep","closingSessionId":"gone"})");
  EXPECT_EQ((OpenTableSessionRequest{QStringLiteral("Ş-1"), 4}.toJson().dump()), R"({"tableId":"Ş-1","guests":4})");
  EXPECT_EQ(MoveTableSessionRequest{QStringLiteral("t2")}.toJson().dump(), R"({"targetTableId":"t2"})");
  EXPECT_EQ(UpdateGuestCountRequest{5}.toJson().dump(), R"({"guests":5})");
}

TEST(TablePlanModels, TextFormNamesTheFieldsInOrder) {
  // Only two fields are set, so the text also shows the defaults of the other three, each false.
  TablePlanRules rules;
  rules.allowMerge = true;
  rules.lineDiscLimit = 12.5;
  EXPECT_EQ(rules.toString(),
            QStringLiteral("TablePlanRules(askGuests: false, complimentaryApproval: false, allowMerge: true, "
                           "allowMove: false, lineDiscLimit: 12.5)"));
  // An unset optional is written as null, which tells it from an empty text.
  EXPECT_EQ((OpenTableSessionResult{QStringLiteral("s"), std::nullopt}.toString()),
            QStringLiteral("OpenTableSessionResult(sessionId: s, basketId: null)"));
}

}  // namespace
}  // namespace oklavo
