// The collection and payment form without a window: what each choice shows,
// the accounts it offers and the primary button's state; and the rules of
// the card collection's terminal data.

#include <gtest/gtest.h>

#include <QSignalSpy>
#include <nlohmann/json.hpp>

#include "feature/collection/service/financial_account_service.h"
#include "feature/collection/view/collection_form_model.h"
#include "tests/support/async.h"
#include "tests/support/manual_clock.h"

namespace oklavo {
namespace {

using namespace collection;
using testing::awaitTask;

// Runs the form model without a window against ports a test can steer, and calls the rules behind
// a card collection directly on hand-built records. FormWorld stands behind the ports: its lambdas
// read its fields when they are called, so a test changes a field and looks at the form again.
// Loading accounts is a coroutine, which the tests await before they read the list. Tables of
// inputs and expected results cover the JSON records, the kind a form starts with and the outcome
// messages.
std::vector<FinancialAccountItem> threeAccounts() {
  return {{QStringLiteral("a1"), QStringLiteral("Merkez Kasa"), QStringLiteral("TRY"), FinancialAccountType::cashRegister, 10, {}},
          {QStringLiteral("a2"), QStringLiteral("Ziraat Bankası"), QStringLiteral("TRY"), FinancialAccountType::bankAccount, 5, {}},
          {QStringLiteral("a3"), QStringLiteral("Garanti Döviz"), QStringLiteral("USD"), FinancialAccountType::bankAccount, 1, {}}};
}

// The ports capture a pointer to this object, so it has to be declared before the forms that use
// it and must not be moved or copied while they do.
struct FormWorld {
  // The account type of each list request, in order and across all forms of one world; nullopt is
  // a request without a type.
  std::vector<std::optional<int>> asked;
  // When this is false the till takes cards on its own terminal, and `connected` no longer decides
  // whether the primary button is enabled.
  bool external = true;
  bool connected = false;
  bool failList = false;
  std::vector<FinancialAccountItem> accounts = threeAccounts();

