#include "feature/device_registration/model/register_device_info_request.h"

#include <QStringList>

#include "core/model/text_form.h"

namespace oklavo {

namespace {

Json textJson(const QString& text) { return text.toStdString(); }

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

class TextForm {
 public:
  explicit TextForm(const char* type) : type_(QString::fromLatin1(type)) {}
  template <typename T>
  TextForm& field(const char* name, const T& value) {
    parts_ << QString::fromLatin1(name) + QStringLiteral(": ") + textForm(value);
    return *this;
  }
  QString text() const { return type_ + QLatin1Char('(') + parts_.join(QStringLiteral(", ")) + QLatin1Char(')'); }

 private:
  QString type_;
  QStringList parts_;
};

}  // namespace

Json RegisterDeviceTerminalSettings::toJson() const {
  Json out = Json::object();
  put(out, "terminalId", terminalId);
  put(out, "serialNumber", serialNumber);
  put(out, "model", model);
  put(out, "applicationVersion", applicationVersion);
  put(out, "isActive", isActive);
  put(out, "terminalSalesType", terminalSalesType);
  put(out, "isUnattendedMode", isUnattendedMode);
  return out;
}

QString RegisterDeviceTerminalSettings::toString() const {
  return TextForm("RegisterDeviceTerminalSettings")
      .field("terminalId", terminalId)
      .field("serialNumber", serialNumber)
      .field("model", model)
      .field("applicationVersion", applicationVersion)
      .field("isActive", isActive)
      .field("terminalSalesType", terminalSalesType)
      .field("isUnattendedMode", isUnattendedMode)
      .text();
}

Json RegisterDeviceTerminal::toJson() const {
  Json out = Json::object();
  put(out, "acquirerId", acquirerId);
  put(out, "acquirerName", acquirerName);
  put(out, "terminalLabel", terminalLabel);
  put(out, "terminalId", terminalId);
  put(out, "merchantId", merchantId);
  put(out, "loyaltyIndex", loyaltyIndex);
  put(out, "availableCurrencyList", availableCurrencyList);
  return out;
}

QString RegisterDeviceTerminal::toString() const {
  return TextForm("RegisterDeviceTerminal")
      .field("acquirerId", acquirerId)
      .field("acquirerName", acquirerName)
      .field("terminalLabel", terminalLabel)
      .field("terminalId", terminalId)
      .field("merchantId", merchantId)
      .field("loyaltyIndex", loyaltyIndex)
      .field("availableCurrencyList", availableCurrencyList)
      .text();
}

Json RegisterDeviceMerchantInfo::toJson() const {
  Json out = Json::object();
  put(out, "invoiceTitle", invoiceTitle);
  put(out, "invoiceAddressText", invoiceAddressText);
  return out;
}

QString RegisterDeviceMerchantInfo::toString() const {
  return TextForm("RegisterDeviceMerchantInfo")
      .field("invoiceTitle", invoiceTitle)
      .field("invoiceAddressText", invoiceAddressText)
      .text();
}

Json RegisterDeviceInfoRequest::toJson() const {
  Json out = Json::object();
  out["serialNumber"] = textJson(serialNumber);
  put(out, "fingerPrint", fingerPrint);
  put(out, "networkStatus", networkStatus);
  put(out, "terminalSettings", terminalSettings);
  put(out, "listTerminals", terminals);
  put(out, "telephonyInfo", telephonyInfo);
  put(out, "IPInfo", ipInfo);
  put(out, "customerSlipHeader", customerSlipHeader);
  put(out, "merchantInfo", merchantInfo);
  return out;
}

QString RegisterDeviceInfoRequest::toString() const {
  return TextForm("RegisterDeviceInfoRequest")
      .field("serialNumber", serialNumber)
      .field("fingerPrint", fingerPrint)
      .field("networkStatus", networkStatus)
      .field("terminalSettings", terminalSettings)
      .field("terminals", terminals)
      .field("telephonyInfo", telephonyInfo)
      .field("ipInfo", ipInfo)
      .field("customerSlipHeader", customerSlipHeader)
      .field("merchantInfo", merchantInfo)
      .text();
}

}  // namespace oklavo
