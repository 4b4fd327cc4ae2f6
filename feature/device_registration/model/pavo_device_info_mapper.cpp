/*
 * Picks typed registration fields out of a terminal's loosely shaped JSON answer. Each getter
 * finds its value with deepFind and passes it through a text, boolean or integer rule; the
 * structured ones then read fields with ownKey from the map or element found. A value that is
 * missing or does not fit its rule becomes an absent optional, not an exception. The raw tree
 * belongs to the mapper, and the pointers passed between the helpers point into it.
 */
#include "feature/device_registration/model/pavo_device_info_mapper.h"

#include <cmath>
#include <limits>
#include <nlohmann/json.hpp>

namespace oklavo {

namespace {

// Only the JSON key is lower-cased, so the name passed in must already be lower case or it can
// never match.
bool keyMatches(const std::string& key, const char* lowerKey) {
  return QString::fromStdString(key).toLower() == QLatin1String(lowerKey);
}

// The first own entry of `map` whose lower-cased key matches, value unchanged.
const Json* ownKey(const Json& map, const char* lowerKey) {
  // Unlike deepFind, this stops at the first matching key even if its value is null, and does not
  // look inside nested values.
  for (const auto& [key, value] : map.items()) {
    if (keyMatches(key, lowerKey)) return &value;
  }
  return nullptr;
}

std::optional<QString> textFormOf(const Json* value) {
  if (!value || value->is_null()) return std::nullopt;
  if (value->is_string()) return QString::fromStdString(value->get<std::string>());
  // Numbers, booleans, maps and lists take their JSON form: 42 becomes "42" and true becomes
  // "true".
  return QString::fromStdString(value->dump());
}

}  // namespace

const Json* PavoDeviceInfoMapper::deepFind(const Json& value, const char* lowerKey) {
  if (value.is_object()) {
    for (const auto& [key, entry] : value.items()) {
      // A null match does not end the search, so a filled value of the same name deeper down can
      // still be found.
      if (keyMatches(key, lowerKey) && !entry.is_null()) return &entry;
    }
    // A second pass, so that a key on this level wins over the same key nested in an earlier
    // entry.
    for (const auto& [key, entry] : value.items()) {
      if (const Json* hit = deepFind(entry, lowerKey)) return hit;
    }
    return nullptr;
  }
  if (value.is_array()) {
    for (const Json& element : value) {
      if (const Json* hit = deepFind(element, lowerKey)) return hit;
    }
  }
  return nullptr;
}

std::optional<QString> PavoDeviceInfoMapper::textRule(const Json* value) {
  const std::optional<QString> text = textFormOf(value);
  if (!text) return std::nullopt;
  const QString trimmed = text->trimmed();
  if (trimmed.isEmpty()) return std::nullopt;
  return trimmed;
}

std::optional<bool> PavoDeviceInfoMapper::booleanRule(const Json* value) {
  if (!value) return std::nullopt;
  if (value->is_boolean()) return value->get<bool>();
  const std::optional<QString> text = textFormOf(value);
  if (!text) return std::nullopt;
  // Blanks are not trimmed here, so " true" is absent, and so are 1 and 0.
  const QString lower = text->toLower();
  if (lower == QLatin1String("true")) return true;
  if (lower == QLatin1String("false")) return false;
  return std::nullopt;
}

std::optional<qint64> PavoDeviceInfoMapper::integerRule(const Json* value) {
  if (!value || value->is_null()) return std::nullopt;
  if (value->is_number_integer()) return value->get<qint64>();
  if (value->is_number_float()) {
    // Truncation goes towards zero: 12.9 gives 12 and -3.7 gives -3.
    const double number = std::trunc(value->get<double>());
    // The largest qint64 rounds up to 2^63 as a double, which no longer fits, hence ">=" at the
    // top. The smallest is exact, so "<" is enough. Converting a value outside this range would be
    // undefined.
    if (!std::isfinite(number) || number < double(std::numeric_limits<qint64>::min()) ||
        number >= double(std::numeric_limits<qint64>::max())) {
      return std::nullopt;
    }
    return qint64(number);
  }
  const std::optional<QString> text = textFormOf(value);
  if (!text) return std::nullopt;
  bool ok = false;
  // The whole text must be an integer: " 42 " gives 42, while "12.5" and "true" give no value.
  const qint64 parsed = text->trimmed().toLongLong(&ok, 10);
  if (!ok) return std::nullopt;
  return parsed;
}

std::optional<QString> PavoDeviceInfoMapper::fingerPrint() const { return textRule(deepFind(raw_, "fingerprint")); }

std::optional<bool> PavoDeviceInfoMapper::networkStatus() const {
  return booleanRule(deepFind(raw_, "networkstatus"));
}

std::optional<RegisterDeviceTerminalSettings> PavoDeviceInfoMapper::terminalSettings() const {
  const Json* map = deepFind(raw_, "terminalsettings");
  // The search has ended at its first hit, so a value of another kind here means no settings, even
  // if a map of the same name lies deeper.
  if (!map || !map->is_object()) return std::nullopt;
  return RegisterDeviceTerminalSettings{
      .terminalId = textRule(ownKey(*map, "terminalid")),
      .serialNumber = textRule(ownKey(*map, "serialnumber")),
      .model = textRule(ownKey(*map, "model")),
      .applicationVersion = textRule(ownKey(*map, "applicationversion")),
      .isActive = textRule(ownKey(*map, "isactive")),
      .terminalSalesType = textRule(ownKey(*map, "terminalsalestype")),
      .isUnattendedMode = booleanRule(ownKey(*map, "isunattendedmode")),
  };
}

std::optional<std::vector<RegisterDeviceTerminal>> PavoDeviceInfoMapper::terminals() const {
  const Json* list = deepFind(raw_, "listterminals");
  if (!list || !list->is_array()) return std::nullopt;
  // An empty list gives an empty vector, which differs from the absent result for no list at all.
  std::vector<RegisterDeviceTerminal> out;
  for (const Json& element : *list) {
    if (!element.is_object()) continue;
    RegisterDeviceTerminal terminal{
        .acquirerId = integerRule(ownKey(element, "acquirerid")),
        .acquirerName = textRule(ownKey(element, "acquirername")),
        .terminalLabel = textRule(ownKey(element, "terminallabel")),
        .terminalId = textRule(ownKey(element, "terminalid")),
        .merchantId = textRule(ownKey(element, "merchantid")),
        .loyaltyIndex = integerRule(ownKey(element, "loyaltyindex")),
        .availableCurrencyList = std::nullopt,
    };
    const Json* currencies = ownKey(element, "availablecurrencylist");
    if (currencies && currencies->is_array()) {
      std::vector<QString> texts;
      // Entries are kept one for one and untrimmed: 949 becomes "949", and a null becomes the text
      // "null" instead of being dropped.
      for (const Json& currency : *currencies) texts.push_back(textFormOf(&currency).value_or(QStringLiteral("null")));
      terminal.availableCurrencyList = std::move(texts);
    }
    out.push_back(std::move(terminal));
  }
  return out;
}

std::optional<QString> PavoDeviceInfoMapper::telephonyInfo() const {
  return textRule(deepFind(raw_, "telephonyinfo"));
}

std::optional<QString> PavoDeviceInfoMapper::ipInfo() const { return textRule(deepFind(raw_, "ipinfo")); }

std::optional<QString> PavoDeviceInfoMapper::customerSlipHeader() const {
  return textRule(deepFind(raw_, "customerslipheader"));
}

std::optional<RegisterDeviceMerchantInfo> PavoDeviceInfoMapper::merchantInfo() const {
  const Json* map = deepFind(raw_, "merchantinfo");
  // As with the terminal settings, a first hit that is not a map gives no merchant info.
  if (!map || !map->is_object()) return std::nullopt;
  return RegisterDeviceMerchantInfo{
      .invoiceTitle = textRule(ownKey(*map, "invoicetitle")),
      .invoiceAddressText = textRule(ownKey(*map, "invoiceaddresstext")),
  };
}

}  // namespace oklavo
