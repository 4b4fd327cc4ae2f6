/*
 * Writes card collection requests and outcomes as JSON for the till link and reads them back.
 * Reading returns none when a required part is missing or has the wrong type, while optional parts
 * fall back to empty. Status names pass through one table in both directions, so the sending and
 * the receiving side agree on them.
 */
#include "core/till_link/card_collection_records.h"
#include "core/model/json_read.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <nlohmann/json.hpp>

namespace oklavo {

namespace {

// A status missing here would be written as "indeterminate" and its own name refused on reading,
// so each new enum value needs a row.
constexpr std::pair<CardCollectionStatus, const char*> kNames[] = {
    {CardCollectionStatus::success, "success"},         {CardCollectionStatus::cancelled, "cancelled"},
    {CardCollectionStatus::failed, "failed"},           {CardCollectionStatus::indeterminate, "indeterminate"},
    {CardCollectionStatus::busy, "busy"},               {CardCollectionStatus::unavailable, "unavailable"},
    {CardCollectionStatus::unsupported, "unsupported"},
};

}  // namespace

QString cardCollectionStatusName(CardCollectionStatus status) {
  for (const auto& [value, name] : kNames) {
    if (value == status) return QString::fromLatin1(name);
  }
  // The fallback claims neither a charge nor a failure. Reading is stricter: an unknown name gives
  // none there.
  return QStringLiteral("indeterminate");
}

std::optional<CardCollectionStatus> cardCollectionStatusFromName(const QString& name) {
  for (const auto& [value, text] : kNames) {
    if (name == QLatin1String(text)) return value;
  }
  return std::nullopt;
}

Json CardCollectionOutcome::toJson() const {
  // `chargeNotBooked` is not written, so an outcome that has it set comes back with false and no
  // longer compares equal.
  return Json{{"status", cardCollectionStatusName(status).toStdString()},
              {"raw_code", jsonwrite::orNull(rawCode)},
              {"message", jsonwrite::orNull(message)}};
}

std::optional<CardCollectionOutcome> CardCollectionOutcome::fromJson(const Json& json) {
  if (!json.is_object()) return std::nullopt;
  const auto name = jsonread::textIfText(json, "status");
  if (!name) return std::nullopt;
  const auto status = cardCollectionStatusFromName(*name);
  if (!status) return std::nullopt;
  return CardCollectionOutcome{*status, jsonread::textIfText(json, "raw_code"), jsonread::textIfText(json, "message")};
}

Json CardCollectionDeviceRequest::toJson() const {
  Json invoiceList = Json::array();
  for (const PaymentDeviceInvoiceData& invoice : invoices) {
    invoiceList.push_back(Json{{"invoice_no", invoice.invoiceNo.toStdString()},
                               {"invoice_date", invoice.invoiceDate.toString(Qt::ISODateWithMs).toStdString()}});
  }
  const QByteArray meta = QJsonDocument::fromVariant(metadata).toJson(QJsonDocument::Compact);
  // With exceptions turned off, a failed parse yields a discarded value instead of throwing. That
  // case and anything but an object become {}, so the field is an object in every payload.
  Json metaJson = Json::parse(meta.toStdString(), nullptr, false);
  if (metaJson.is_discarded() || !metaJson.is_object()) metaJson = Json::object();
  return Json{{"collection_id", collectionId.toStdString()},
              {"party_id", partyId.toStdString()},
              {"amount", amount},
              {"order_no", orderNo.toStdString()},
              {"description", description.toStdString()},
              {"invoices", invoiceList},
              {"metadata", metaJson}};
}

std::optional<CardCollectionDeviceRequest> CardCollectionDeviceRequest::tryParse(const Json& payload) {
  if (!payload.is_object()) return std::nullopt;
  const auto collectionId = jsonread::textIfText(payload, "collection_id");
  const auto partyId = jsonread::textIfText(payload, "party_id");
  const auto orderNo = jsonread::textIfText(payload, "order_no");
  const auto description = jsonread::textIfText(payload, "description");
  const auto amount = payload.find("amount");
  // Order number and description may be empty, but the two ids may not. The negated comparison
  // refuses 0, negative amounts and also NaN, which a test for `<= 0` would let through.
  if (!collectionId || collectionId->isEmpty() || !partyId || partyId->isEmpty() || !orderNo || !description ||
      amount == payload.end() || !amount->is_number() || !(amount->get<double>() > 0)) {
    return std::nullopt;
  }
  CardCollectionDeviceRequest out{*collectionId, *partyId, amount->get<double>(), *orderNo, *description, {}, {}};
  if (const auto invoices = payload.find("invoices"); invoices != payload.end() && invoices->is_array()) {
    for (const Json& invoice : *invoices) {
      // A stray element such as 5 or null is passed over, but an object with a bad number or date
      // refuses the whole request.
      if (!invoice.is_object()) continue;
      const auto number = jsonread::textIfText(invoice, "invoice_no");
      if (!number) return std::nullopt;
      const auto date = invoice.find("invoice_date");
      // A missing date becomes empty text and a non-text one its JSON form, for example null
      // becomes "null". Neither parses as a date-time, so both end in the refusal below.
      const QString dateText = date == invoice.end() ? QString()
                               : date->is_string()   ? QString::fromStdString(date->get<std::string>())
                                                     : QString::fromStdString(date->dump());
      const QDateTime when = QDateTime::fromString(dateText, Qt::ISODateWithMs);
      // Qt reads a bare calendar day as midnight, which is valid, so the 'T' is demanded
      // separately to make sure that a time was given.
      if (!when.isValid() || !dateText.contains(QLatin1Char('T'))) return std::nullopt;
      out.invoices.push_back({*number, when});
    }
  }
  if (const auto metadata = payload.find("metadata"); metadata != payload.end() && metadata->is_object()) {
    out.metadata = QJsonDocument::fromJson(QByteArray::fromStdString(metadata->dump())).object().toVariantMap();
  }
  return out;
}

}  // namespace oklavo
