#pragma once
// Body of POST "/App/SalesPoint/RegisterDeviceInfo": what the till knows
// about the device it runs on. Value types with equality over every field
// (lists element by element), a hash that matches it and a text form
// "Type(field: value, ...)" in field order. JSON writing leaves out every
// absent field; there is no reading.

#include <QHash>
#include <QString>
#include <optional>
#include <vector>

#include "core/model/json_read.h"

namespace oklavo {

struct RegisterDeviceTerminalSettings {
  std::optional<QString> terminalId;
  std::optional<QString> serialNumber;
  std::optional<QString> model;
  std::optional<QString> applicationVersion;
  // Sent as text, as the terminal reports it.
  std::optional<QString> isActive;
  std::optional<QString> terminalSalesType;
  std::optional<bool> isUnattendedMode;

  Json toJson() const;
  QString toString() const;
  bool operator==(const RegisterDeviceTerminalSettings&) const = default;
};

struct RegisterDeviceTerminal {
  std::optional<qint64> acquirerId;
  std::optional<QString> acquirerName;
  std::optional<QString> terminalLabel;
  std::optional<QString> terminalId;
  std::optional<QString> merchantId;
  std::optional<qint64> loyaltyIndex;
  std::optional<std::vector<QString>> availableCurrencyList;

  Json toJson() const;
  QString toString() const;
  bool operator==(const RegisterDeviceTerminal&) const = default;
};

struct RegisterDeviceMerchantInfo {
  std::optional<QString> invoiceTitle;
  std::optional<QString> invoiceAddressText;

  Json toJson() const;
  QString toString() const;
  bool operator==(const RegisterDeviceMerchantInfo&) const = default;
};

struct RegisterDeviceInfoRequest {
  QString serialNumber;
  std::optional<QString> fingerPrint;
  std::optional<bool> networkStatus;
  std::optional<RegisterDeviceTerminalSettings> terminalSettings;
  // Written under "listTerminals".
  std::optional<std::vector<RegisterDeviceTerminal>> terminals;
  std::optional<QString> telephonyInfo;
  // Written under "IPInfo".
  std::optional<QString> ipInfo;
  std::optional<QString> customerSlipHeader;
  std::optional<RegisterDeviceMerchantInfo> merchantInfo;

  Json toJson() const;
  QString toString() const;
  bool operator==(const RegisterDeviceInfoRequest&) const = default;
};

// Equal values have equal text forms, so hashing the text form matches equality.
inline size_t qHash(const RegisterDeviceTerminalSettings& value, size_t seed = 0) {
  return qHash(value.toString(), seed);
}
inline size_t qHash(const RegisterDeviceTerminal& value, size_t seed = 0) { return qHash(value.toString(), seed); }
inline size_t qHash(const RegisterDeviceMerchantInfo& value, size_t seed = 0) {
  return qHash(value.toString(), seed);
}
inline size_t qHash(const RegisterDeviceInfoRequest& value, size_t seed = 0) {
  return qHash(value.toString(), seed);
}

}  // namespace oklavo
