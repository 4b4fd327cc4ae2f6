// What the plan's cards, rows and chips show for a table, and the layout
// numbers of the plan screen.

#include <gtest/gtest.h>

#include "feature/tables/view/guest_count_model.h"
#include "feature/point_of_sale_login/public/sales_point_identity_info_cubit.h"
#include "feature/tables/view/table_plan_view_model.h"
#include "l10n/table_texts_tr.h"

namespace oklavo {
namespace {

using table_views::tableItem;

// Checks the texts and numbers the plan screen derives from its data, without any QML or service.
// Table records go in and the maps behind cards, rows and location chips come out, with dashes or
// empty texts where a status has nothing to show. Column count, guest count limits and the
// identity line of the tablet bar are checked the same way, mostly at the values where the result
// changes.
TablePlanTable tableOf(TableStatus status) {
  TablePlanTable t;
  t.id = QStringLiteral("s1");
  t.name = QStringLiteral("S1");
  t.status = status;
  return t;
}

TEST(TableViews, OpenMinutesText) {
  // The hour appears from 60 minutes on and the minutes are left out when they are zero: 75 is one
  // hour and 15, 120 just two hours. A negative value passes through as minutes.
  const std::pair<int, const char*> cases[] = {{0, "0 dk"}, {59, "59 dk"}, {60, "1 sa"}, {75, "1 sa 15 dk"},
                                               {120, "2 sa"}, {-5, "-5 dk"}};
  for (const auto& [minutes, text] : cases) EXPECT_EQ(texts::tables::formatOpenMinutes(minutes), QString::fromUtf8(text));
}

TEST(TableViews, WaiterInitials) {
  // The initials come from the first and the last word, so the middle name of "şule nur çelik" is
  // skipped. A single word gives one letter and blanks give none; Turkish letters are raised
  // correctly, ş to Ş.
  const std::pair<const char*, const char*> cases[] = {
      {"Salon Garsonu", "SG"}, {"salon garsonu", "SG"}, {"  ", ""}, {"ayşe", "A"}, {"şule nur çelik", "ŞÇ"}, {"", ""}};
  for (const auto& [name, initials] : cases) {
    EXPECT_EQ(table_views::waiterInitials(QString::fromUtf8(name)), QString::fromUtf8(initials)) << name;
  }
}

TEST(TableViews, CardAndRowTextsFollowTheStatus) {
  TablePlanTable busy = tableOf(TableStatus::occupied);
  busy.guests = 0;
  busy.openMinutes = 60;
  busy.waiterName = QStringLiteral("Ayşe Yılmaz");
  QVariantMap item = tableItem(busy);
  EXPECT_EQ(item["total"].toString(), QString());  // no total: no amount
  EXPECT_EQ(item["rowTotal"].toString(), QStringLiteral("—"));
  // An occupied table shows its count even at 0; the dash is for tables that are not occupied.
  EXPECT_EQ(item["rowGuests"].toString(), QStringLiteral("0"));
  // 60 minutes already count as long open; 59, tried further down, do not.
  EXPECT_TRUE(item["longOpen"].toBool());
  EXPECT_EQ(item["rowDetails"].toString(), QStringLiteral("1 sa · Ayşe Yılmaz"));
  EXPECT_EQ(item["statusLabel"].toString(), QStringLiteral("Dolu"));

  busy.total = 1234.5;
  busy.openMinutes = 59;
  item = tableItem(busy);
  // Turkish form: a point between thousands, a comma before the decimals and always two of them.
  EXPECT_EQ(item["total"].toString(), QStringLiteral("₺1.234,50"));
  EXPECT_FALSE(item["longOpen"].toBool());

  TablePlanTable reserved = tableOf(TableStatus::reserved);
  item = tableItem(reserved);
  EXPECT_EQ(item["reservedAt"].toString(), QStringLiteral(" rezerve"));  // no time: an empty one
  EXPECT_EQ(item["rowGuests"].toString(), QStringLiteral("—"));
  reserved.reservationTime = QStringLiteral("19:30");
  EXPECT_EQ(tableItem(reserved)["rowDetails"].toString(), QStringLiteral("19:30 rezerve"));

  TablePlanTable free = tableOf(TableStatus::available);
  free.capacity = 4;
  item = tableItem(free);
  // A free table has neither an opening time nor a reservation, so its details are a dash and not
  // an empty cell.
  EXPECT_EQ(item["rowDetails"].toString(), QStringLiteral("—"));
  EXPECT_EQ(item["capacity"].toString(), QStringLiteral("4 kişilik"));
  EXPECT_EQ(item["statusLabel"].toString(), QStringLiteral("Boş"));
}

TEST(TableViews, ChipsCountOnlyOccupiedTables) {
  TablePlanLocation salon{QStringLiteral("salon"), QStringLiteral("Salon"),
                          {tableOf(TableStatus::occupied), tableOf(TableStatus::reserved), tableOf(TableStatus::available)}};
  TablePlanLocation garden{QStringLiteral("bahce"), QStringLiteral("Bahçe"), {}};
  const QVariantList chips = table_views::locationChips({salon, garden}, QStringLiteral("bahce"));
  // Two locations give three chips, since the one for all tables comes first.
  ASSERT_EQ(chips.size(), 3);
  EXPECT_EQ(chips[0].toMap()["name"].toString(), QStringLiteral("Tümü"));
  // One occupied table of three: the reserved one counts in the total but not as occupied.
  EXPECT_EQ(chips[0].toMap()["counts"].toString(), QStringLiteral("1/3"));
  EXPECT_FALSE(chips[0].toMap()["selected"].toBool());
  EXPECT_EQ(chips[2].toMap()["counts"].toString(), QStringLiteral("0/0"));
  EXPECT_TRUE(chips[2].toMap()["selected"].toBool());
  // An id that matches no location selects no chip.
  for (const QVariant& chip : table_views::locationChips({salon}, QStringLiteral("gone"))) {
    EXPECT_FALSE(chip.toMap()["selected"].toBool());
  }
}

TEST(TableViews, TabletGridColumns) {
  // The cases fit one column for each full 260 of width, held between 4 and 9: 1299 still gives 4,
  // 1300 gives 5 and 1560 gives 6. 900 would give 3 and is raised to 4; 5000 would give 19 and
  // stops at 9.
  const std::pair<double, int> cases[] = {{900, 4}, {1000, 4}, {1299, 4}, {1300, 5}, {1560, 6}, {1600, 6}, {2340, 9}, {5000, 9}};
  for (const auto& [width, columns] : cases) EXPECT_EQ(table_views::tabletColumns(width), columns) << width;
}

TEST(TableViews, GuestCountStartsUnclampedAndClampsEveryChange) {
  GuestCountModel model;
  model.setInitial(25);
  // A table may arrive with more guests than the sheet allows, and the count it came with is shown
  // unchanged.
  EXPECT_EQ(model.count(), 25);
  model.plus();
  // Any change brings the value into range: 25 + 1 = 26 becomes 20, so here plus lowers the count.
  EXPECT_EQ(model.count(), 20);
  model.setInitial(1);
  model.minus();
  // One guest is the least, so minus stays at 1.
  EXPECT_EQ(model.count(), 1);
  model.choose(10);
  EXPECT_EQ(model.count(), 10);
}

// The tablet bar's identity line: company first, each trimmed, the empty
// ones left out; nothing before the identity has loaded.
TEST(TableViews, IdentityLineJoinsCompanyAndSalesPoint) {
  struct Case {
    std::optional<QString> company;
    std::optional<QString> salesPoint;
    const char* line;
  };
  // An absent name and one made only of blanks are treated alike, so neither leaves a separator
  // standing alone.
  const Case cases[] = {
      {QStringLiteral(" Demir Gıda Ltd. "), QStringLiteral("Kadıköy Şube"), "Demir Gıda Ltd. · Kadıköy Şube"},
      {std::nullopt, QStringLiteral("Kadıköy Şube"), "Kadıköy Şube"},
      {QStringLiteral("Demir Gıda Ltd."), QStringLiteral("   "), "Demir Gıda Ltd."},
      {std::nullopt, std::nullopt, ""},
  };
  for (const Case& c : cases) {
    SalesPointIdentityInfoResponse reply;
    // The result is optional and has to exist before its names can be set.
    reply.result = SalesPointIdentityInfoResult{};
    reply.result->companyName = c.company;
    reply.result->salesPointName = c.salesPoint;
    EXPECT_EQ(tablePlanIdentityLine(SalesPointIdentityInfoState::loaded(reply)), QString::fromUtf8(c.line));
  }
  EXPECT_EQ(tablePlanIdentityLine(SalesPointIdentityInfoState::loading()), QString());
  // A failed identity read leaves the line empty; its error text does not appear in the bar.
  EXPECT_EQ(tablePlanIdentityLine(SalesPointIdentityInfoState::error(QStringLiteral("x"))), QString());
}

}  // namespace
}  // namespace oklavo
