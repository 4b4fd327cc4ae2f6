// The customer accounts through the real registry against the simulated
// back-end's customers: the list searched and paged, a person and a company
// added through the form, an edit, the refusals of the back-end, the
// write-customer permission, the city and district look-ups, and the
// invoice-information check before a large sale.

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "kit/widgets/permission_gate.h"
#include "kit/navigation/app_navigator.h"
#include "kit/overlay/app_alert.h"
#include "kit/overlay/app_scaffold_messenger.h"
#include "core/customer/customer_detail_service.h"
#include "core/customer/customers_cubit.h"
#include "core/customer/selected_customer_cubit.h"
#include "core/payment_flow/payment_handler_service.h"
#include "feature/basket/cubit/basket_cubit.h"
#include "feature/customers/cubit/customer_write_cubits.h"
#include "feature/customers/guard/invoice_info_guard.h"
#include "feature/customers/view/add_customer_form_model.h"
#include "feature/customers/view/customers_view_model.h"
#include "feature/customers/view/geo_search_model.h"
#include "testing/backend/customer_endpoints.h"
#include "tests/support/manual_clock.h"
#include <QTest>
#include "tests/support/sale_session.h"

namespace oklavo {
namespace {

using namespace std::chrono_literals;
using testing::awaitTask;
using testing::waitUntil;

// The same paths are used to script an answer and to look up what was sent, so both sides agree on
// the address.
const QString kListPath = QStringLiteral("/App/Party/ListCustomers");
const QString kCreatePath = QStringLiteral("/App/Party/Create");
const QString kUpdatePath = QStringLiteral("/App/Party/Update");

// The type has to be written at the call, as there is no argument to deduce it from. The guard
// tests rely on getting the same SelectedCustomerCubit back on later calls.
template <typename T>
std::shared_ptr<T> get() {
  return Locator::instance().get<T>();
}

// Runs the real cubits and form models against the simulated customers. Toasts serve as the
// visible outcome, and a hand-driven clock controls the search delay.
class CustomerAccounts : public testing::SignedInSaleTest {
 protected:
  void SetUp() override {
    SignedInSaleTest::SetUp();
    customers = sim::registerCustomerEndpoints(server);
    AppNavigator::toasts().setHostAttached(true);
    // The toast holder is reached through AppNavigator and not owned by the fixture. A text left
    // over from an earlier test would satisfy a wait in the next one, so set-up and tear-down both
    // clear it.
    AppNavigator::toasts().hideCurrentSnackBar();
  }
  void TearDown() override {
    AppNavigator::toasts().hideCurrentSnackBar();
    AppNavigator::toasts().setHostAttached(false);
    SignedInSaleTest::TearDown();
  }

  // Signs the second demo user in: no write-customer permission.
  void signInWithoutWriteRight() {
    // Changes what the back-end allows. What the screens offer comes from PermissionSource, which
    // a test has to set separately.
    const auto session = sim::SimSessions::of(server).issueUserSession(server.data().users.at(1).id);
    ASSERT_TRUE(awaitTask(tokens()->setUserToken(session.token)));
  }

  // Gives an empty string while no toast is showing, so a wait can use "not empty" to mean that an
  // outcome has arrived.
  static QString toast() {
    const auto& current = AppNavigator::toasts().current();
    return current ? current->message : QString();
  }

  // The list counts as loaded even while a further page is on its way, so both flags are needed to
  // know that it has settled.
  static bool loaded(const CustomersCubit& list) { return list.state().isLoaded() && !list.state().isLoadingMore; }

