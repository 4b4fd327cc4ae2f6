#include "core/till_link/card_collection_records.h"
#include "core/model/json_read.h"

#include <QJsonDocument>
#include <nlohmann/json.hpp>

namespace oklavo {

namespace {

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
  return QStringLiteral("indeterminate");
}

std::optional<CardCollectionStatus> cardCollectionStatusFromName(const QString& name) {
  for (const auto& [value, text] : kNames) {
    if (name == QLatin1String(text)) return value;
  }
  return std::nullopt;
}

Json CardCollectionOutcome::toJson() const {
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
                               {"invoice_date", invoice.invoiceDate.toString(Qt::ISODate).toStdString()}});
  }
  const QByteArray meta = QJsonDocument::fromVariant(metadata).toJson(QJsonDocument::Compact);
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

}  // namespace oklavo
