/*
 * Turns the pairing data into the JSON text of a QR code and back. encode writes the fields as
 * they are, while tryParse is the strict side: it checks the scanned text member by member and
 * yields a payload only when each check has passed.
 */
#include "core/till_link/pairing_qr_payload.h"

#include <QString>
#include <nlohmann/json.hpp>

#include "core/model/wire_values.h"
#include "core/utils/json_fwd.h"
#include "core/utils/json_limits.h"

namespace oklavo {

namespace {
constexpr const char* pairingQrKind = "oklavo-pair";

qsizetype utf16Length(const std::string& text) { return QString::fromStdString(text).size(); }
}  // namespace

std::string PairingQrPayload::encode() const {
  Json record = Json::object();
  record["k"] = pairingQrKind;
  record["v"] = 1;
  record["d"] = deviceId;
  record["n"] = name;
  record["s"] = secret;
  // Without the replace handler, dump would throw on bytes that are not UTF-8; here they become
  // U+FFFD.
  return record.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

std::optional<PairingQrPayload> PairingQrPayload::tryParse(std::string_view scanned) {
  const std::optional<Json> parsed = parseJsonLimited<Json>(scanned, JsonLimits{8, 4096});
  if (!parsed || !parsed->is_object()) return std::nullopt;
  const Json& r = *parsed;
  const auto text = [&](const char* key) -> const std::string* {
    const auto it = r.find(key);
    return it != r.end() && it->is_string() ? &it->get_ref<const std::string&>() : nullptr;
  };
  const std::string* kind = text("k");
  if (!kind || *kind != pairingQrKind) return std::nullopt;
  const auto v = r.find("v");
  // The comparison is numeric, so 1.0 passes like 1, while the string "1" does not.
  if (v == r.end() || !v->is_number() || *v != 1) return std::nullopt;
  const std::string* d = text("d");
  if (!d || d->empty()) return std::nullopt;
  const std::string* n = text("n");
  // Measured before the trimming below: 60 letters with 5 spaces around them make 65 units and are
  // refused.
  if (!n || utf16Length(*n) > 64) return std::nullopt;
  // Shown to the cashier ("... eşleşti.") and kept with the pairing: without
  // bidirectional controls, like every name the till shows.
  const QString trimmed = withoutBidiControls(QString::fromStdString(*n)).trimmed();
  if (trimmed.isEmpty()) return std::nullopt;
  const std::string* s = text("s");
  if (!s || utf16Length(*s) < 32) return std::nullopt;
  return PairingQrPayload{*d, trimmed.toStdString(), *s};
}

}  // namespace oklavo