  // A form filled as a cashier would: the type, name, numbers, and a city
  // and district picked in the real look-up sheets.
  void fill(AddCustomerFormModel& form, const QString& type, const QString& name, const QString& tax,
            const QString& city, const QString& district) {
    form.setCustomerType(type);
    form.setText(QStringLiteral("name"), name);
    form.setText(QStringLiteral("taxNumber"), tax);
    // Ten digits, the length the form asks of a phone number, so that filling it in does not cause
    // an error of its own.
    form.setText(QStringLiteral("phoneNumber"), QStringLiteral("5321234567"));
    GeoSearchModel cities(get<CitySearchCubit>(), get<DistrictSearchCubit>(), &clock);
    cities.start();
    cities.textChanged(city);
    // The look-up waits for 300 ms of the injected clock, which moves when it is told to. Without
    // this step the typed text would not be searched.
    clock.advance(300ms);
    // Opening the sheet asks for the whole list first, which is also a success. A single row shows
    // that the answer belongs to the search.
    ASSERT_TRUE(waitUntil([&] { return cities.state() == QLatin1String("success") && cities.rows().size() == 1; }, 30s));
    const QVariantMap c = cities.rows().front().toMap();
    form.pickCity(c["id"].toInt(), c["name"].toString());
    GeoSearchModel districts(get<CitySearchCubit>(), get<DistrictSearchCubit>(), &clock);
    // Both properties are set before start(), which uses them for its first look-up. They are
    // addressed by name: Qt accepts an undeclared name as a new dynamic property, so a misspelling
    // would leave the model on its previous settings without an error.
    districts.setProperty("kind", QStringLiteral("district"));
    districts.setProperty("cityId", form.currentCityId());
    districts.start();
    districts.textChanged(district);
    clock.advance(300ms);
    // The whole list of the city answers first; wait for the search's own
    // answer, which starts with the district typed.
    ASSERT_TRUE(waitUntil([&] {
      return districts.state() == QLatin1String("success") && !districts.rows().isEmpty() &&
             districts.rows().front().toMap()["name"].toString() == district;
    }, 5s));
    const QVariantMap d = districts.rows().front().toMap();
    // Passes the city along with the district, so the form can drop a district that does not
    // belong to the city it holds now.
    form.pickDistrictFor(form.currentCityId(), d["id"].toInt(), d["name"].toString());
  }

  // Searches the back-end's own customers by exact name. Null means none is stored under it, so
  // callers check before following the pointer.
  const sim::SimCustomer* stored(const QString& name) const {
    for (const sim::SimCustomer& c : customers->all())
      if (c.name == name) return &c;
    return nullptr;
  }

