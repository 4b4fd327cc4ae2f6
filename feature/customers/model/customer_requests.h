#pragma once
// What the customer form sends: POST /App/Party/Create and PUT
// /App/Party/Update, and what they answer. Every request key is always
// written (absent values as null) in the order of the fields.

#include <QString>
#include <optional>
#include <vector>

#include "core/model/json_read.h"
#include "core/model/tax_info.h"

namespace oklavo {

// Company (wire code 0, "Kurumsal") or individual (1, "Bireysel").
enum class PersonType { company = 0, individual = 1 };

namespace person_type {
QString displayText(PersonType type);
// The constant of that wire code; none for any other code.
std::optional<PersonType> fromInt(std::optional<int> code);
// The constant whose display text equals `text` exactly; individual otherwise.
PersonType fromUiStringOrIndividual(const QString& text);
QString toString(PersonType type);
}  // namespace person_type

struct CustomerRequestPhone {
  QString phoneNumber;
  std::optional<QString> phoneNumberPrefix;
  Json toJson() const;
  bool operator==(const CustomerRequestPhone&) const = default;
};

struct Address {
  std::optional<QString> fullAddress;
  int districtId = 0;
  int cityId = 0;
  Json toJson() const;
  bool operator==(const Address&) const = default;
};

struct OpeningBalance {
  double amount = 0;
  // ISO-8601 date and time.
  QString date;
  // 1 a debt of the customer, 0 a credit.
  int type = 1;
  Json toJson() const;
  bool operator==(const OpeningBalance&) const = default;
};

struct AddCustomerRequestModel {
  QString name;
  std::optional<PersonType> personType;
  std::optional<QString> commercialTitle;
  std::optional<CustomerRequestPhone> phone;
  std::optional<QString> email;
  std::optional<TaxInfo> taxInfo;
  std::optional<Address> address;
  std::optional<OpeningBalance> openingBalance;

  // Throws std::logic_error without a person type.
  Json toJson() const;
  bool operator==(const AddCustomerRequestModel&) const = default;
};

struct UpdateCustomerRequestModel {
  QString id;
  QString name;
  std::optional<PersonType> personType;
  std::optional<QString> commercialTitle;
  std::optional<CustomerRequestPhone> phone;
  std::optional<QString> email;
  std::optional<TaxInfo> taxInfo;
  std::optional<Address> address;
  std::optional<OpeningBalance> openingBalance;

  Json toJson() const;
  bool operator==(const UpdateCustomerRequestModel&) const = default;
};

// Replies. Strict about JSON kinds: a present value of the wrong kind makes
// the whole reading throw `JsonReadError`.
struct CustomerReplyMessage {
  std::optional<QString> type;
  std::optional<QString> message;
  bool operator==(const CustomerReplyMessage&) const = default;
};

// The create reply lists its messages as texts, the update reply as
// {type, message}.
template <typename Message>
struct CustomerResponseMeta {
  std::optional<QString> responseDateTime;
  std::optional<QString> elapsedTime;
  std::optional<int> statusCode;
  std::optional<std::vector<Message>> messages;
  std::optional<QString> errorCode;
  bool operator==(const CustomerResponseMeta&) const = default;
};
using AddCustomerResponseMeta = CustomerResponseMeta<QString>;
using UpdateCustomerResponseMeta = CustomerResponseMeta<CustomerReplyMessage>;

struct AddCustomerResponseModel {
  std::optional<AddCustomerResponseMeta> meta;
  static AddCustomerResponseModel fromJson(const Json& json);
  Json toJson() const;
  bool operator==(const AddCustomerResponseModel&) const = default;
};

struct UpdateCustomerResponseModel {
  std::optional<UpdateCustomerResponseMeta> meta;
  static UpdateCustomerResponseModel fromJson(const Json& json);
  Json toJson() const;
  bool operator==(const UpdateCustomerResponseModel&) const = default;
};

// City and district look-ups: every field required.
struct City {
  int id = 0;
  QString name;
  static City fromJson(const Json& json);
  bool operator==(const City&) const = default;
};
struct District {
  int id = 0;
  QString name;
  static District fromJson(const Json& json);
  bool operator==(const District&) const = default;
};
// {result: {cities: [...]}} and {result: {districts: [...]}}.
std::vector<City> readCityList(const Json& json);
std::vector<District> readDistrictList(const Json& json);

}  // namespace oklavo
