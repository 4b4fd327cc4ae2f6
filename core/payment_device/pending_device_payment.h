#pragma once
// The durable record of one terminal payment that is not finished yet. It is
// written before the terminal app is opened and moved through a fixed
// lifecycle as the outcome becomes known and is committed, so that recovery
// after a crash knows what is left to do:
//
//   deviceLaunchPending -> deviceResultUnknown -> deviceTerminalAwaitingCommit
//     -> commitUnknown -> finalized -> (removed)
//
// The first two states are non-terminal (no terminal answer stored), the last
// three terminal (a terminal answer is stored). Its JSON form is schema
// version 2; the older form without a version is read too. Every reader and
// `toJson` validate and throw `JsonReadError` with the broken rule.

#include <QDateTime>
#include <QString>
#include <optional>

#include "core/payment_device/payment_device_result.h"
#include "core/payment_device/pending_payment_identity.h"
#include "core/utils/json_fwd.h"

namespace oklavo {

enum class PendingDevicePaymentMode { standalone, connected };

enum class PendingDevicePaymentLifecycle {
  deviceLaunchPending,
  deviceResultUnknown,
  deviceTerminalAwaitingCommit,
  commitUnknown,
  finalized,
};

// How a finished payment is committed to the back-end.
enum class PaymentDeviceFinalizationRoute { saleRest, salesHub, collectionRest, collectionHub };

QString pendingModeName(PendingDevicePaymentMode mode);
QString lifecycleName(PendingDevicePaymentLifecycle lifecycle);
QString finalizationRouteName(PaymentDeviceFinalizationRoute route);
std::optional<PendingDevicePaymentLifecycle> lifecycleFromName(const QString& name);
bool isTerminalLifecycle(PendingDevicePaymentLifecycle lifecycle);
QString toString(PendingDevicePaymentLifecycle lifecycle);
QString toString(PendingDevicePaymentMode mode);
QString toString(PaymentDeviceFinalizationRoute route);

struct PendingDevicePayment {
  static constexpr int kSchemaVersion = 2;

  int schemaVersion = kSchemaVersion;
  // For a collection the collection id.
  QString saleId;
  std::optional<QString> collectionId;
  QString operation = QStringLiteral("sale");
  QString orderNo;
  double amount = 0;
  QString gatewayId;
  PendingDevicePaymentMode mode = PendingDevicePaymentMode::standalone;
  PaymentDeviceFinalizationRoute finalizationRoute = PaymentDeviceFinalizationRoute::saleRest;
  QDateTime createdAt;
  QDateTime updatedAt;
  PendingDevicePaymentLifecycle lifecycle = PendingDevicePaymentLifecycle::deviceLaunchPending;
  std::optional<PaymentDeviceResult> result;
  std::optional<PaymentDeviceCommitData> commitData;
  std::optional<QDateTime> foregroundRequestedAt;
  std::optional<QDateTime> deviceBusyFlaggedAt;
  bool isSynthetic = false;
  // The terminal's answer that approved another amount than `amount`: what
  // it really took, kept until the cashier has settled it (never committed
  // as the sale's payment).
  std::optional<PaymentDeviceResult> anotherApproval;

  bool isCollection() const { return operation == QLatin1String("collection"); }
  PendingPaymentIdentity identity() const { return {collectionId, operation, saleId}; }

  // The records the system creates (lifecycle and route as the payment mode asks).
  static PendingDevicePayment forSale(QString saleId, double amount, QString gatewayId,
                                      PendingDevicePaymentMode mode, QDateTime now);
  static PendingDevicePayment forCollection(QString collectionId, QString orderNo, double amount,
                                            QString gatewayId, PendingDevicePaymentMode mode, QDateTime now);
  // Made by recovery for a sale it found unfinished, for the gateway of the
  // till's own terminal integration.
  static PendingDevicePayment synthetic(QString saleId, QDateTime now, QString gatewayId = QStringLiteral("pavo"));

  // The first broken validity rule, or none.
  std::optional<QString> validationError() const;
  void validate() const;

  Json toJson() const;
  static PendingDevicePayment fromJson(const Json& json);
  static PendingDevicePayment fromLegacyJson(const Json& json);

  // A copy with a new lifecycle, result, commit data and update time; the
  // foreground and busy times are replaced only when given.
  PendingDevicePayment withLifecycle(PendingDevicePaymentLifecycle next, std::optional<PaymentDeviceResult> result,
                                     std::optional<PaymentDeviceCommitData> commitData, QDateTime now,
                                     std::optional<QDateTime> foregroundRequestedAt = {},
                                     std::optional<QDateTime> deviceBusyFlaggedAt = {}) const;
  PendingDevicePayment clearForegroundRequested(QDateTime now) const;

  bool operator==(const PendingDevicePayment&) const = default;
};

// Dates as stored: local time, ISO 8601 extended form, milliseconds, no zone.
QString pendingDateText(const QDateTime& time);
// A stored date read back: ISO 8601 with milliseconds, else without; invalid
// when it is neither.
QDateTime pendingDateFromText(const QString& text);

}  // namespace oklavo
