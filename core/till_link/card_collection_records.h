#pragma once
// One card collection on a payment terminal and its outcome: what the
// collection form hands to the terminal of this till (or of the master till
// it is linked to) and what comes back. The JSON forms are the till link's
// "COLLECTION_REQUEST" and "COLLECTION_RESULT" payloads.

#include <QString>
#include <QVariantMap>
#include <optional>
#include <vector>

#include "core/payment_device/payment_device_requests.h"
#include "core/utils/json_fwd.h"

namespace oklavo {

enum class CardCollectionStatus { success, cancelled, failed, indeterminate, busy, unavailable, unsupported };
QString cardCollectionStatusName(CardCollectionStatus status);
std::optional<CardCollectionStatus> cardCollectionStatusFromName(const QString& name);

struct CardCollectionOutcome {
  CardCollectionStatus status = CardCollectionStatus::indeterminate;
  std::optional<QString> rawCode;
  std::optional<QString> message;
  // The card was charged but the back-end did not book the collection: the
  // pending record keeps the charge until it is booked.
  bool chargeNotBooked = false;

  Json toJson() const;
  // None for an unknown status; raw code and message only when texts.
  static std::optional<CardCollectionOutcome> fromJson(const Json& json);
  bool operator==(const CardCollectionOutcome&) const = default;
};

struct CardCollectionDeviceRequest {
  QString collectionId;
  QString partyId;
  double amount = 0;
  QString orderNo;
  QString description;
  std::vector<PaymentDeviceInvoiceData> invoices;
  QVariantMap metadata;

  Json toJson() const;
  // None unless the ids are non-empty texts, the amount a number above 0,
  // order number and description texts, and every invoice object has a
  // text number and an ISO-8601 date-time (elements that are not objects
  // are skipped); metadata that is not an object reads as empty.
  static std::optional<CardCollectionDeviceRequest> tryParse(const Json& payload);
  bool operator==(const CardCollectionDeviceRequest&) const = default;
};

}  // namespace oklavo
