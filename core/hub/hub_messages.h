#pragma once
// The envelope every persistent-hub device message travels in:
// {"messageId", "type", "payload", "timestamp"}, with a message id in the
// layout of a version-4 UUID and a UTC ISO-8601 time stamp. The sales and
// collection hubs use `SalesPersistentMessage`, the basket hub
// `BasketPersistentMessage`; both read and write by the same rules.
//
// Reading: "messageId", "type" and "timestamp" must each be a text or
// missing (null counts as missing, giving the empty text); any other kind
// throws `JsonReadError`. The time stamp is kept as sent, microseconds
// included. "payload" is taken unchanged.

#include <QDateTime>
#include <QString>
#include <chrono>
#include <map>
#include <nlohmann/json.hpp>
#include <optional>
#include <vector>

#include "core/enum/payment_type.h"
#include "core/enum/pos_integration_type.h"
#include "core/utils/clock.h"
#include "core/utils/json_fwd.h"

namespace oklavo::hub {

// The kind of a received value as the receivers' log lines name it
// ("Null", "bool", "String", "List", "int", "double", "Object").
QString runtimeTypeName(const Json& value);

// The value under `key` in a payload object, else under the same key with
// its first letter in upper case (the back-end sends either form); with
// `nullIsMissing` a null value counts as missing. Null for a non-object.
const Json* camelOrPascal(const Json& object, const char* key, bool nullIsMissing);

struct PersistentMessage {
  QString messageId;
  QString type;
  std::optional<Json> payload;
  QString timestamp;

  Json toJson() const;
  static PersistentMessage fromJson(const Json& json);
  // A new message of this type with a fresh id and the current time.
  static PersistentMessage create(const QString& type, std::optional<Json> payload, const Clock* clock = nullptr);
  // 8-4-4-4-12 lower-case hex digits, "4" first in the third group, one of
  // 8, 9, a, b first in the fourth.
  static QString generateMessageId();
  // UTC, milliseconds, microseconds only when not zero, "Z".
  static QString timestampOf(const QDateTime& time, int extraMicroseconds = 0);
};

struct SalesPersistentMessage : PersistentMessage {
  SalesPersistentMessage() = default;
  explicit SalesPersistentMessage(PersistentMessage m) : PersistentMessage(std::move(m)) {}
  static SalesPersistentMessage fromJson(const Json& json) { return SalesPersistentMessage(PersistentMessage::fromJson(json)); }

  static SalesPersistentMessage startSale(Json payload);
  static SalesPersistentMessage confirmSale(Json payload);
  static SalesPersistentMessage paymentInProgress(std::optional<QString> saleId, std::optional<QString> reasonCode,
                                                  const std::optional<QString>& message);
  static SalesPersistentMessage cancelSale(const QString& saleRef, std::optional<double> amount = std::nullopt,
                                           const std::optional<QString>& correlationId = std::nullopt);
  static SalesPersistentMessage commitCancelSale(std::optional<QString> saleId, bool isSuccess,
                                                 const std::optional<QString>& correlationId);
  static SalesPersistentMessage setSuspendedSale(std::vector<Json> sales, const std::optional<QString>& correlationId,
                                                 const std::optional<QString>& error);
  static SalesPersistentMessage commitCancelSuspendedSale(std::optional<QString> saleId, bool isSuccess,
                                                          const std::optional<QString>& orderNo,
                                                          const std::optional<QString>& correlationId);
  static SalesPersistentMessage selectSuspendedSale(std::optional<QString> saleId, const std::optional<QString>& orderNo,
                                                    const std::optional<QString>& correlationId);
  static SalesPersistentMessage cancelSuspendedSale(std::optional<QString> saleId, const std::optional<QString>& orderNo,
                                                    const std::optional<QString>& correlationId);
  static SalesPersistentMessage getSuspendedSale();
};

struct BasketPersistentMessage : PersistentMessage {
  BasketPersistentMessage() = default;
  explicit BasketPersistentMessage(PersistentMessage m) : PersistentMessage(std::move(m)) {}
  static BasketPersistentMessage fromJson(const Json& json) { return BasketPersistentMessage(PersistentMessage::fromJson(json)); }
  static BasketPersistentMessage create(const QString& type, std::optional<Json> payload) {
    return BasketPersistentMessage(PersistentMessage::create(type, std::move(payload)));
  }
};

// Message ids seen within the time to live (600 s). Every call first
// forgets the ids marked more than the time to live ago.
class MessageDedupCache {
 public:
  static constexpr std::chrono::seconds kTimeToLive{600};
  explicit MessageDedupCache(Clock* clock = nullptr, std::chrono::milliseconds ttl = kTimeToLive);
  bool hasSeen(const QString& messageId);
  void markSeen(const QString& messageId);
  std::size_t size() const { return seen_.size(); }

 private:
  void purge();
  Clock& clock_;
  qint64 ttlMs_;
  std::map<QString, qint64> seen_;
};

struct PartialPaymentPart {
  double amount = 0;
  PaymentType paymentType = PaymentType::cash;
  bool operator==(const PartialPaymentPart&) const = default;
};

// The payload of a received "StartSale".
struct StartSaleHubPayload {
  QString id;
  double totalAmount = 0;
  Json saleExportDto;
  std::optional<PaymentType> paymentType;
  std::optional<PosIntegrationType> paymentProvider;
  std::optional<std::vector<PartialPaymentPart>> partialParts;
  std::optional<QString> pendingPaymentSaleId;
  // The total or a planned payment's amount is negative or not a finite
  // number: nothing of this sale may be paid.
  bool amountsMalformed = false;

  // None unless the payload is an object whose "saleExportDto" (else
  // "SaleExportDto") is an object. Never throws.
  static std::optional<StartSaleHubPayload> tryParse(const Json& payload);
};

}  // namespace oklavo::hub
