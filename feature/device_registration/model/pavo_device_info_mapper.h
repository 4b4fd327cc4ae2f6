#pragma once
// Reads the parts of the device registration from the PAVO terminal's raw
// device-information answer: a tree of maps, lists and scalars whose keys
// come in whatever letter case the terminal app uses.
//
// Top-level values are found by a deep search for their key (compared
// lower-case): a map's own entries in order first (the first matching key
// with a non-null value), then each of its values in order, depth first; a
// list's elements in order. Inside the terminal-settings map, the merchant
// map and each terminal element, fields are read from that map's own keys.
//
// Value rules: text = the value's text form trimmed, empty is absent;
// boolean = a boolean, or the lower-cased text "true" / "false"; integer = a
// number truncated, or a text parsed as an integer (blanks around ignored).

#include <nlohmann/json.hpp>
#include <optional>
#include <vector>

#include "core/model/json_read.h"
#include "feature/device_registration/model/register_device_info_request.h"

namespace oklavo {

class PavoDeviceInfoMapper {
 public:
  explicit PavoDeviceInfoMapper(Json raw) : raw_(std::move(raw)) {}

  std::optional<QString> fingerPrint() const;
  std::optional<bool> networkStatus() const;
  // Only when the value found is a map.
  std::optional<RegisterDeviceTerminalSettings> terminalSettings() const;
  // Only when the value found is a list; elements that are not maps are skipped.
  std::optional<std::vector<RegisterDeviceTerminal>> terminals() const;
  std::optional<QString> telephonyInfo() const;
  std::optional<QString> ipInfo() const;
  std::optional<QString> customerSlipHeader() const;
  // Only when the value found is a map.
  std::optional<RegisterDeviceMerchantInfo> merchantInfo() const;

  // The rules, for reuse and tests.
  static const Json* deepFind(const Json& value, const char* lowerKey);
  static std::optional<QString> textRule(const Json* value);
  static std::optional<bool> booleanRule(const Json* value);
  static std::optional<qint64> integerRule(const Json* value);

 private:
  Json raw_;
};

}  // namespace oklavo
