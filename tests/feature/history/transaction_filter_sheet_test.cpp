// The activity list's filter sheet: the labels and keys of the values, the
// sheet's height, and the sheet over the registry's list cubit against the
// simulated back-end's filter groups (headers, ticks, "İptal Et" and
// "Kaydet").

#include <gtest/gtest.h>

#include "core/config/locator.h"
#include "feature/history/cubit/transaction_cubit.h"
#include "feature/history/view/transaction_filter_sheet_view_model.h"
#include "testing/backend/history_endpoints.h"
#include "tests/support/sale_session.h"

namespace oklavo {
namespace filter_sheet_test {

using namespace std::chrono_literals;
using testing::awaitTask;
using testing::waitUntil;

// A null pointer leaves the field at its default, while "" sets it to an empty string. The table
// below relies on that difference: a Staff value with a null id takes its name as key, one with an
// empty id keeps the empty key.
FilterValue value(const char* id, const char* name) {
  FilterValue v;
  if (id) v.id = QString::fromUtf8(id);
  if (name) v.name = QString::fromUtf8(name);
  return v;
}

// Each row runs one value through both functions. Payment types are keyed by name and fall back to
// the id without one, so "5" with "BankTransfer" gives the key "BankTransfer" and "5" alone gives
// "5". The other types are keyed by id, and by name only when the id is null. Labels are looked up
// regardless of case; an unknown name is shown as it came, an empty one gives way to the id, and
// "İsimsiz" is left when both are empty.
TEST(FilterSheetValues, LabelsAndKeys) {
  const struct {
    const char* type;
    const char* id;
    const char* name;
    const char* label;
    const char* key;
  } cases[] = {
      {"PaymentType", "0", "Cash", "Nakit", "Cash"},
      {"PaymentType", "1", "CREDITCARD", "Kredi Kartı", "CREDITCARD"},
      {"PaymentType", "9", "Bitcoin", "Bitcoin", "Bitcoin"},
      {"PaymentType", "5", "BankTransfer", "Havale/EFT", "BankTransfer"},
      {"PaymentType", "5", nullptr, "5", "5"},
      {"SaleStatus", "draft", nullptr, "Taslak", "draft"},
      {"SaleStatus", "payment", "Ödeme Bekliyor", "Ödeme Bekliyor", "payment"},
      // Lower-cased without the dotless ı.
      {"OperationType", "7", "DIRECTCASHCOLLECTION", "Ödeme", "7"},
      {"InvoiceStatus", "11", "ConvertedToBasket", "Sepete Dönüştürüldü", "11"},
      {"HasInvoice", "false", "Faturasız", "Faturasız", "false"},
      {"HasInvoice", "x", "TRUE", "Faturalı", "x"},
      {"HasInvoice", "x", "Belki", "Belki", "x"},
      {"Staff", "12", "", "12", "12"},
      {"Staff", nullptr, "Ali Veli", "Ali Veli", "Ali Veli"},
      {"Staff", "", "", "İsimsiz", ""},
      {"Region", "r1", "Ege", "Ege", "r1"},
  };
  for (const auto& c : cases) {
    const QString type = QString::fromLatin1(c.type);
    const FilterValue v = value(c.id, c.name);
    // Labels hold Turkish letters, so they are read as UTF-8; Latin-1 would garble them and fail
    // the comparison.
    EXPECT_EQ(filter_sheet::valueLabel(type, v), QString::fromUtf8(c.label)) << c.type << " " << c.label;
    EXPECT_EQ(filter_sheet::valueKey(type, v), QString::fromUtf8(c.key)) << c.type << " " << c.label;
  }
  EXPECT_EQ(filter_sheet::sectionTitle(QStringLiteral("HasInvoice")), QStringLiteral("Fatura Durumu"));
  // A type without a title of its own is shown under its raw name.
  EXPECT_EQ(filter_sheet::sectionTitle(QStringLiteral("Region")), QStringLiteral("Region"));
}

// The fraction starts at 0.68 for a shorter side below 600 and at 0.72 from 600 on, gains 0.12 for
// each open group and stops at 0.92. With 400 and two open groups that is 0.68 + 0.24 = 0.92; with
// 768 and two, 0.96 is cut to 0.92.
TEST(FilterSheetValues, HeightGrowsWithTheOpenGroups) {
  const struct {
    double shorterSide;
    int open;
    double fraction;
  } cases[] = {{400, 0, 0.68}, {400, 1, 0.80}, {400, 2, 0.92}, {400, 3, 0.92},
               {768, 0, 0.72}, {768, 1, 0.84}, {768, 2, 0.92}, {600, 0, 0.72}, {599, 0, 0.68}};
  for (const auto& c : cases) {
    // The sums are not exact in binary floating point, hence the tolerance.
    EXPECT_NEAR(filter_sheet::heightFraction(c.shorterSide, c.open), c.fraction, 1e-9) << c.shorterSide << " " << c.open;
  }
}

class FilterSheet : public testing::SignedInSaleTest {
 protected:
  void SetUp() override {
    SignedInSaleTest::SetUp();
    // A fatal failure in the base SetUp only returns from that function, so without this check the
    // setup would run on with a half-built session.
    if (HasFatalFailure()) return;
    history = sim::registerHistoryEndpoints(server, ledger, book);
    cubit = Locator::instance().get<TransactionCubit>();
    // The tests read the sections right after setCubit without waiting, so the list has to be
    // loaded before they start.
    awaitTask(cubit->loadSales(TransactionCubit::kPageSize, std::nullopt, std::nullopt, {.page = 1}), 10s);
    ASSERT_TRUE(cubit->state().isLoaded()) << cubit->state().message.toStdString();
  }