  testing::ManualClock clock;
  std::shared_ptr<sim::SimCustomers> customers;
};

TEST_F(CustomerAccounts, SearchAndPageThePhoneListAndTheTabletTable) {
  auto list = get<CustomersCubit>();
  awaitTask(list->loadCustomers(std::nullopt, 20, std::nullopt));
  ASSERT_TRUE(loaded(*list)) << list->state().toString().left(300).toStdString();
  EXPECT_EQ(list->state().customers.size(), 20u);
  EXPECT_EQ(list->state().totalCount, sim::SimCustomers::kGenerated);
  // Plain division is right as long as kGenerated is a multiple of 20; a remainder would need one
  // more page.
  EXPECT_EQ(list->state().totalPageCount, sim::SimCustomers::kGenerated / 20);
  const QString twentyFirst = customers->search({}).at(20)->id;
  for (int page = 2; page <= 5; ++page) awaitTask(list->loadCustomers(page, 20, std::nullopt));
  ASSERT_TRUE(loaded(*list));
  // Five pages of 20 make 100 rows, of which 90 are held: the first ten have been dropped from the
  // top. The front row is therefore the one at index 10.
  EXPECT_EQ(list->state().customers.size(), 90u) << "rows 11 to 100 stay";
  EXPECT_EQ(list->state().customers.front().id, customers->search({}).at(10)->id);
  EXPECT_EQ(list->state().currentPage, 5);

  // A search typed while a later page loads: only the search shows.
  server.script(kListPath, sim::ScriptedReply::delayed(300ms));
  // A QCoro task starts running when it is called, so the request for page 6 is out, and delayed,
  // before the search begins.
  QCoro::Task<void> later = list->loadCustomers(6, 20, std::nullopt);
  awaitTask(list->searchCustomers(QStringLiteral("YILMAZ")));
  // Awaited after the search so that the late page has arrived before the list is checked;
  // otherwise the checks could pass simply because it was not there yet.
  awaitTask(std::move(later));
  ASSERT_TRUE(loaded(*list));
  ASSERT_FALSE(list->state().customers.empty());
  for (const CustomerModel& c : list->state().customers)
    EXPECT_TRUE(c.name->contains(QStringLiteral("Yılmaz"))) << c.name->toStdString();
  const auto& searched = server.requestsTo(kListPath).back();
  EXPECT_EQ(searched.query.size(), 1u) << "the search sends SearchTerm alone";

  // The tablet table: one page of 15, the second of two quick requests wins.
  server.script(kListPath, sim::ScriptedReply::delayed(300ms));
  QCoro::Task<void> first = list->loadCustomersPage(3);
  awaitTask(list->loadCustomersPage(4));
  // Page 3 answers last, although it was asked for first. It has to be waited for, to show that it
  // does not replace page 4.
  awaitTask(std::move(first));
  EXPECT_EQ(list->state().currentPage, 4);
  EXPECT_EQ(list->state().customers.size(), 15u);
  // Page 4 of 15 rows begins at index 3 * 15 = 45.
  EXPECT_EQ(list->state().customers.front().id, customers->search({}).at(45)->id);
}

TEST_F(CustomerAccounts, ListAnswersOfTheWrongShapeOrAFailureEndInTheScreensText) {
  CustomersViewModel view(get<CustomersCubit>());
  // The reply is a success by its status, but items is a text instead of a list. It has to end in
  // the same error state as a failed request.
  server.script(kListPath, sim::ScriptedReply::respond(sim::SimResponse::envelope(Json{{"items", "hepsi"}})));
  view.start(false);
  ASSERT_TRUE(waitUntil([&] { return view.listState() == QLatin1String("error"); }, 5s));
  EXPECT_EQ(view.errorText(), QStringLiteral("Müşteriler yüklenirken bir hata oluştu. Lütfen tekrar deneyin."));
  server.script(kListPath, sim::ScriptedReply::respond(sim::SimResponse::json(503, Json::object())));
  view.retry(false);
  ASSERT_TRUE(waitUntil([&] { return view.listState() == QLatin1String("error"); }, 5s));
  EXPECT_FALSE(view.errorText().isEmpty());
  // Both scripted answers are used up by now, so this try reaches the normal list and gets its
  // first page of 20.
  view.retry(false);
  ASSERT_TRUE(waitUntil([&] { return view.listState() == QLatin1String("loaded"); }, 5s));
  EXPECT_EQ(view.rows().size(), 20);
  // The tablet bar during a search offers page 1 of 1.
  view.searchChanged(QStringLiteral("a"), true);
  ASSERT_TRUE(waitUntil([&] { return view.listState() == QLatin1String("loaded"); }, 5s));
  EXPECT_EQ(view.barPage(), 1);
  EXPECT_EQ(view.barPageCount(), 1);
}

TEST_F(CustomerAccounts, AddAPersonAndACompanyThenEditOne) {
  AddCustomerFormModel person(get<AddCustomerCubit>(), get<UpdateCustomerCubit>());
  // The person's number has eleven digits and the company's further down has ten, the two lengths
  // the form accepts.
  fill(person, QStringLiteral("Bireysel"), QStringLiteral("Deniz Ersoy"), QStringLiteral("10000000146"),
       QStringLiteral("İstanbul"), QStringLiteral("Kadıköy"));
  person.setText(QStringLiteral("street"), QStringLiteral("Moda Cad. 5"));  // hidden for a person: not sent
  person.setText(QStringLiteral("email"), QStringLiteral("deniz@ornek.com.tr"));
  person.save();
  // save() returns nothing to await, so the toast is the sign that the back-end has answered.
  ASSERT_TRUE(waitUntil([&] { return toast() == QStringLiteral("Müşteri başarıyla eklendi"); }, 5s)) << toast().toStdString();
  ASSERT_TRUE(stored(QStringLiteral("Deniz Ersoy")));
  const sim::SimCustomer* d = stored(QStringLiteral("Deniz Ersoy"));
  EXPECT_EQ(d->personType, 1);
  // The address is stored as one text: street, district and city joined by commas.
  EXPECT_EQ(d->address, QStringLiteral("Moda Cad. 5, Kadıköy, İstanbul"));
  EXPECT_EQ(d->taxNumber, QStringLiteral("10000000146"));

  AddCustomerFormModel company(get<AddCustomerCubit>(), get<UpdateCustomerCubit>());
  fill(company, QStringLiteral("Kurumsal"), QStringLiteral("Ersoy Kuruyemis"), QStringLiteral("4840012345"),
       QStringLiteral("Ankara"), QStringLiteral("Çankaya"));
  company.setText(QStringLiteral("companyTitle"), QStringLiteral("Ersoy Kuruyemiş Tic. Ltd. Şti."));
  company.setText(QStringLiteral("taxOffice"), QStringLiteral("Çankaya"));
  company.setHasOpeningBalance(true);
  // The amount is typed as digits whose last two are the decimals: 150000 is stored as 1500.00.
  company.setText(QStringLiteral("amount"), QStringLiteral("150000"));
  // The form and the back-end number the two sides differently: 1 chosen here is stored as type 0,
  // a credit.
  company.setBalanceType(1);
  // The person's success toast has the same text as the one awaited next. If it stayed, the wait
  // would end at once, before the company was saved.
  AppNavigator::toasts().hideCurrentSnackBar();
  company.save();
  ASSERT_TRUE(waitUntil([&] { return toast() == QStringLiteral("Müşteri başarıyla eklendi"); }, 5s)) << toast().toStdString();
  ASSERT_TRUE(stored(QStringLiteral("Ersoy Kuruyemis")));
  const sim::SimCustomer* e = stored(QStringLiteral("Ersoy Kuruyemis"));
  EXPECT_EQ(e->personType, 0);
  EXPECT_EQ(e->taxOffice, QStringLiteral("Çankaya"));
  ASSERT_TRUE(e->openingBalance);
  EXPECT_EQ((*e->openingBalance)["type"], 0) << "Alacağı Var is a credit";
  EXPECT_DOUBLE_EQ((*e->openingBalance)["amount"].get<double>(), 1500.0);

  // The edit fills the form from the detail and changes the customer.
  const std::optional<CustomerDetail> detail = awaitTask(get<CustomerDetailService>()->detailOf(e->id));
  ASSERT_TRUE(detail);
  AddCustomerFormModel edit(get<AddCustomerCubit>(), get<UpdateCustomerCubit>());
  edit.setCustomerDetail(*detail);
  EXPECT_EQ(edit.customerType(), QStringLiteral("Kurumsal"));
  // The form takes the stored address apart again. If district and city landed in the street
  // field, saving would write them twice; the address checked after the edit holds each of them
  // once.
  EXPECT_EQ(edit.values()["street"].toString(), QString()) << "the address was the district and city alone";
  EXPECT_EQ(edit.values()["taxOffice"].toString(), QStringLiteral("Çankaya"));
  edit.setText(QStringLiteral("street"), QStringLiteral("Tunalı Hilmi Cad. 12"));
  AppNavigator::toasts().hideCurrentSnackBar();
  edit.save();
  ASSERT_TRUE(waitUntil([&] { return toast() == QStringLiteral("Müşteri başarıyla güncellendi"); }, 5s));
  EXPECT_EQ(customers->find(e->id)->address, QStringLiteral("Tunalı Hilmi Cad. 12, Çankaya, Ankara"));
  // at() throws when the key is missing, so the opening balance has to be in the request and must
  // not be null.
  EXPECT_FALSE(server.requestsTo(kUpdatePath).back().json->at("openingBalance").is_null())
      << "the stored balance above zero goes with the edit";
}

TEST_F(CustomerAccounts, RefusalsKeepWhatWasTypedAndSayWhy) {
  AddCustomerFormModel form(get<AddCustomerCubit>(), get<UpdateCustomerCubit>());
  // Checks on the device: nothing is sent.
  form.setText(QStringLiteral("taxNumber"), QStringLiteral("12345"));
  form.setText(QStringLiteral("email"), QStringLiteral("deniz@"));
  form.setText(QStringLiteral("phoneNumber"), QStringLiteral("53212"));
  // The checks run inside save(), so the errors can be read straight away without a wait. All four
  // fields are reported together; the form does not stop at the first.
  form.save();
  EXPECT_EQ(form.errors()["name"].toString(), QStringLiteral("Lütfen müşteri adını giriniz"));
  EXPECT_EQ(form.errors()["taxNumber"].toString(), QStringLiteral("TC kimlik no 11, vergi numarası 10 haneli olmalı"));
  EXPECT_EQ(form.errors()["email"].toString(), QStringLiteral("Geçersiz e-posta adresi"));
  EXPECT_EQ(form.errors()["phoneNumber"].toString(), QStringLiteral("Telefon numarası 10 haneli olmalı"));
  EXPECT_TRUE(server.requestsTo(kCreatePath).empty());
  // setText returns the text it kept. Of the fourteen digits, the first eleven remain.
  EXPECT_EQ(form.setText(QStringLiteral("taxNumber"), QStringLiteral("12345678901234")), QStringLiteral("12345678901"));

  // A street without its district: the warning, nothing sent.
  form.setCustomerType(QStringLiteral("Kurumsal"));
  form.setText(QStringLiteral("name"), QString(10 * 1024, u'a'));
  // The name is cut to 30 characters as it is entered, so its length cannot be what the back-end
  // refuses later.
  EXPECT_EQ(form.values()["name"].toString().size(), 30);
  form.setText(QStringLiteral("taxNumber"), customers->all().at(3).taxNumber);  // a company's number
  // Clears the faulty e-mail and phone number from before, so that the missing district is what
  // stops the save. Both may be empty: the next save gets as far as the back-end without them.
  form.setText(QStringLiteral("email"), QString());
  form.setText(QStringLiteral("phoneNumber"), QString());
  form.setText(QStringLiteral("street"), QStringLiteral("Gazi Bulvarı 4"));
  form.save();
  EXPECT_EQ(toast(), QStringLiteral("Fatura adresini kaydetmek için lütfen il ve ilçe seçiniz."));
  EXPECT_TRUE(server.requestsTo(kCreatePath).empty());

  // The back-end refuses a number another customer has, then a title of 10 KB.
  form.setText(QStringLiteral("street"), QString());
  AppNavigator::toasts().hideCurrentSnackBar();
  form.save();
  // Waits for any toast and compares the text afterwards, so a wrong message shows up as a
  // difference and not as a timeout.
  ASSERT_TRUE(waitUntil([&] { return !toast().isEmpty(); }, 5s));
  EXPECT_EQ(toast(), QStringLiteral("Bu vergi numarasıyla kayıtlı bir müşteri var."));
  // The form has to be released after a refusal, or the corrected number could not be saved.
  EXPECT_FALSE(form.saving());
  form.setText(QStringLiteral("taxNumber"), QStringLiteral("9990001112"));
  // The title is not shortened on the device, unlike the name, so here the back-end does the
  // refusing. 10240 times ş takes 20480 bytes in UTF-8.
  form.setText(QStringLiteral("companyTitle"), QString(10 * 1024, u'ş'));
  AppNavigator::toasts().hideCurrentSnackBar();
  form.save();
  ASSERT_TRUE(waitUntil([&] { return !toast().isEmpty(); }, 5s));
  EXPECT_EQ(toast(), QStringLiteral("Firma unvanı geçersiz."));
  EXPECT_EQ(form.values()["companyTitle"].toString().size(), 10 * 1024) << "what was typed stays";
  EXPECT_EQ(form.values()["taxNumber"].toString(), QStringLiteral("9990001112"));
  // Three saves and two refusals later, the number of customers is still the one the back-end
  // started with.
  EXPECT_EQ(customers->all().size(), size_t(sim::SimCustomers::kGenerated));

  // Update refusals: a customer that is gone, a tax number of another.
  auto update = get<UpdateCustomerCubit>();
  // Goes to the cubit directly, because the form starts from an existing customer and could not
  // send an id that is unknown.
  UpdateCustomerRequestModel gone{QStringLiteral("yok"), QStringLiteral("Ali"), PersonType::individual};
  awaitTask(update->updateCustomer(gone));
  EXPECT_EQ(update->state().message,
            QStringLiteral("Kullanıcı kaydı bulunamadı. Lütfen kullanıcının hâlâ kayıtlı olduğunu kontrol edip tekrar deneyin."));
  const sim::SimCustomer& target = customers->all().at(1);
  UpdateCustomerRequestModel clash{target.id, target.name, PersonType::individual};
  // Gives one customer the tax number of another. The last check shows that the stored number did
  // not change.
  clash.taxInfo = TaxInfo{customers->all().at(3).taxNumber, std::nullopt, std::nullopt};
  awaitTask(update->updateCustomer(clash));
  EXPECT_EQ(update->state().kind, UpdateCustomerState::Kind::error) << "a 409 is no success";
  EXPECT_EQ(update->state().message, QStringLiteral("Bu vergi numarasıyla kayıtlı bir müşteri var."));
  EXPECT_NE(customers->find(target.id)->taxNumber, customers->all().at(3).taxNumber);
}

TEST_F(CustomerAccounts, WithoutTheWriteRightNothingIsOfferedOrSent) {
  signInWithoutWriteRight();
  // Its permissions and the notice, as the application root installs them.
  PermissionSource::instance().setProvider([](const QString& key) { return key == QLatin1String("SalesModule.Transaction.Sales"); });
  // Hands the notice to the toasts, where the check below can read it. The presenter and the
  // permission provider are shared by the whole process, so both are removed at the end.
  Can::setNoticePresenter([](const QString& text) { AppNavigator::toasts().showWarningSnackBar(text); });
  CustomersViewModel view(get<CustomersCubit>());
  EXPECT_FALSE(view.canWrite());
  EXPECT_FALSE(view.addCustomer(false));
  EXPECT_FALSE(view.addCustomer(true));
  EXPECT_EQ(toast(), QStringLiteral("Bu işlem için yetkiniz bulunmuyor."));
  EXPECT_TRUE(server.requestsTo(kCreatePath).empty());
  // The back-end refuses too, for a request sent past the screens.
  auto add = get<AddCustomerCubit>();
  awaitTask(add->addCustomer(AddCustomerRequestModel{QStringLiteral("Ali"), PersonType::individual}));
  // The two cubits word the same refusal differently: adding shows its general error text, while
  // updating names the missing permission.
  EXPECT_EQ(add->state().message, QStringLiteral("Müşteri eklenirken bir hata oluştu. Lütfen tekrar deneyin."));
  auto update = get<UpdateCustomerCubit>();
  awaitTask(update->updateCustomer(
      UpdateCustomerRequestModel{customers->all().front().id, QStringLiteral("Ali"), PersonType::individual}));
  EXPECT_EQ(update->state().message, QStringLiteral("Bu işlem için yetkiniz bulunmuyor."));
  EXPECT_EQ(customers->all().size(), size_t(sim::SimCustomers::kGenerated));
  PermissionSource::instance().setProvider({});
  Can::setNoticePresenter({});
}

// The whole list asked for on opening answers after the search typed since:
// the older answer does not replace the newer one.
TEST_F(CustomerAccounts, AnOlderCityAnswerDoesNotReplaceTheSearchTypedSince) {
  const QString path = QStringLiteral("/GeoLocation/ListCity");
  // Keeps the first answer back until release() is called, which fixes the order of the two
  // answers without relying on time.
  server.script(path, sim::ScriptedReply::held());
  GeoSearchModel cities(get<CitySearchCubit>(), get<DistrictSearchCubit>(), &clock);
  cities.start();
  // The opening request has to be the one held. If the search were typed sooner, it might arrive
  // first and be held in its place.
  ASSERT_TRUE(waitUntil([&] { return server.heldCount(path) == 1; }, 30s));
  cities.textChanged(QStringLiteral("Ankara"));
  clock.advance(300ms);
  ASSERT_TRUE(waitUntil([&] { return cities.state() == QLatin1String("success"); }, 30s));
  ASSERT_EQ(cities.rows().size(), 1);
  server.release(path);
  ASSERT_TRUE(waitUntil([&] { return server.requestsTo(path).size() == 2; }, 30s));
  // Nothing should change, so there is no state to wait for. The events and the short pause give
  // the late answer its chance to replace the single row.
  testing::drainEvents();
  QTest::qWait(200);
  EXPECT_EQ(cities.rows().size(), 1) << "the whole list, answered late, replaced the search";
}

// The back-end sends a city's districts in its own order; the picker lists
// them in Turkish alphabetical order (Ç after C, İ after I, Ş after S).
TEST_F(CustomerAccounts, DistrictsAreListedInTurkishAlphabeticalOrder) {
  // Sorting by character code would fail in both cities: Ç and İ lie beyond the plain letters, so
  // Çukurova would come after Yüreğir and İnegöl after Yıldırım.
  const std::vector<std::pair<int, QStringList>> cases{
      {1, {"Ceyhan", "Çukurova", "Kozan", "Sarıçam", "Seyhan", "Yüreğir"}},
      {16, {"Gemlik", "Gürsu", "İnegöl", "Kestel", "Mudanya", "Nilüfer", "Osmangazi", "Yıldırım"}},
  };
  for (const auto& [cityId, expected] : cases) {
    GeoSearchModel districts(get<CitySearchCubit>(), get<DistrictSearchCubit>(), &clock);
    districts.setProperty("kind", QStringLiteral("district"));
    districts.setProperty("cityId", cityId);
    districts.start();
    ASSERT_TRUE(waitUntil([&] { return districts.state() == QLatin1String("success"); }, 5s)) << cityId;
    QStringList names;
    for (const QVariant& row : districts.rows()) names << row.toMap()["name"].toString();
    EXPECT_EQ(names, expected) << cityId;
  }
}

TEST_F(CustomerAccounts, CityListFailureAndALateDistrictListOfAnotherCity) {
  server.script(QStringLiteral("/GeoLocation/ListCity"), sim::ScriptedReply::respond(sim::SimResponse::json(500, Json::object())));
  GeoSearchModel cities(get<CitySearchCubit>(), get<DistrictSearchCubit>(), &clock);
  cities.start();
  ASSERT_TRUE(waitUntil([&] { return cities.state() == QLatin1String("error"); }, 5s));
  EXPECT_TRUE(cities.message().startsWith(QStringLiteral("Hata: ")));
  cities.textChanged(QStringLiteral("iz"));
  // 299 ms must leave the old error standing, and one more makes the full 300. The hand-driven
  // clock makes this limit exact.
  clock.advance(299ms);
  EXPECT_EQ(cities.state(), QStringLiteral("error")) << "no look-up before 300 ms";
  clock.advance(1ms);
  ASSERT_TRUE(waitUntil([&] { return cities.state() == QLatin1String("success"); }, 5s));
  EXPECT_EQ(server.requestsTo(QStringLiteral("/GeoLocation/ListCity")).back().queryValue(QStringLiteral("SearchKey")),
            QStringLiteral("iz"));

  AddCustomerFormModel form(get<AddCustomerCubit>(), get<UpdateCustomerCubit>());
  // Without a province there is nothing to list districts for, so the tap is refused and a toast
  // says why.
  EXPECT_FALSE(form.districtTapped()) << "no province yet";
  EXPECT_EQ(toast(), QStringLiteral("Lütfen önce bir il seçiniz."));
  form.pickCity(34, QStringLiteral("İstanbul"));
  {
    // The district sheet of İstanbul is slow and closed; its answer is dropped.
    server.script(QStringLiteral("/GeoLocation/ListDistrict"), sim::ScriptedReply::delayed(300ms));
    // The model is destroyed at the end of this block while its request is still open, as when the
    // sheet is closed early.
    GeoSearchModel late(get<CitySearchCubit>(), get<DistrictSearchCubit>(), &clock);
    late.setProperty("kind", QStringLiteral("district"));
    late.setProperty("cityId", 34);
    late.start();
  }
  form.pickCity(6, QStringLiteral("Ankara"));
  // The district names city 34, but the form has moved on to 6, so the choice is dropped and no
  // district is set.
  form.pickDistrictFor(34, 3423, QStringLiteral("Kadıköy"));
  EXPECT_EQ(form.values()["districtName"].toString(), QString()) << "a district of another province";
  EXPECT_EQ(form.districtId(), std::nullopt);
  // Longer than the 300 ms delay, so the answer for the closed sheet arrives while the test is
  // still running. If it touched the destroyed model, it would show here.
  QTest::qWait(400);
}

// Replaces the dialogs of the invoice check with functions that answer at once and record their
// calls, while the customer data and the saving still go through the real services.
class InvoiceGuard : public CustomerAccounts {
 protected:
  InvoiceGuardDeps deps(double total) {
    InvoiceGuardDeps d;
    d.selected = get<SelectedCustomerCubit>();
    d.details = get<CustomerDetailService>();
    // The total is captured by value, because the function outlives this call and a reference to
    // the parameter would dangle.
    d.basketTotal = [total] { return total; };
    d.showWarning = [this](QString message) -> QCoro::Task<void> {
      warnings << message;
      co_return;
    };
    d.editDetail = [this](CustomerDetail detail, double) -> QCoro::Task<bool> {
      ++edits;
      // Leaving here stands for closing the dialog without saving.
      if (!completeOnEdit) co_return false;
      // The cashier picks the district in the form and saves.
      AddCustomerFormModel form(nullptr, nullptr);
      // The form has no cubits, as it serves just to turn the detail into an update request. The
      // saving is done by the real cubit below.
      form.setCustomerDetail(detail);
      // Makes up a district id from the city's: city 34 gives 34 * 100 + 1 = 3401. The detail must
      // hold a city, which personWithoutDistrict ensures by skipping people without one.
      form.pickDistrict(detail.city->id.value_or(0) * 100 + 1, QStringLiteral("Merkez"));
      auto update = get<UpdateCustomerCubit>();
      co_await update->updateCustomer(form.updateRequest());
      co_return update->state().kind == UpdateCustomerState::Kind::success;
    };
    d.pickCustomer = [this]() -> QCoro::Task<std::optional<CustomerModel>> {
      // Returns whatever the test has put in pick; left empty, it stands for a picker closed
      // without a choice.
      ++picks;
      std::optional<CustomerModel> answer = pick;
      co_return answer;
    };
    return d;
  }
  // A person of the generated list without a district.
  CustomerModel personWithoutDistrict() const {
    // Takes the first person with a city but no district, so the district is the gap to be filled.
    // If there is none, the model has no id, so a caller can check for that.
    for (const sim::SimCustomer& c : customers->all())
      if (c.personType == 1 && !c.districtId && c.cityId) return CustomerModel::fromJson(customers->listItem(c));
    return {};
  }
  // Builds new dependencies for each call, but the warnings and counters live in the fixture and
  // keep adding up. A test that calls this twice clears the warnings in between.
  bool guard(double total) { return awaitTask(ensureSelectedCustomerInvoiceInfoComplete(deps(total)), 10s); }