  CollectionFormPorts ports() {
    CollectionFormPorts p;
    p.listAccounts = [this](std::optional<int> type) -> QCoro::Task<std::vector<FinancialAccountItem>> {
      asked.push_back(type);
      // Thrown inside a coroutine, the error is kept in the task and reaches the form where it
      // awaits the list. The request has been recorded by then.
      if (failList) throw std::runtime_error("accountType is out of range");
      // The list is copied out, so clearing `accounts` later affects only forms that load
      // afterwards.
      co_return accounts;
    };
    p.isExternalDevice = [this] { return external; };
    p.cardChannelConnected = [this] { return connected; };
    return p;
  }
};

TEST(FinancialAccountRecords, ReadStrictlyAndRefuseInTheirOwnWords) {
  const Json account = Json::parse(R"({"id":"a1","name":null,"accountType":3,"balance":12,"iban":"TR01"})");
  const FinancialAccountItem read = FinancialAccountItem::fromJson(account);
  // A null name and an absent currency both read as an empty text, and a balance written as an
  // integer is accepted.
  EXPECT_EQ(read, (FinancialAccountItem{QStringLiteral("a1"), QString(), QString(),
                                        FinancialAccountType::defaultBankCard, 12, QStringLiteral("TR01")}));
  // Writing does not give the input back: the null and the absent text come out as "", and the
  // balance 12 as 12.0.
  EXPECT_EQ(read.toJson().dump(), R"({"id":"a1","name":"","currency":"","accountType":3,"balance":12.0,"iban":"TR01"})");
  // A null list stays apart from an empty one: it reads as nullopt.
  EXPECT_EQ(ListFinancialAccountsResult::fromJson(Json::parse(R"({"accounts":null})")).accounts, std::nullopt);

  const struct {
    const char* body;
    const char* message;
  } refused[] = {
      {R"([])", "FinancialAccountItem is not an object"},
      {R"({"id":null,"accountType":0,"balance":0})", "FinancialAccountItem.id is missing"},
      {R"({"id":"a","name":5,"accountType":0,"balance":0})", "FinancialAccountItem.name is not a text"},
      {R"({"id":"a","currency":[],"accountType":0,"balance":0})", "FinancialAccountItem.currency is not a text"},
      {R"({"id":"a","accountType":1.0,"balance":0})", "FinancialAccountItem.accountType is missing"},
      {R"({"id":"a","accountType":5,"balance":0})", "FinancialAccountItem.accountType is out of range"},
      {R"({"id":"a","accountType":0,"balance":null})", "FinancialAccountItem.balance is missing"},
      {R"({"id":"a","accountType":0,"balance":0,"iban":1})", "FinancialAccountItem.iban is not a text"},
  };
  // An accountType of 1.0 is refused as missing although its value is whole, because the JSON
  // library parses it as a floating-point number; 5 is an integer but lies outside the range. The
  // message has to name the record and the field at fault.
  for (const auto& r : refused) {
    try {
      FinancialAccountItem::fromJson(Json::parse(r.body));
      // Reached only when the reading did not throw; without it a wrongly accepted body would pass
      // unnoticed.
      ADD_FAILURE() << "read: " << r.body;
    } catch (const JsonReadError& e) {
      EXPECT_STREQ(e.what(), r.message) << r.body;
    }
  }
  for (const char* bad : {R"("x")", R"({"accounts":{}})"}) {
    EXPECT_THROW(ListFinancialAccountsResult::fromJson(Json::parse(bad)), JsonReadError) << bad;
  }
}

TEST(CollectionForm, EachChoiceShowsItsSectionsHintAndButton) {
  FormWorld world;
  CollectionFormArgs args;
  args.customerId = QStringLiteral("p-1");
  CollectionFormModel form(args, world.ports());
  awaitTask(form.loadAccounts());
  // Exactly one request so far: the starting method asks for accounts of type 1 even though the
  // account section is hidden.
  EXPECT_EQ(world.asked, (std::vector<std::optional<int>>{1}));
  EXPECT_EQ(form.title(), QStringLiteral("Tahsilat Al"));
  EXPECT_FALSE(form.showAccountSection());
  EXPECT_EQ(form.primaryLabelText(), QStringLiteral("Kaydet"));
  EXPECT_EQ(form.hint(), QStringLiteral("Maksimum toplam borç kadar tahsilat yapabilirsiniz. Tahsil edilen tutar otomatik mahsuplaşır."));

  const struct {
    int method;
    int type;
    bool account;
    const char16_t* label;
    const char16_t* hint;
  } rows[] = {
      {2, 1, true, u"Kaydet", u"Maksimum toplam borç kadar tahsilat yapabilirsiniz. Tahsil edilen tutar otomatik mahsuplaşır."},
      {1, 2, false, u"Ödeme Al", u"Müşterilerinizden avans alabilirsiniz. Avans fişi imzalamayı unutmayınız."},
      {0, 2, false, u"Kaydet", u"Müşterilerinizden avans alabilirsiniz."},
      {2, 2, true, u"Kaydet", u"Müşterilerinizden avans alabilirsiniz."},
  };
  // The rows run on one form in turn, so each also checks that the choice before it leaves nothing
  // behind. The account section follows method 2 for both types, the label changes for the card,
  // and the hint changes for an advance, with the sentence about signing the slip only when it is
  // paid by card.
  for (const auto& row : rows) {
    form.setMethod(row.method);
    form.setCollectionType(row.type);
    EXPECT_EQ(form.showAccountSection(), row.account);
    EXPECT_EQ(form.primaryLabelText(), QString::fromUtf16(row.label));
    EXPECT_EQ(form.hint(), QString::fromUtf16(row.hint));
  }

  // Payment mode: no methods, the account asked at once, the list without a type.
  args.mode = ReceiptTransactionType::payment;
  CollectionFormModel payment(args, world.ports());
  awaitTask(payment.loadAccounts());
  // The first form's request is still in `asked`, so only the last entry belongs to this one.
  EXPECT_EQ(world.asked.back(), std::nullopt);
  EXPECT_EQ(payment.title(), QStringLiteral("Ödeme Yap"));
  EXPECT_TRUE(payment.showAccountSection());
  // In payment mode the call is ignored and the method stays at 0.
  payment.setMethod(1);
  EXPECT_EQ(payment.method(), 0);
}

TEST(CollectionForm, TheAccountsAreOfferedPickedAndSearched) {
  FormWorld world;
  CollectionFormModel form({}, world.ports());
  // A new form counts as loading before its list has been awaited, so it does not pass for one
  // without accounts.
  EXPECT_TRUE(form.accountsLoading());
  awaitTask(form.loadAccounts());
  EXPECT_EQ(form.accountFieldText(), QStringLiteral("TRY - Merkez Kasa")) << "the first is chosen";
  form.pickAccount(QStringLiteral("a3"));
  EXPECT_EQ(form.accountFieldText(), QStringLiteral("USD - Garanti Döviz"));
  // An id that is not in the list changes nothing; the earlier choice of a3 stays.
  form.pickAccount(QStringLiteral("nope"));
  EXPECT_EQ(form.selectedAccountId(), QStringLiteral("a3"));
  // The spaces around the search are ignored, and the currency finds the account: a1 and a2 are in
  // TRY and stay, a3 in USD drops out.
  form.setAccountSearch(QStringLiteral("  TRY "));
  QVariantList visible = form.visibleAccounts();
  ASSERT_EQ(visible.size(), 2);
  EXPECT_EQ(visible[1].toMap().value(QStringLiteral("id")), QStringLiteral("a2"));
  // Case does not matter. The one match is a3, still marked as selected after the search that hid
  // it.
  form.setAccountSearch(QStringLiteral("usd"));
  visible = form.visibleAccounts();
  ASSERT_EQ(visible.size(), 1);
  EXPECT_TRUE(visible[0].toMap().value(QStringLiteral("selected")).toBool());
  form.setAccountSearch(QStringLiteral("yok"));
  EXPECT_TRUE(form.visibleAccounts().isEmpty());

  world.accounts.clear();
  CollectionFormModel empty({}, world.ports());
  awaitTask(empty.loadAccounts());
  // An empty list and a failed one both disable the field, but only the failure fills
  // accountsError, with the exception's own text.
  EXPECT_EQ(empty.accountFieldText(), QStringLiteral("Hesap bulunamadı"));
  EXPECT_FALSE(empty.accountFieldEnabled());

  world.failList = true;
  CollectionFormModel failed({}, world.ports());
  awaitTask(failed.loadAccounts());
  EXPECT_FALSE(failed.accountsLoading());
  EXPECT_EQ(failed.accountsError(), QStringLiteral("accountType is out of range"));
  EXPECT_FALSE(failed.accountFieldEnabled());
}

TEST(CollectionForm, ACardNeedsTheChannelToTheDeviceThatTakesIt) {
  FormWorld world;
  CollectionFormModel form({}, world.ports());
  form.setMethod(1);
  // The world starts with an external device and no channel to it, which blocks method 1 but not
  // method 0.
  EXPECT_FALSE(form.primaryEnabled());
  EXPECT_EQ(form.primaryTooltip(), QStringLiteral("Kredi kartı tahsilatı için POS cihazının bağlı olması gerekiyor."));
  form.setMethod(0);
  EXPECT_TRUE(form.primaryEnabled());
  form.setMethod(1);
  world.connected = true;
  // The channel came up behind the form's back; refresh() makes it look at the port again.
  form.refresh();
  EXPECT_TRUE(form.primaryEnabled());
  world.connected = false;
  world.external = false;  // a POS till takes it on its own terminal
  EXPECT_TRUE(form.primaryEnabled());
}

TEST(CollectionForm, AFixedAmountIsShownFormattedAndCannotBeEdited) {
  FormWorld world;
  CollectionFormArgs args;
  // An amount given in the arguments is fixed: 1250.5 is shown as "1.250,50", with two decimals,
  // and the field is locked.
  args.collectionAmount = 1250.5;
  args.collectionDescription = QStringLiteral("Fatura A-1");
  testing::ManualClock clock;
  // The form takes its starting date from this clock, so the expected text does not depend on the
  // day the test runs. The form holds a pointer to the clock, which therefore has to outlive it.
  clock.setNow(QDateTime(QDate(2025, 12, 14), QTime(10, 0)));
  CollectionFormPorts ports = world.ports();
  ports.clock = &clock;
  CollectionFormModel form(args, ports);
  EXPECT_EQ(form.amountText(), QStringLiteral("1.250,50"));
  EXPECT_FALSE(form.amountEditable());
  // The model itself drops the change; it does not rely on the field being read-only.
  form.setAmountText(QStringLiteral("5"));
  EXPECT_EQ(form.amountText(), QStringLiteral("1.250,50"));
  EXPECT_EQ(form.description(), QStringLiteral("Fatura A-1"));
  EXPECT_EQ(form.dateText(), QStringLiteral("14 Aralık 2025"));
  form.setSelectedDate(QDate(2026, 3, 5));
  EXPECT_EQ(form.dateText(), QStringLiteral("5 Mart 2026"));

  CollectionFormModel editable({}, world.ports());
  // The e, the minus and the a fall out, which leaves 1, 3, the Arabic decimal sign and 5. With
  // the e gone, "1e3" is not read as 1000.
  editable.setAmountText(QStringLiteral("1e3-٫5a"));
  EXPECT_EQ(editable.amountText(), QStringLiteral("13٫5")) << "only digits and separators are typed";
}

TEST(CollectionFormRules, TargetInvoicesTheLimitAndTheTerminalsData) {
  auto invoice = [](const char* id, std::optional<QString> number, std::optional<QString> date,
                    std::optional<QString> transactionDate, double remaining) {
    OpenInvoiceItem item;
    item.id = QString::fromLatin1(id);
    item.invoiceNumber = std::move(number);
    item.invoiceDate = std::move(date);
    item.transactionDate = std::move(transactionDate);
    item.remainingAmount = MoneyDto{remaining, QStringLiteral("TRY"), std::nullopt};
    return item;
  };
  // The remainders are 100.0, 250.5 and 40.0. Invoice b has only a transaction date and c has no
  // number; the terminal checks further down rest on these two gaps.
  const ReadOnlyList<OpenInvoiceItem> open(std::vector<OpenInvoiceItem>{
      invoice("b", QStringLiteral(" B-7 "), std::nullopt, QStringLiteral("2025-01-02T08:00:00"), 100.0),
      invoice("a", QStringLiteral("  A123 "), QStringLiteral("2025-03-04T10:00:00"), std::nullopt, 250.5),
      invoice("c", std::nullopt, QStringLiteral("2025-03-04"), std::nullopt, 40.0),
  });
  // The unknown x and the second a are dropped, so each open invoice is targeted at most once.
  EXPECT_EQ(targetInvoiceIds({QStringLiteral("a"), QStringLiteral("x"), QStringLiteral("a")}, open), QStringList{QStringLiteral("a")});
  EXPECT_TRUE(targetInvoiceIds({QStringLiteral("a")}, std::nullopt).isEmpty());
  EXPECT_EQ(collectableLimit({QStringLiteral("a")}, open), 250.5);
  // Without a target or a known balance the limit is the sum of the open invoices: 100.0 + 250.5 +
  // 40.0 = 390.5.
  EXPECT_EQ(collectableLimit({}, open), 390.5);
  // With neither invoices nor a balance the limit is unknown, which is not the same as a limit of
  // zero.
  EXPECT_EQ(collectableLimit({}, std::nullopt), std::nullopt);
  // Nothing targeted: the party's whole debt, its balance when known.
  EXPECT_EQ(collectableLimit({}, open, 300.0), 300.0);
  EXPECT_EQ(collectableLimit({}, std::nullopt, 0.0), 0.0);
  EXPECT_EQ(collectableLimit({}, std::nullopt, -45.0), 0.0) << "a credit is no debt";
  EXPECT_EQ(collectableLimit({QStringLiteral("a")}, open, 1000.0), 250.5) << "a targeted invoice holds its own remainder";
  EXPECT_EQ(collectableLimit({QStringLiteral("x")}, open, 80.0), 80.0) << "an id of no open invoice targets nothing";

  // The kind the form starts with.
  const auto withBalance = [&](std::optional<double> balance, bool invoices, ReceiptTransactionType mode) {
    CollectionFormArgs args;
    args.mode = mode;
    // Without a balance the whole customerDetail stays empty, so "not known" can be told from a
    // balance of zero.
    if (balance) {
      args.customerDetail = CustomerDetail{};
      args.customerDetail->balance = BalanceInfo{*balance, std::nullopt};
    }
    if (invoices) args.openInvoices = open;
    return args;
  };
  const struct {
    const char* name;
    CollectionFormArgs args;
    CollectionType starts;
  } kinds[] = {
      {"owes 120", withBalance(120.0, false, ReceiptTransactionType::collection), CollectionType::collection},
      {"owes nothing", withBalance(0.0, false, ReceiptTransactionType::collection), CollectionType::advance},
      {"in credit", withBalance(-15.0, false, ReceiptTransactionType::collection), CollectionType::advance},
      {"a kuruş below one", withBalance(0.004, false, ReceiptTransactionType::collection), CollectionType::advance},
      {"no balance, open invoices", withBalance(std::nullopt, true, ReceiptTransactionType::collection),
       CollectionType::collection},
      {"nothing known", withBalance(std::nullopt, false, ReceiptTransactionType::collection), CollectionType::collection},
      {"a payment", withBalance(0.0, false, ReceiptTransactionType::payment), CollectionType::collection},
  };
  // A collection starts on an advance only when the balance is known and comes to no debt. 0.004
  // is above zero but less than the smallest payable amount, 0.01, so it counts as none. An
  // unknown balance starts on a collection, with or without open invoices.
  for (const auto& k : kinds) {
    EXPECT_EQ(initialCollectionType(k.args), k.starts) << k.name;
    FormWorld world;
    // The model has to start with the kind the free function names, so both are checked against
    // the same row.
    EXPECT_EQ(CollectionFormModel(k.args, world.ports()).collectionType(), int(k.starts)) << k.name;
  }

  const QDateTime now(QDate(2025, 6, 1), QTime(15, 30));
  // The result does not follow the order of the ids: a was asked for first, yet b comes first. The
  // numbers lose their outer spaces, so " B-7 " becomes "B-7".
  const auto invoices = terminalInvoices({QStringLiteral("a"), QStringLiteral("c"), QStringLiteral("b")}, open, QStringLiteral("p-1"), now);
  ASSERT_EQ(invoices.size(), 2u) << "an invoice without a number is left out";
  EXPECT_EQ(invoices[0].invoiceNo, QStringLiteral("B-7"));
  // b has no invoice date, so its transaction date stands in.
  EXPECT_EQ(invoices[0].invoiceDate.date(), QDate(2025, 1, 2));
  EXPECT_EQ(invoices[1].invoiceNo, QStringLiteral("A123"));
  EXPECT_EQ(invoices[1].invoiceDate.date(), QDate(2025, 3, 4));
  // When no numbered invoice is left, a single entry takes their place, with the customer's id as
  // its number and the start of the current day as its date: 15:30 becomes 00:00.
  const auto none = terminalInvoices({QStringLiteral("c")}, open, QStringLiteral("p-1"), now);
  ASSERT_EQ(none.size(), 1u);
  EXPECT_EQ(none[0].invoiceNo, QStringLiteral("p-1"));
  EXPECT_EQ(none[0].invoiceDate, QDateTime(QDate(2025, 6, 1), QTime(0, 0)));
  // The customer's id, a dash and the time in milliseconds since the epoch, so two orders of one
  // customer differ as long as their milliseconds do.
  EXPECT_EQ(cardOrderNo(QStringLiteral("p-1"), QDateTime::fromMSecsSinceEpoch(1700000000123)), QStringLiteral("p-1-1700000000123"));
}

TEST(CollectionFormRules, TheIdentityRuleAndTheTerminalsCustomer) {
  CustomerDetail person;
  person.name = QStringLiteral("  Ayşe   Nur Demir ");
  person.taxInfo = TaxInfo{};
  person.taxInfo->number = QStringLiteral("123 456 789 01");
  // The limit itself still passes without a customer; from 7500.01 on, the customer's identity has
  // to be known.
  EXPECT_TRUE(identityRuleHolds(7500, std::nullopt));
  EXPECT_FALSE(identityRuleHolds(7500.01, std::nullopt));
  EXPECT_TRUE(identityRuleHolds(7500.01, person));
  const QVariantMap customer = terminalCustomerMetadata(person).value(QStringLiteral("customer")).toMap();
  EXPECT_EQ(customer.value(QStringLiteral("customerType")), 1) << "11 digits, no tax type, no person type: personal";
  // The first word becomes the name and the rest the surname, with the extra spaces folded. The
  // spaces inside the number go too: "123 456 789 01" has 11 digits, so it is sent as the identity
  // number and the tax number stays empty.
  EXPECT_EQ(customer.value(QStringLiteral("name")), QStringLiteral("Ayşe"));
  EXPECT_EQ(customer.value(QStringLiteral("surname")), QStringLiteral("Nur Demir"));
  EXPECT_EQ(customer.value(QStringLiteral("identityNumber")), QStringLiteral("12345678901"));
  EXPECT_EQ(customer.value(QStringLiteral("taxNumber")), QString());

  CustomerDetail company = person;
  company.taxInfo->number = QStringLiteral("1234567890");
  company.commercialTitle = QStringLiteral("Demir Ltd.");
  const QVariantMap corporate = terminalCustomerMetadata(company).value(QStringLiteral("customer")).toMap();
  // Ten digits make the same record a company: the number moves to taxNumber and the commercial
  // title is sent as the title.
  EXPECT_EQ(corporate.value(QStringLiteral("customerType")), 0);
  EXPECT_EQ(corporate.value(QStringLiteral("taxNumber")), QStringLiteral("1234567890"));
  EXPECT_EQ(corporate.value(QStringLiteral("title")), QStringLiteral("Demir Ltd."));

  company.taxInfo->number = QStringLiteral("12345");
  // Five digits fit neither the 10 of a company nor the 11 of a person, so no customer data is
  // sent at all.
  EXPECT_TRUE(terminalCustomerMetadata(company).isEmpty());
}

TEST(CollectionFormRules, EveryCardOutcomeIsToldAndEndsTheFormItsWay) {
  const struct {
    CardCollectionOutcome outcome;
    const char16_t* text;
    bool close;
    bool result;
  } rows[] = {
      {{CardCollectionStatus::success, {}, {}, false}, u"Tahsilat başarıyla tamamlandı.", true, true},
      {{CardCollectionStatus::cancelled, {}, {}, false}, u"Tahsilat iptal edildi.", true, false},
      {{CardCollectionStatus::failed, QStringLiteral("51"), QStringLiteral("Yetersiz bakiye"), false}, u"Tahsilat başarısız (Kod: 51)", true, false},
      {{CardCollectionStatus::failed, {}, QStringLiteral("Yetersiz bakiye"), false}, u"Yetersiz bakiye", true, false},
      {{CardCollectionStatus::failed, {}, {}, false}, u"Tahsilat başarısız.", true, false},
      {{CardCollectionStatus::indeterminate, {}, QStringLiteral("x"), false},
       u"Tahsilat durumu belirsiz. Lütfen tekrar ödeme yapmayın; POS fişini ve PAVO işlem listesini kontrol edin.", false, false},
      {{CardCollectionStatus::indeterminate, {}, {}, true},
       u"Kart çekimi alındı ancak tahsilat henüz kaydedilemedi. Lütfen tekrar ödeme yapmayın; kayıt otomatik olarak yeniden denenecek.", false, false},
      {{CardCollectionStatus::busy, {}, {}, false}, u"Çözümlenmemiş bir ödeme işlemi var. Lütfen tekrar ödeme yapmayın.", false, false},
      {{CardCollectionStatus::unavailable, {}, {}, false}, u"Kredi kartı tahsilatı için POS cihazının bağlı olması gerekiyor.", false, false},
      {{CardCollectionStatus::unsupported, {}, {}, false}, u"Bu ödeme cihazı kredi kartı tahsilatını desteklemiyor.", false, false},
  };
  // `close` says whether the form ends and `closeResult` with what; only a success gives true. A
  // failure shows its code first, then its message, then a fixed sentence, so code 51 hides
  // "Yetersiz bakiye". An indeterminate outcome ignores its message, and the last flag picks the
  // text for a card that was charged but not yet recorded. These outcomes, a busy device and a
  // missing or unsupported one leave the form open.
  for (const auto& row : rows) {
    const OutcomeNotice notice = noticeFor(row.outcome);
    EXPECT_EQ(notice.text, QString::fromUtf16(row.text));
    EXPECT_EQ(notice.close, row.close);
    EXPECT_EQ(notice.closeResult, row.result);
  }
  // The known error is found inside a longer text, here behind "HubException: ". An unknown one
  // such as "boom" is replaced by a general sentence and not shown to the cashier.
  EXPECT_EQ(cardStartFailureText(QStringLiteral("HubException: NotFoundConnectedDevice")),
            QStringLiteral("POS cihazı bağlı değil. Lütfen POS cihazını açıp bağlayın."));
  EXPECT_EQ(cardStartFailureText(QStringLiteral("boom")), QStringLiteral("Tahsilat başlatılamadı."));
}

}  // namespace
}  // namespace oklavo
