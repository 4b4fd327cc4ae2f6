// Parking the current basket and the categories: the request, its refusals,
// table mode, and listing and creating categories.

#include "tests/feature/receipt_park/parked_fixture.h"

namespace oklavo::receipt_park_test {
namespace {

// Adds nothing to the base fixture; it only gives these tests a suite of their own. GoogleTest
// builds a new fixture object for each test.
class Parking : public ParkedFixture {};

TEST_F(Parking, ParksTheBasketAndTakesTheNewOne) {
  seed(0, 2);
  load();
  // Copied before the call, because a successful park replaces the basket id in the engine's
  // state.
  const QString before = *state().basketId;
  auto parker = newParker();
  awaitTask(parker->parkBasket(before, QStringLiteral(""), QStringLiteral(""), QStringLiteral("")));
  EXPECT_TRUE(parker->state().parkBasketState.isSuccess());
  const auto sent = server.requestsTo(kPark);
  // ASSERT rather than EXPECT, since the lines below index sent[0].
  ASSERT_EQ(sent.size(), 1u);
  // An empty name and category go as empty texts; an empty customer id is left out.
  EXPECT_EQ(sent[0].json->dump(), R"({"basketId":")" + before.toStdString() + R"(","basketName":"","categoryId":""})");
  EXPECT_EQ(sent[0].header(QStringLiteral("Authorization")), kBearer);
  // The engine shows the new, empty basket the back-end answered with.
  EXPECT_NE(state().basketId, before);
  EXPECT_TRUE(state().items.empty());
  // Looked up by the old id: the parked basket keeps its id in the simulated back-end and only its
  // status differs.
  EXPECT_EQ(book->find(before)->status, sim::SimBasketStatus::parking);
}

TEST_F(Parking, RefusalsAndWhatIsSent) {
  seed(0, 1);
  load();
  const QString id = *state().basketId;
  auto parker = newParker();
  struct Case {
    const char* what;
    // No value means that nothing is scripted, because the cubit must refuse by itself before a
    // request goes out.
    std::optional<ScriptedReply> reply;
    QString basketId;
    QString expected;
  };
  const std::vector<Case> cases{
      {"empty basket id", std::nullopt, QString(), QStringLiteral("BasketId bulunamadı")},
      {"refused with a message",
       ScriptedReply::respond(SimBasketBook::refuse(QStringLiteral("Error.X"), 400, QStringLiteral("Olmadı"))), id,
       QStringLiteral("Olmadı")},
      {"refused without message", ScriptedReply::respond(SimBasketBook::refuse(QStringLiteral("Error.X"), 400)), id,
       QStringLiteral("Sepet park edilemedi")},
  };
  for (const Case& c : cases) {
    const std::size_t sentBefore = server.requestsTo(kPark).size();
    if (c.reply) server.script(kPark, *c.reply);
    awaitTask(parker->parkBasket(c.basketId, QStringLiteral("Ad"), QString(), std::nullopt));
    // A refusal's message wins and its code is not shown: Error.X with "Olmadı" gives "Olmadı",
    // while Error.X alone gives the general text.
    EXPECT_EQ(parker->state().parkBasketState, ParkBasketState::error(c.expected)) << c.what;
    // The count grows only for the scripted cases: 0 stays 0 for the empty id, then becomes 1 and
    // 2. That total of 2 is checked again at the end of the test.
    EXPECT_EQ(server.requestsTo(kPark).size(), sentBefore + (c.reply ? 1 : 0)) << c.what;
  }
  // After all three failures the engine must still hold the same basket with its line, so the
  // cashier can go on with the sale.
  EXPECT_EQ(state().basketId, id);
  EXPECT_EQ(state().items.size(), 1u);
  // Without a user token nothing goes out.
  ASSERT_TRUE(awaitTask(tokens->clearUserToken()));
  // The basket id is a valid one here, so the absent token is what causes the refusal.
  awaitTask(parker->parkBasket(id, QString(), QString(), std::nullopt));
  EXPECT_EQ(parker->state().parkBasketState, ParkBasketState::error(QStringLiteral("Authorization bulunamadı")));
  EXPECT_EQ(server.requestsTo(kPark).size(), 2u);
}

TEST_F(Parking, ATableBillIsNeverParked) {
  sim::SimBasket& bill = book->openTableBill(kBearer, QStringLiteral("masa-4"));
  ASSERT_FALSE(book->addLine(bill, product(0), 1, true));
  // Loading the bill together with its table id puts the engine in table mode, which the next
  // assertion confirms before the refusal is tried.
  awaitTask(cubit->loadBasketById(bill.id, QStringLiteral("masa-4")));
  ASSERT_TRUE(cubit->tableModeTableId());
  // With the token gone, two refusals are possible. Expecting the table text below fixes their
  // order: table mode is checked before authorization.
  ASSERT_TRUE(awaitTask(tokens->clearUserToken()));
  auto parker = newParker();
  awaitTask(parker->parkBasket(bill.id, QString(), QString(), std::nullopt));
  EXPECT_EQ(parker->state().parkBasketState,
            ParkBasketState::error(QStringLiteral(
                "Masaya ait sepet beklemeye alınamaz. Masayı kapatmak için ödeme alın veya sepeti iptal edin.")));
  EXPECT_EQ(server.requestsTo(kPark).size(), 0u);
}

TEST_F(Parking, TheCustomerOfTheSaleGoesWithTheReceipt) {
  // The customer must be known to the back-end beforehand, since only the id c-9 is sent and the
  // name is read back from the list.
  store->customers[QStringLiteral("c-9")] = sim::SimBasketCustomer{QStringLiteral("c-9"), QStringLiteral("Ayşe"), QStringLiteral("Yılmaz")};
  // A truthy result from addCategory would be a refusal, hence ASSERT_FALSE for a successful setup
  // step.
  ASSERT_FALSE(store->addCategory(QStringLiteral("Masa")));
  seed(1, 1);
  load();
  auto parker = newParker();
  // cat-1 is the id of the single category added above; the list further down turns it back into
  // "Masa".
  awaitTask(parker->parkBasket(*state().basketId, QStringLiteral("Ayşe'nin"), QStringLiteral("cat-1"), QStringLiteral("c-9")));
  ASSERT_TRUE(parker->state().parkBasketState.isSuccess());
  EXPECT_EQ((*server.requestsTo(kPark)[0].json)["customerId"], "c-9");
  // A separate list cubit reads the receipt from the back-end, so the checks do not rest on what
  // the parking cubit kept.
  auto list = newList();
  awaitTask(list->loadParkingBaskets());
  ASSERT_EQ(list->state().baskets.size(), 1u);
  const ParkingBasket& receipt = list->state().baskets[0];
  EXPECT_EQ(receipt.categoryName, QStringLiteral("Masa"));
  ASSERT_TRUE(receipt.customer);
  EXPECT_EQ(receipt.customer->surname, QStringLiteral("Yılmaz"));
}

TEST_F(Parking, CategoriesLoadAndAFreshListDropsTheChoice) {
  ASSERT_FALSE(store->addCategory(QStringLiteral("Paket")));
  // The order matters: "Masa" is added second, so it is the category selected as cat-2 below.
  ASSERT_FALSE(store->addCategory(QStringLiteral("Masa")));
  auto parker = newParker();
  awaitTask(parker->loadCategories());
  ASSERT_EQ(parker->state().categories.size(), 2u);
  EXPECT_FALSE(parker->state().isLoadingCategories);
  parker->selectCategory(QStringLiteral("cat-2"), QStringLiteral("Masa"));
  EXPECT_EQ(parker->state().selectedCategoryName, QStringLiteral("Masa"));
  // The answer holds the same two categories, cat-2 included, yet the selection is still dropped.
  // A reload resets it without looking whether the chosen id survived.
  awaitTask(parker->loadCategories());
  EXPECT_EQ(parker->state().selectedCategoryId, std::nullopt);
  // Failures go to the banner text; a park state is not touched.
  server.script(kCategories, ScriptedReply::respond(SimResponse::refusal(QStringLiteral("Error.NoCategories"), 400, {})));
  awaitTask(parker->loadCategories());
  EXPECT_EQ(parker->state().errorMessage, QStringLiteral("Error.NoCategories"));
  // A failed load keeps the categories fetched earlier instead of emptying the picker.
  EXPECT_EQ(parker->state().categories.size(), 2u);
  // Clearing first makes sure the authorization text expected below comes from the next load and
  // not from a leftover.
  parker->clearError();
  EXPECT_EQ(parker->state().errorMessage, std::nullopt);
  ASSERT_TRUE(awaitTask(tokens->clearUserToken()));
  awaitTask(parker->loadCategories());
  EXPECT_EQ(parker->state().errorMessage, QStringLiteral("Authorization bulunamadı"));
  EXPECT_TRUE(parker->state().parkBasketState.isIdle());
}

class Categories : public ParkedFixture {};

TEST_F(Categories, ACreatedCategoryComesBackWithTheList) {
  BasketCategoryCubit creator(categories);
  awaitTask(creator.createBasketCategory(QStringLiteral("Paket servis")));
  ASSERT_TRUE(creator.state().asSuccess()) << creator.state().toString().toStdString();
  // The success state carries the category list, so a screen can show the new entry without a
  // second call from the test.
  ASSERT_EQ(creator.state().asSuccess()->categories.size(), 1u);
  EXPECT_EQ(creator.state().asSuccess()->categories[0].name, QStringLiteral("Paket servis"));
  EXPECT_EQ(server.requestsTo(kCreateCategory)[0].json->dump(), R"({"name":"Paket servis"})");
}

TEST_F(Categories, RefusedCreations) {
  ASSERT_FALSE(store->addCategory(QStringLiteral("Masa")));
  BasketCategoryCubit creator(categories);
  struct Case {
    const char* what;
    // No value lets the simulated back-end answer from its own store; otherwise the scripted reply
    // is used.
    std::optional<SimResponse> reply;
    QString name;
    QString expected;
  };
  const std::vector<Case> cases{
      {"a name in use, other letter case", std::nullopt, QStringLiteral("masa"), QStringLiteral("Bu kategori zaten mevcut")},
      {"another code", SimResponse::refusal(QStringLiteral("Error.Limit"), 400, QStringLiteral("Sınır")), QStringLiteral("X"),
       QStringLiteral("Error.Limit")},
      {"no code, a message", SimResponse::refusal(QString(), 400, QStringLiteral("Sınır aşıldı")), QStringLiteral("X"),
       QStringLiteral("Sınır aşıldı")},
      {"no code, no message", SimResponse::refusal(QString(), 400, QString()), QStringLiteral("X"),
       QStringLiteral("Kategori oluşturulamadı")},
  };
  // One cubit serves all the cases, so each result must fully replace the error state of the case
  // before.
  for (const Case& c : cases) {
    if (c.reply) server.script(kCreateCategory, ScriptedReply::respond(*c.reply));
    awaitTask(creator.createBasketCategory(c.name));
    // Here the code outranks the message, the reverse of parking: Error.Limit is shown although
    // "Sınır" came with it. The message is used when the code is empty, and the general text when
    // both are.
    EXPECT_EQ(creator.state(), BasketCategoryState::error(c.expected)) << c.what;
  }
  // Only the "Masa" added at the start remains: neither the duplicate nor the three scripted
  // refusals created a category.
  EXPECT_EQ(store->categories().size(), 1u);
}

TEST_F(Categories, ListAnswersThatCannotBeUsed) {
  BasketCategoryCubit lister(categories);
  // A successful answer with a null result counts as an empty list, not as an error.
  server.script(kCategories, ScriptedReply::respond(SimResponse::envelope(nullptr)));
  awaitTask(lister.listBasketCategories());
  ASSERT_TRUE(lister.state().asSuccess());
  EXPECT_TRUE(lister.state().asSuccess()->categories.empty());
  server.script(kCategories, ScriptedReply::respond(SimResponse::envelope(Json{{"categories", Json::array({1})}})));
  // The list holds the number 1 where an object is expected, so the whole answer becomes an error
  // instead of a shortened list.
  awaitTask(lister.listBasketCategories());
  ASSERT_TRUE(lister.state().asError());
  // The wording of a parse failure is not fixed here; it only has to give the user some text.
  EXPECT_FALSE(lister.state().asError()->message.isEmpty());
}

}  // namespace
}  // namespace oklavo::receipt_park_test