  QStringList warnings;
  int edits = 0;
  int picks = 0;
  bool completeOnEdit = true;
  std::optional<CustomerModel> pick;
};

TEST_F(InvoiceGuard, BelowTheLargeSaleTotalNoCustomerIsNeeded) {
  // One hundredth below the limit. The next test shows that 12000 itself already counts as a large
  // sale.
  EXPECT_TRUE(guard(11999.99));
  EXPECT_TRUE(warnings.isEmpty());
  EXPECT_EQ(picks, 0);
}

TEST_F(InvoiceGuard, ALargeSaleAsksForACustomerAndItsMissingInvoiceData) {
  EXPECT_FALSE(guard(12000)) << "no customer picked";
  EXPECT_EQ(warnings, QStringList{QStringLiteral("Bu tutarın üzerindeki satışlarda müşteri seçimi zorunludur.")});
  EXPECT_EQ(picks, 1);

  warnings.clear();
  pick = personWithoutDistrict();
  ASSERT_TRUE(pick->id);
  // The first warning asks for a customer and the picker returns one. Its detail lacks a district,
  // so a second warning names it, the edit saves one, and the detail is fetched again before the
  // sale may go on.
  EXPECT_TRUE(guard(15000));
  EXPECT_EQ(get<SelectedCustomerCubit>()->state().selectedCustomer, pick);
  ASSERT_EQ(warnings.size(), 2);
  EXPECT_EQ(warnings.at(1), QStringLiteral("Müşteri bilgilerinde İlçe bilgileri doldurulmalıdır."));
  EXPECT_EQ(edits, 1);
  EXPECT_TRUE(customers->find(*pick->id)->districtId) << "saved through the form";
  EXPECT_EQ(server.requestsTo(QStringLiteral("/App/Party/GetDetail")).size(), 2u) << "fetched again after the edit";
}

TEST_F(InvoiceGuard, ACustomersIncompleteDataStopsEvenASmallSaleUntilFilledIn) {
  // With a customer already picked, its data is checked even at a total of 50, far below the
  // large-sale limit.
  get<SelectedCustomerCubit>()->selectCustomer(personWithoutDistrict());
  completeOnEdit = false;
  EXPECT_FALSE(guard(50)) << "the edit dialog was left without saving";
  EXPECT_EQ(edits, 1);
  // The detail cannot be fetched: the sale goes ahead without a dialog.
  server.script(QStringLiteral("/App/Party/GetDetail"), sim::ScriptedReply::respond(sim::SimResponse::json(500, Json::object())));
  warnings.clear();
  EXPECT_TRUE(guard(50));
  EXPECT_TRUE(warnings.isEmpty());
  // A complete customer passes at once.
  get<SelectedCustomerCubit>()->selectCustomer(CustomerModel::fromJson(customers->listItem(customers->all().at(3))));
  // 50000 is over the limit, but a customer is already selected and its data is complete, so there
  // is nothing to warn about.
  EXPECT_TRUE(guard(50000));
  EXPECT_TRUE(warnings.isEmpty());
}

// Take payment runs the check before a large sale: without a picked
// customer nothing is started on the back-end.
TEST_F(InvoiceGuard, TakePaymentOfALargeSaleWithoutACustomerStartsNothing) {
  const double total = putProductsInBasket(3, 500);
  // A basket below the limit would not set off the check, and the test would then say nothing
  // about it.
  ASSERT_GE(total, 12000.0);
  awaitTask(get<BasketCubit>()->getActiveBasket(), 5s);
  PaymentRequest request;
  request.paymentType = PaymentType::cash;
  request.totalAmount = total;
  request.cashAmount = total;
  // Not awaited yet: the payment stops at the alert, which the test itself has to dismiss. Waiting
  // here would end in a timeout.
  QCoro::Task<bool> paying = get<PaymentHandlerService>()->handlePayment({}, request);
  AppAlert& alerts = AppNavigator::alerts();
  ASSERT_TRUE(waitUntil([&] { return alerts.hasOpenAlert(); }, 5s));
  alerts.dismiss();  // "Tamam"; no window: the picker cannot open
  EXPECT_FALSE(awaitTask(std::move(paying), 10s));
  // The refusal has to come before the first sale request, so that no started sale is left behind
  // on the back-end.
  EXPECT_TRUE(server.requestsTo(QStringLiteral("/App/Sale/StartSale")).empty());
}

}  // namespace
}  // namespace oklavo