  // Returns a copy, so fetch it again after each change to the sheet. An unknown type gives an
  // empty map, whose "expanded" also reads as false; a check on the header text is what shows that
  // the section exists.
  static QVariantMap sectionOf(const TransactionFilterSheetViewModel& sheet, const QString& type) {
    for (const QVariant& s : sheet.sections()) {
      if (s.toMap()["filterType"].toString() == type) return s.toMap();
    }
    return {};
  }
  // The load in SetUp is already counted, so compare with a count taken earlier, not with a fixed
  // number.
  std::size_t listRequests() const { return server.requestsTo(QStringLiteral("/App/Activity/List")).size(); }

  std::shared_ptr<sim::SimHistory> history;
  std::shared_ptr<TransactionCubit> cubit;
};

TEST_F(FilterSheet, HeadersAndTicksFollowTheWorkingSelection) {
  // Selected before setCubit, so that the sheet starts with this tick.
  cubit->selectPaymentTypes({QStringLiteral("Cash")});
  TransactionFilterSheetViewModel sheet;
  sheet.setCubit(cubit);
  ASSERT_EQ(sheet.sections().size(), 6);
  QVariantMap payment = sectionOf(sheet, QStringLiteral("PaymentType"));
  EXPECT_EQ(payment["header"].toString(), QStringLiteral("Nakit"));
  EXPECT_FALSE(payment["expanded"].toBool());
  EXPECT_EQ(sheet.expandedCount(), 0);

  sheet.setExpanded(QStringLiteral("PaymentType"), true);
  payment = sectionOf(sheet, QStringLiteral("PaymentType"));
  EXPECT_TRUE(payment["expanded"].toBool());
  EXPECT_EQ(sheet.expandedCount(), 1);
  const QVariantList rows = payment["rows"].toList();
  // Fatal, because the rows are indexed below.
  ASSERT_EQ(rows.size(), 4);
  EXPECT_EQ(rows[0].toMap()["label"].toString(), QStringLiteral("Nakit"));
  EXPECT_TRUE(rows[0].toMap()["checked"].toBool());
  EXPECT_EQ(rows[1].toMap()["label"].toString(), QStringLiteral("Kredi Kartı"));
  EXPECT_FALSE(rows[1].toMap()["checked"].toBool());

  // With Cash already ticked this makes two, and the header changes from the single label to a
  // count.
  sheet.toggle(QStringLiteral("PaymentType"), QStringLiteral("CreditCard"));
  EXPECT_EQ(sectionOf(sheet, QStringLiteral("PaymentType"))["header"].toString(), QStringLiteral("2 Seçili"));
  // A second toggle removes the tick. Once Cash is gone too, the header falls back to the group's
  // title.
  sheet.toggle(QStringLiteral("PaymentType"), QStringLiteral("CreditCard"));
  sheet.toggle(QStringLiteral("PaymentType"), QStringLiteral("Cash"));
  EXPECT_EQ(sectionOf(sheet, QStringLiteral("PaymentType"))["header"].toString(), QStringLiteral("Ödeme Şekli"));
  // The staff and invoice groups: by id, labelled by name.
  sheet.toggle(QStringLiteral("HasInvoice"), QStringLiteral("false"));
  EXPECT_EQ(sectionOf(sheet, QStringLiteral("HasInvoice"))["header"].toString(), QStringLiteral("Faturasız"));
  const QString staffId = server.data().users.front().id;
  sheet.toggle(QStringLiteral("Staff"), staffId);
  EXPECT_EQ(sectionOf(sheet, QStringLiteral("Staff"))["header"].toString(), server.data().users.front().name);
  // A group without a working list keeps nothing.
  sheet.toggle(QStringLiteral("Region"), QStringLiteral("r1"));
  EXPECT_TRUE(sheet.selected(QStringLiteral("Region")).empty());
  // Nothing reached the cubit yet.
  EXPECT_EQ(cubit->state().selectedPaymentTypes.toVector(), std::vector<QString>{QStringLiteral("Cash")});
  EXPECT_TRUE(cubit->state().selectedHasInvoiceIds.empty());
}

TEST_F(FilterSheet, CancelChangesNothingAndSaveReloadsPageOne) {
  cubit->selectSaleStatusIds({QStringLiteral("completed")});
  const std::size_t before = listRequests();
  {
    // Ticked, then closed without "Kaydet".
    TransactionFilterSheetViewModel sheet;
    sheet.setCubit(cubit);
    // Unticks the status the cubit holds, while the next line adds a tick it lacks, so a leak in
    // either direction would show.
    sheet.toggle(QStringLiteral("SaleStatus"), QStringLiteral("completed"));
    sheet.toggle(QStringLiteral("PaymentType"), QStringLiteral("Cash"));
  }
  EXPECT_EQ(listRequests(), before);
  EXPECT_EQ(cubit->state().selectedSaleStatusIds.toVector(), std::vector<QString>{QStringLiteral("completed")});

  // Reopened: the cubit's selections again.
  TransactionFilterSheetViewModel sheet;
  sheet.setCubit(cubit);
  EXPECT_EQ(sheet.selected(QStringLiteral("SaleStatus")), std::vector<QString>{QStringLiteral("completed")});
  EXPECT_TRUE(sheet.selected(QStringLiteral("PaymentType")).empty());
  sheet.toggle(QStringLiteral("PaymentType"), QStringLiteral("Cash"));
  sheet.toggle(QStringLiteral("HasInvoice"), QStringLiteral("true"));
  sheet.apply();
  // The cubit is still loaded from SetUp, so isLoaded alone would pass before the request is sent,
  // and the count alone before the answer is in.
  ASSERT_TRUE(waitUntil([&] { return listRequests() > before && cubit->state().isLoaded(); }, 10s));
  const auto sent = server.requestsTo(QStringLiteral("/App/Activity/List")).back();
  EXPECT_EQ(sent.queryValue(QStringLiteral("Page")), QStringLiteral("1"));
  // The tick's key is "Cash", but the request carries the value's id.
  EXPECT_EQ(sent.queryValue(QStringLiteral("PaymentTypes")), QStringLiteral("0"));
  EXPECT_EQ(sent.queryValue(QStringLiteral("HasInvoice")), QStringLiteral("true"));
  // Not touched in this sheet, yet sent along: saving submits the whole working selection, not
  // just the changes.
  EXPECT_EQ(sent.queryValue(QStringLiteral("SaleStatuses")), QStringLiteral("completed"));
  EXPECT_FALSE(sent.queryValue(QStringLiteral("SearchTerm")));

  // "Kaydet" with nothing ticked clears all six selections.
  for (const QString& type : {QStringLiteral("SaleStatus"), QStringLiteral("PaymentType"), QStringLiteral("HasInvoice")}) {
    for (const QString& key : sheet.selected(type)) sheet.toggle(type, key);
  }
  // A fresh count is needed; the first save has already passed the earlier one, so the wait would
  // end at once.
  const std::size_t second = listRequests();
  sheet.apply();
  ASSERT_TRUE(waitUntil([&] { return listRequests() > second && cubit->state().isLoaded(); }, 10s));
  const auto cleared = server.requestsTo(QStringLiteral("/App/Activity/List")).back();
  // A cleared filter is left out of the query.
  EXPECT_FALSE(cleared.queryValue(QStringLiteral("PaymentTypes")));
  EXPECT_FALSE(cleared.queryValue(QStringLiteral("SaleStatuses")));
  EXPECT_FALSE(cleared.queryValue(QStringLiteral("HasInvoice")));
  EXPECT_TRUE(cubit->state().selectedSaleStatusIds.empty());
  EXPECT_TRUE(cubit->state().selectedPaymentTypes.empty());
}

}  // namespace filter_sheet_test
}  // namespace oklavo
