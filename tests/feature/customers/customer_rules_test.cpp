// The customer records as the back-end sends them and the form's own rules:
// strict readers, the tax-number, phone and e-mail checks, the amount
// field, the street part of a stored address and the list's balance and
// page-number rules.

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "core/customer/customer_model.h"
#include "core/customer/customers_result.h"
#include "feature/customers/guard/invoice_info_guard.h"
#include "feature/customers/model/customer_requests.h"
#include "feature/customers/view/customer_form_rules.h"
#include "feature/customers/view/customers_view_model.h"
#include "tests/support/json_text.h"

namespace oklavo {
namespace {

namespace rules = customer_form;

using testing::parse;

// A record may omit any field: an empty object reads as a default CustomerModel, and writing it
// back names each key with null. What is present must have the right JSON kind, or the read
// throws.
TEST(CustomerRecords, ReadStrictlyAndWriteEveryKey) {
  const CustomerModel empty = CustomerModel::fromJson(Json::object());
  EXPECT_EQ(empty, CustomerModel{});
  // The dumped text is compared, so the order of keys is pinned along with their names. id, name,
  // balance is not alphabetical, so this holds only while Json keeps insertion order.
  EXPECT_EQ(empty.toJson().dump(),
            R"({"id":null,"name":null,"balance":null,"commercialTitle":null,"taxInfo":null,"phone":null,)"
            R"("partyType":null,"address":null,"email":null})");
  const CustomerModel c = CustomerModel::fromJson(
      parse(R"({"id":"c1","partyType":2,"balance":{"value":1250,"formattedValue":"1.250,00"}})"));
  EXPECT_EQ(c.partyType, PartyType::supplier);
  // ASSERT rather than EXPECT, because the next lines dereference both optionals; it leaves the
  // test if either is empty.
  ASSERT_TRUE(c.balance && c.balance->value);
  EXPECT_DOUBLE_EQ(*c.balance->value, 1250.0);
  EXPECT_EQ(c.balance->formattedValue, QStringLiteral("1.250,00"));
  // Null means "no party type", but a number outside the known kinds is an error. That error is
  // std::invalid_argument, while a value of the wrong JSON kind gives JsonReadError, so a caller
  // has two types to handle.
  EXPECT_EQ(CustomerModel::fromJson(parse(R"({"partyType":null})")).partyType, std::nullopt);
  EXPECT_THROW(CustomerModel::fromJson(parse(R"({"partyType":7})")), std::invalid_argument);
  EXPECT_THROW(CustomerModel::fromJson(parse(R"({"id":5})")), JsonReadError);
  EXPECT_THROW(CustomerModel::fromJson(parse(R"({"balance":"5"})")), JsonReadError);

  // The list reply: counts from any number, a filter of an unknown kind fails all.
  const CustomersResult r = CustomersResult::fromJson(parse(R"({"totalCount":12.7,"filters":[{"filterType":"Staff"}]})"));
  // The fraction is cut, not rounded: 12.7 becomes 12, where rounding would give 13.
  EXPECT_EQ(r.totalCount, 12);
  // A missing list stays nullopt and is distinct from an empty one, which the next test writes
  // back as [].
  EXPECT_EQ(r.items, std::nullopt);
  ASSERT_TRUE(r.filters);
  // Only filterType is required in a filter; without filterValues it reads as a filter with an
  // empty list.
  EXPECT_TRUE(r.filters->front().filterValues.empty());
  EXPECT_THROW(CustomersResult::fromJson(parse(R"({"filters":[{"filterType":"Colour"}]})")), JsonReadError);
  EXPECT_THROW(CustomersResult::fromJson(parse(R"({"items":"none"})")), JsonReadError);
}

// The writer fixes the key order whatever order the reply used, and a read error names the record
// or key that broke, however deeply it is nested.
TEST(CustomerRecords, ListReplyWritesEveryKeyAndNamesTheBrokenPart) {
  EXPECT_EQ(CustomersResult{}.toJson().dump(),
            R"({"items":null,"totalCount":null,"totalPageCount":null,"currentPage":null,"filters":null})");
  // The input puts filterValues before filterType and currentPage before items, so the expected
  // text shows the order coming from the writer. The first value lacks its id and the second has a
  // null name; both come out as null.
  const CustomersResult r = CustomersResult::fromJson(
      parse(R"({"filters":[{"filterValues":[{"name":"Ali"},{"id":"2","name":null}],"filterType":"HasInvoice"}],)"
            R"("currentPage":2,"items":[]})"));
  EXPECT_EQ(r.toJson().dump(),
            R"({"items":[],"totalCount":null,"totalPageCount":null,"currentPage":2,"filters":[{"filterType":"HasInvoice",)"
            R"("filterValues":[{"id":null,"name":"Ali"},{"id":"2","name":null}]}]})");
  // Each row breaks one level, from the whole reply down to an id inside a filter value. The
  // message comes from the innermost reader that failed: a bad filter entry is reported as
  // FilterOption, not as CustomersResult.
  const std::pair<const char*, const char*> cases[] = {
      {"[]", "CustomersResult: expected object, got array"},
      {R"({"items":{}})", "CustomersResult: \"items\" is not a list"},
      {R"({"filters":3})", "CustomersResult: \"filters\" is not a list"},
      {R"({"filters":[3]})", "FilterOption: expected object, got number"},
      {R"({"filters":[{}]})", "filterType: required text is missing"},
      {R"({"filters":[{"filterType":"Staff","filterValues":{}}]})", "FilterOption: \"filterValues\" is not a list"},
      {R"({"filters":[{"filterType":"Staff","filterValues":["x"]}]})", "FilterValueDto: expected object, got string"},
      {R"({"filters":[{"filterType":"Staff","filterValues":[{"id":1}]}]})", "id: expected text, got number"},
      {R"({"totalCount":"3"})", "totalCount: expected a number, got string"},
  };
  for (const auto& [json, message] : cases) {
    try {
      CustomersResult::fromJson(parse(json));
      // Reached only when a broken body was read without an exception. The failure is not fatal,
      // so the remaining rows still run.
      ADD_FAILURE() << "read without error: " << json;
    } catch (const JsonReadError& e) {
      // Compares the characters; EXPECT_EQ on two const char* would compare the pointers.
      EXPECT_STREQ(e.what(), message) << json;
    }
  }
}

// Numbers and screen texts map to a person type by different rules: an unknown number gives no
// type, while an unknown text falls back to individual.
TEST(CustomerRecords, PersonTypeAndRequests) {
  EXPECT_EQ(person_type::fromInt(0), PersonType::company);
  EXPECT_EQ(person_type::fromInt(1), PersonType::individual);
  EXPECT_EQ(person_type::fromInt(2), std::nullopt);
  EXPECT_EQ(person_type::fromInt(std::nullopt), std::nullopt);
  EXPECT_EQ(person_type::fromUiStringOrIndividual(QStringLiteral("Kurumsal")), PersonType::company);
  // Only the exact "Kurumsal" means company; the match is case-sensitive, so "kurumsal" ends up as
  // individual, as does an empty text.
  for (const char* other : {"Bireysel", "", "kurumsal"})
    EXPECT_EQ(person_type::fromUiStringOrIndividual(QString::fromUtf8(other)), PersonType::individual) << other;

  AddCustomerRequestModel add;
  add.name = QStringLiteral("Ayşe");
  // The person type is a precondition for writing: toJson throws std::logic_error until it is set,
  // even when the name is there. This is a caller's mistake, hence not a JsonReadError.
  EXPECT_THROW(add.toJson(), std::logic_error) << "no person type";
  add.personType = PersonType::individual;
  add.address = Address{QStringLiteral("Moda Cad. 5, Kadıköy, İstanbul"), 3423, 34};
  EXPECT_EQ(add.toJson().dump(),
            R"({"name":"Ayşe","personType":1,"commercialTitle":null,"phone":null,"email":null,"taxInfo":null,)"
            R"("address":{"fullAddress":"Moda Cad. 5, Kadıköy, İstanbul","districtId":3423,"cityId":34},)"
            R"("openingBalance":null})");
  // Replies: a message object where a text belongs fails the create reply.
  EXPECT_THROW(AddCustomerResponseModel::fromJson(parse(R"({"meta":{"messages":[{"message":"x"}]}})")), JsonReadError);
  // The two replies differ in their messages: the update reply holds objects with type and
  // message, the create reply plain texts. Here the object form is right, but its type is a number
  // where text is expected.
  EXPECT_THROW(UpdateCustomerResponseModel::fromJson(parse(R"({"meta":{"messages":[{"type":3}]}})")), JsonReadError);
  // An id sent as 34.0 is accepted as 34. One city without a name, as in the next check, fails the
  // whole list.
  EXPECT_EQ(readCityList(parse(R"({"result":{"cities":[{"id":34.0,"name":"İstanbul"}]}})")).front().id, 34);
  EXPECT_THROW(readCityList(parse(R"({"result":{"cities":[{"id":34}]}})")), JsonReadError);
}

TEST(CustomerRecords, UpdateRequestAndReplyBodiesKeepTheirKeysInOrder) {
  UpdateCustomerRequestModel update;
  update.id = QStringLiteral("c-9");
  update.name = QStringLiteral("Kuzey Ltd");
  EXPECT_THROW(update.toJson(), std::logic_error) << "no person type";
  update.personType = PersonType::company;
  update.commercialTitle = QStringLiteral("Kuzey Ticaret");
  // The missing prefix is written as "phoneNumberPrefix":null, so the key stays in the body.
  update.phone = CustomerRequestPhone{QStringLiteral("5321112233"), std::nullopt};
  update.email = QStringLiteral("k@ornek.com");
  // Unlike the phone prefix, the empty second member of TaxInfo leaves no trace in the body, which
  // holds just number and taxOffice.
  update.taxInfo = TaxInfo{QStringLiteral("1234567890"), std::nullopt, QStringLiteral("Moda")};
  update.openingBalance = OpeningBalance{12.5, QStringLiteral("2024-05-01T00:00:00.000Z"), 0};
  EXPECT_EQ(update.toJson().dump(),
            R"({"id":"c-9","name":"Kuzey Ltd","personType":0,"commercialTitle":"Kuzey Ticaret",)"
            R"("phone":{"phoneNumber":"5321112233","phoneNumberPrefix":null},"email":"k@ornek.com",)"
            R"("taxInfo":{"number":"1234567890","taxOffice":"Moda"},"address":null,)"
            R"("openingBalance":{"amount":12.5,"date":"2024-05-01T00:00:00.000Z","type":0}})");

  // Replies read back as they were written; an absent meta and absent
  // messages are written as null.
  const struct {
    const char* body;
    const char* written;
  } replies[] = {
      {R"({})", R"({"meta":null})"},
      {R"({"meta":{"statusCode":200.9}})",
       R"({"meta":{"responseDateTime":null,"elapsedTime":null,"statusCode":200,"messages":null,"errorCode":null}})"},
      {R"({"meta":{"responseDateTime":"t","elapsedTime":"1ms","messages":[{"type":"Info","message":"ok"}],"errorCode":"E"}})",
       R"({"meta":{"responseDateTime":"t","elapsedTime":"1ms","statusCode":null,)"
       R"("messages":[{"type":"Info","message":"ok"}],"errorCode":"E"}})"},
  };
  for (const auto& r : replies) {
    // Reads and writes in one step, so keys absent from the body appear as null in the result, and
    // a statusCode of 200.9 comes back as 200.
    EXPECT_EQ(UpdateCustomerResponseModel::fromJson(parse(r.body)).toJson().dump(), r.written) << r.body;
  }
  EXPECT_EQ(AddCustomerResponseModel::fromJson(parse(R"({"meta":{"messages":["a","b"]}})")).toJson().dump(),
            R"({"meta":{"responseDateTime":null,"elapsedTime":null,"statusCode":null,"messages":["a","b"],)"
            R"("errorCode":null}})");
  // Both replies refuse the same broken envelopes: a non-object body, a meta that is a list,
  // messages that are not a list, and a status code sent as text.
  for (const char* bad : {R"([])", R"({"meta":[]})", R"({"meta":{"messages":{}}})", R"({"meta":{"statusCode":"200"}})"}) {
    EXPECT_THROW(AddCustomerResponseModel::fromJson(parse(bad)), JsonReadError) << bad;
    EXPECT_THROW(UpdateCustomerResponseModel::fromJson(parse(bad)), JsonReadError) << bad;
  }
}

TEST(CustomerRecords, LookUpsNameTheRecordTheyRefuse) {
  const struct {
    const char* body;
    const char* error;  // null: reads
  } cities[] = {
      {R"({"id":34.9,"name":"İstanbul"})", nullptr},
      {R"([])", "City: expected object, got array"},
      {R"({"id":null,"name":"İstanbul"})", "City: \"id\" is missing"},
      {R"({"id":"34","name":"İstanbul"})", "id: expected a number, got string"},
      {R"({"id":34})", "name: required text is missing"},
  };
  for (const auto& c : cities) {
    try {
      // Rows that read must all yield this one city; the id 34.9 is cut to 34.
      EXPECT_EQ(City::fromJson(parse(c.body)), (City{34, QStringLiteral("İstanbul")})) << c.body;
      // Catches a row that should have failed but was read: its error text is set, so the
      // comparison with null fails.
      EXPECT_EQ(c.error, nullptr) << c.body;
    } catch (const JsonReadError& e) {
      // If a row meant to read throws instead, c.error is null; EXPECT_STREQ accepts a null
      // pointer and reports a mismatch.
      EXPECT_STREQ(e.what(), c.error) << c.body;
    }
  }
  try {
    District::fromJson(parse(R"({"name":"Kadıköy"})"));
    ADD_FAILURE() << "a district without an id";
  } catch (const JsonReadError& e) {
    EXPECT_STREQ(e.what(), "District: \"id\" is missing");
  }
}

TEST(CustomerFormRules, IdentityTaxPhoneAndEmail) {
  struct Case {
    const char* text;
    const char* message;  // null: passes
  };
  // An empty number passes, so the field is optional to this rule. The last two rows have ten and
  // eleven characters, lengths that would be accepted, so it is the letter and the space that get
  // them refused.
  for (const Case& c : std::initializer_list<Case>{{"", nullptr},
                                                   {"12345678901", nullptr},
                                                   {"1234567890", nullptr},
                                                   {"12345", "TC kimlik no 11, vergi numarası 10 haneli olmalı"},
                                                   {"123456789a", "Sadece rakam girilmelidir"},
                                                   {"12345 67890", "Sadece rakam girilmelidir"}}) {
    const auto got = rules::validateTaxOrIdentityNumber(QString::fromUtf8(c.text));
    EXPECT_EQ(got, c.message ? std::optional(QString::fromUtf8(c.message)) : std::nullopt) << c.text;
  }
  // The same ten digits are refused for +1 because they start with 1, yet pass for +90 on the next
  // check: the first-digit rule depends on the country prefix.
  EXPECT_EQ(rules::validatePhone(QStringLiteral("1234567890"), QStringLiteral("+1")),
            QStringLiteral("ABD için numara 2-9 ile başlamalı"));
  EXPECT_EQ(rules::validatePhone(QStringLiteral("1234567890"), QStringLiteral("+90")), std::nullopt);
  EXPECT_EQ(rules::validatePhone(QStringLiteral("123456789"), QStringLiteral("+90")),
            QStringLiteral("Telefon numarası 10 haneli olmalı"));
  EXPECT_EQ(rules::validateEmail(QStringLiteral("ayse@ornek.com.tr")), std::nullopt);
  EXPECT_EQ(rules::validateEmail(QStringLiteral("ayse@ornek")), QStringLiteral("Geçersiz e-posta adresi"));
  EXPECT_EQ(rules::validateName(QStringLiteral("Ali 2.")), QStringLiteral("Müşteri adı sadece harf ve boşluk içermelidir"));
  // ş is a single UTF-16 unit, so size() counts letters here: 10240 typed, 30 kept.
  EXPECT_EQ(rules::filterName(QString(10 * 1024, u'ş')).size(), 30) << "a name of 10 KB is cut while typing";
  // The filter drops single characters, not whole tags: <, > and 2 go, while the letters of
  // "script" stay.
  EXPECT_EQ(rules::filterName(QStringLiteral("Ali<script>2")), QStringLiteral("Aliscript"));
  EXPECT_EQ(rules::validateTaxOffice(QStringLiteral("K"), false), QStringLiteral("Vergi dairesi en az 2 karakter olmalı"));
  EXPECT_EQ(rules::validateBillingAddress(QStringLiteral("Moda"), false), QStringLiteral("Adres en az 5 karakter olmalı"));
}

TEST(CustomerFormRules, AmountFieldAndStoredStreet) {
  struct Case {
    const char* typed;
    const char* shown;
  };
  // The typed digits are read as hundredths. Separators are thrown away and placed anew, so
  // "1.234,5", which is "1.234,56" after one backspace, becomes 12345 and then "123,45". Leading
  // zeros fall away, and text without digits gives an empty field.
  for (const Case& c : std::initializer_list<Case>{{"1", "0,01"},
                                                   {"12", "0,12"},
                                                   {"123", "1,23"},
                                                   {"123456", "1.234,56"},
                                                   {"0005", "0,05"},
                                                   {"1.234,5", "123,45"},
                                                   {"12,5", "1,25"},
                                                   {"-abc", ""},
                                                   {"", ""}}) {
    EXPECT_EQ(rules::formatAmount(QString::fromUtf8(c.typed)), QString::fromUtf8(c.shown)) << c.typed;
  }
  // When the digits are too many, the second argument, the text to fall back on, is returned
  // unchanged instead of a cut or wrong amount.
  EXPECT_EQ(rules::formatAmount(QString(24, u'9'), QStringLiteral("1,00")), QStringLiteral("1,00")) << "too many digits";
  EXPECT_DOUBLE_EQ(rules::amountValue(QStringLiteral("1.234,56")), 1234.56);
  EXPECT_DOUBLE_EQ(rules::amountValue(QString()), 0.0);
  EXPECT_EQ(rules::amountText(1234.5), QStringLiteral("1.234,50"));

  const QString d = QStringLiteral("Kadıköy"), c = QStringLiteral("İstanbul");
  // The city and then the district are taken off the end, along with their separators. Either step
  // may find nothing: the later cases lack the city, lack the comma before the district, or have
  // neither name and come back whole.
  EXPECT_EQ(rules::streetOf(QStringLiteral("Moda Cad. 5, Kadıköy, İstanbul"), d, c), QStringLiteral("Moda Cad. 5"));
  EXPECT_EQ(rules::streetOf(QStringLiteral("Kadıköy, İstanbul"), d, c), QString());
  EXPECT_EQ(rules::streetOf(QStringLiteral("Moda Cad. 5, Kadıköy"), d, c), QStringLiteral("Moda Cad. 5"));
  EXPECT_EQ(rules::streetOf(QStringLiteral("Moda Cad. 5 Kadıköy, İstanbul"), d, c), QStringLiteral("Moda Cad. 5"));
  EXPECT_EQ(rules::streetOf(QStringLiteral("Moda Cad. 5"), d, c), QStringLiteral("Moda Cad. 5"));
}

TEST(CustomerListRules, BalanceTextAndPageNumbers) {
  CustomerModel none;
  // A customer without a balance is shown as zero with a plus sign and counts as positive.
  EXPECT_EQ(customer_list::balanceText(none, true), QStringLiteral("+ ₺0,00"));
  EXPECT_TRUE(customer_list::isPositive(none));
  CustomerModel owing;
  owing.balance = BalanceModel{-150, QStringLiteral("-150,00")};
  // The stored text already carries a minus, which must not appear twice: "-150,00" becomes "-
  // ₺150,00". The flag only decides whether a space follows the sign.
  EXPECT_EQ(customer_list::balanceText(owing, true), QStringLiteral("- ₺150,00"));
  EXPECT_EQ(customer_list::balanceText(owing, false), QStringLiteral("-₺150,00"));
  EXPECT_FALSE(customer_list::isPositive(owing));
  // The formatted text still says "-150,00"; with the number gone, the customer counts as positive
  // again.
  owing.balance->value.reset();
  EXPECT_TRUE(customer_list::isPositive(owing)) << "the colour comes from the value";

  // A page number of -1 stands for a gap and is turned into "..." so that a whole row can be
  // compared as one text.
  auto numbers = [](int c, int t) {
    QStringList out;
    for (const QVariant& v : customer_list::pageNumbers(c, t)) out << (v.toInt() == -1 ? "..." : v.toString());
    return out.join(' ');
  };
  // The first and last page stay visible, with the current page and its neighbours between them. A
  // gap may hide a single page: at page 4 of 10 it replaces only page 2, at page 7 only page 9.
  EXPECT_EQ(numbers(1, 10), QStringLiteral("1 2 3 ... 10"));
  EXPECT_EQ(numbers(4, 10), QStringLiteral("1 ... 3 4 5 ... 10"));
  EXPECT_EQ(numbers(7, 10), QStringLiteral("1 ... 6 7 8 ... 10"));
  // The last three pages share one row, so it stops moving near the end.
  for (int c : {8, 9, 10}) EXPECT_EQ(numbers(c, 10), QStringLiteral("1 ... 8 9 10"));
  EXPECT_EQ(numbers(2, 5), QStringLiteral("1 2 3 4 5"));
  EXPECT_EQ(numbers(1, 0), QString());
}

// The missing fields are listed in a fixed order that the warning sentence repeats. A company
// needs title, tax number, tax office, city and district; anyone else needs name, city and
// district.
TEST(InvoiceInfoRules, MissingFieldsInOrder) {
  CustomerDetail company;
  company.personType = 0;
  EXPECT_EQ(InvoiceInfoValidator::warningMessage(company),
            QStringLiteral("Müşteri bilgilerinde Firma Unvanı, Vergi No, Vergi Dairesi, İl, İlçe bilgileri doldurulmalıdır."));
  company.taxInfo = TaxInfo{QStringLiteral(" "), std::nullopt, QStringLiteral(" ")};
  EXPECT_EQ(InvoiceInfoValidator::missingFields(company),
            (QStringList{"Firma Unvanı", "Vergi Dairesi", "İl", "İlçe"}))
      << "a tax number of spaces counts, a tax office of spaces does not";
  CustomerDetail person;
  person.name = QStringLiteral("   ");
  person.city = CustomerLocation{34, QStringLiteral("İstanbul")};
  // An unset type and the unknown 5 are treated like 1, an individual, so no tax fields are asked
  // for. The name of spaces counts as missing, and the city is filled, which leaves the district.
  for (std::optional<int> type : {std::optional<int>(), std::optional<int>(1), std::optional<int>(5)}) {
    person.personType = type;
    EXPECT_EQ(InvoiceInfoValidator::missingFields(person), (QStringList{"Ad Soyad", "İlçe"}));
  }
}

}  // namespace
}  // namespace oklavo
