#include "feature/device_registration/model/register_device_info_request.h"

#include <nlohmann/json.hpp>

#include "core/model/text_form.h"

namespace oklavo {

namespace {

Json textJson(const QString& text) { return text.toStdString(); }

// The serial number is always written.
void put(Json& object, const char* key, const QString& value) { object[key] = textJson(value); }

template <typename T>
void put(Json& object, const char* key, const std::optional<T>& value) {
  if (!value) return;
  if constexpr (std::is_same_v<T, QString>) {
    object[key] = textJson(*value);
  } else if constexpr (std::is_same_v<T, std::vector<QString>>) {
    Json list = Json::array();
    for (const QString& item : *value) list.push_back(textJson(item));
    object[key] = std::move(list);
  } else if constexpr (requires { value->toJson(); }) {
    object[key] = value->toJson();
  } else if constexpr (requires { value->front().toJson(); }) {
    Json list = Json::array();
    for (const auto& item : *value) list.push_back(item.toJson());
    object[key] = std::move(list);
  } else {
    object[key] = *value;
  }
}

// Each record's fields in order, as visit(key, value), or as
// visit(wireKey, textName, value) where the JSON key is not the member's name.
template <typename F>
void forEachField(const RegisterDeviceTerminalSettings& v, F&& visit) {
  visit("terminalId", v.terminalId);
  visit("serialNumber", v.serialNumber);
  visit("model", v.model);
  visit("applicationVersion", v.applicationVersion);
  visit("isActive", v.isActive);
  visit("terminalSalesType", v.terminalSalesType);
  visit("isUnattendedMode", v.isUnattendedMode);
}

template <typename F>
void forEachField(const RegisterDeviceTerminal& v, F&& visit) {
  visit("acquirerId", v.acquirerId);
  visit("acquirerName", v.acquirerName);
  visit("terminalLabel", v.terminalLabel);
  visit("terminalId", v.terminalId);
  visit("merchantId", v.merchantId);
  visit("loyaltyIndex", v.loyaltyIndex);
  visit("availableCurrencyList", v.availableCurrencyList);
}

template <typename F>
void forEachField(const RegisterDeviceMerchantInfo& v, F&& visit) {
  visit("invoiceTitle", v.invoiceTitle);
  visit("invoiceAddressText", v.invoiceAddressText);
}

template <typename F>
void forEachField(const RegisterDeviceInfoRequest& v, F&& visit) {
  visit("serialNumber", v.serialNumber);
  visit("fingerPrint", v.fingerPrint);
  visit("networkStatus", v.networkStatus);
  visit("terminalSettings", v.terminalSettings);
  visit("listTerminals", "terminals", v.terminals);
  visit("telephonyInfo", v.telephonyInfo);
  visit("IPInfo", "ipInfo", v.ipInfo);
  visit("customerSlipHeader", v.customerSlipHeader);
  visit("merchantInfo", v.merchantInfo);
}

// Every field under its JSON key, absent ones left out.
struct JsonWriter {
  Json out = Json::object();
  template <typename T>
  void operator()(const char* key, const T& value) {
    put(out, key, value);
  }
  template <typename T>
  void operator()(const char* key, const char* /*textName*/, const T& value) {
    put(out, key, value);
  }
};

// Every field under its member's name, absent ones as "null".
struct TextWriter {
  RecordTextForm form;
  template <typename T>
  void operator()(const char* name, const T& value) {
    form.field(name, value);
  }
  template <typename T>
  void operator()(const char* /*key*/, const char* name, const T& value) {
    form.field(name, value);
  }
};

template <typename Record>
Json recordJson(const Record& record) {
  JsonWriter writer;
  forEachField(record, writer);
  return std::move(writer.out);
}

template <typename Record>
QString recordText(const char* type, const Record& record) {
  TextWriter writer{RecordTextForm(type)};
  forEachField(record, writer);
  return writer.form.str();
}

}  // namespace

Json RegisterDeviceTerminalSettings::toJson() const { return recordJson(*this); }
QString RegisterDeviceTerminalSettings::toString() const { return recordText("RegisterDeviceTerminalSettings", *this); }

Json RegisterDeviceTerminal::toJson() const { return recordJson(*this); }
QString RegisterDeviceTerminal::toString() const { return recordText("RegisterDeviceTerminal", *this); }

Json RegisterDeviceMerchantInfo::toJson() const { return recordJson(*this); }
QString RegisterDeviceMerchantInfo::toString() const { return recordText("RegisterDeviceMerchantInfo", *this); }

Json RegisterDeviceInfoRequest::toJson() const { return recordJson(*this); }
QString RegisterDeviceInfoRequest::toString() const { return recordText("RegisterDeviceInfoRequest", *this); }

}  // namespace oklavo
