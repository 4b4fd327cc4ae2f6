#pragma once
// The one durable pending terminal payment, kept in the settings store, and
// the short ledger of recently resolved payments. This is the only code that
// writes or removes the record. Every change is a compare-and-set on the
// record's identity and expected lifecycle, run one at a time on a
// process-wide queue, and answers with a result value instead of throwing.
//
// A stored text that cannot be read as a record blocks every change. It must
// not block every later payment, nor be forgotten while its payment may have
// been charged: `createIfEmpty` first hands it to the process's settler (the
// recovery, which sets it aside and asks the back-end and the terminal about
// the sale it names, as before a cashier's payment), and only without one
// copies the text next to the settings file, logs it and clears the slot
// itself (as `setAsideInvalid` does). Only a text that could be copied is
// cleared.

#include <QCoroTask>
#include <QString>
#include <functional>
#include <memory>
#include <optional>

#include "core/payment_device/pending_device_payment.h"
#include "core/utils/clock.h"

namespace oklavo {

class CacheService;

struct PendingRecordReadResult {
  enum class Kind { absent, valid, invalid };
  Kind kind = Kind::absent;
  std::optional<PendingDevicePayment> record;  // valid
  QString reason;                              // invalid

  static PendingRecordReadResult absent() { return {}; }
  static PendingRecordReadResult valid(PendingDevicePayment record) { return {Kind::valid, std::move(record), {}}; }
  static PendingRecordReadResult invalid(QString reason) { return {Kind::invalid, std::nullopt, std::move(reason)}; }
  bool isValid() const { return kind == Kind::valid; }
  bool operator==(const PendingRecordReadResult&) const = default;
};

struct PendingRecordCreateResult {
  enum class Kind { created, blocked, writeFailed };
  Kind kind = Kind::writeFailed;
  std::optional<PendingDevicePayment> record;      // created
  std::optional<PendingRecordReadResult> existing;  // blocked
  // created: an unreadable record that stood in the way was set aside first
  // (its reason).
  std::optional<QString> setAsideReason;
  bool operator==(const PendingRecordCreateResult&) const = default;
};

struct PendingRecordTransitionResult {
  enum class Kind { transitioned, blocked, writeFailed };
  Kind kind = Kind::blocked;
  std::optional<PendingDevicePayment> record;  // transitioned: as written
  bool operator==(const PendingRecordTransitionResult&) const = default;
};

enum class PendingRecordClearResult { cleared, blocked, removeFailed };

struct PendingRecordAuthoritativeResolveResult {
  enum class Kind { resolved, blocked, writeFailed };
  Kind kind = Kind::blocked;
  // resolved: `cleared` or `removeFailed`.
  PendingRecordClearResult clearResult = PendingRecordClearResult::blocked;
  bool operator==(const PendingRecordAuthoritativeResolveResult&) const = default;
};

struct PendingRecordSetAsideResult {
  // copyFailed: the text could not be copied, so it stays in the slot.
  enum class Kind { nothingToSetAside, setAside, copyFailed, clearFailed };
  Kind kind = Kind::nothingToSetAside;
  // Where the unreadable text was copied (empty when the copy failed).
  QString copyPath;
  QString reason;
  bool operator==(const PendingRecordSetAsideResult&) const = default;
};

QString toString(PendingRecordClearResult result);

class PaymentDevicePendingStore {
 public:
  static inline const QString kRecordKey = QStringLiteral("payment_device_pending_sale");
  static inline const QString kLedgerKey = QStringLiteral("payment_device_resolved_sale_ids");
  static constexpr int kLedgerSize = 5;

  // `asideFolder`: where an unreadable record is copied (the settings
  // folder when empty).
  explicit PaymentDevicePendingStore(std::shared_ptr<CacheService> settings, Clock* clock = nullptr,
                                     QString asideFolder = {});

  // Not queued: what is stored now.
  PendingRecordReadResult read() const;

  // Takes charge of an unreadable stored record before a new record is
  // created (true when it did; the store then never sets it aside itself).
  using UnreadableRecordSettler = std::function<QCoro::Task<bool>()>;
  static void setUnreadableRecordSettler(UnreadableRecordSettler settler);

  QCoro::Task<PendingRecordCreateResult> createIfEmpty(PendingDevicePayment record);
  QCoro::Task<PendingRecordTransitionResult> transition(PendingPaymentIdentity identity,
                                                        PendingDevicePaymentLifecycle expected,
                                                        PendingDevicePaymentLifecycle next,
                                                        std::optional<PaymentDeviceResult> result = {},
                                                        std::optional<PaymentDeviceCommitData> commitData = {},
                                                        bool markDeviceBusy = false,
                                                        std::optional<PaymentDeviceResult> anotherApproval = {});
  QCoro::Task<PendingRecordAuthoritativeResolveResult> resolveAuthoritatively(PendingPaymentIdentity identity,
                                                                              PendingDevicePaymentLifecycle expected,
                                                                              PaymentDeviceResult result);
  QCoro::Task<PendingRecordClearResult> clearFinalized(PendingPaymentIdentity identity);
  QCoro::Task<PendingRecordClearResult> clearUnresolved(PendingPaymentIdentity identity,
                                                       PendingDevicePaymentLifecycle expected);
  QCoro::Task<void> markForegroundRequested(QString saleId);
  QCoro::Task<void> clearForegroundRequested(PendingPaymentIdentity identity);
  // Keeps an unreadable stored record for diagnosis and empties the slot.
  QCoro::Task<PendingRecordSetAsideResult> setAsideInvalid();

  QCoro::Task<void> rememberResolved(PendingPaymentIdentity identity);
  bool wasRecentlyResolved(const QString& saleId) const;
  int resolvedLedgerCount() const;

 private:
  QDateTime now() const;
  // `read`, logging an unreadable record (the queued changes refuse it).
  PendingRecordReadResult readLogged() const;
  QCoro::Task<PendingRecordSetAsideResult> setAsideInvalidUnqueued();
  // False (logged) for a record that breaks a rule or a failed write.
  QCoro::Task<bool> writeRecord(const PendingDevicePayment& record);
  QCoro::Task<bool> removeRecord();
  // The record's last step, in the record queue's turn: the identity goes into
  // the ledger of resolved payments (logged with `origin`), then the record
  // is removed.
  QCoro::Task<PendingRecordClearResult> forgetFinalized(PendingPaymentIdentity identity, QString origin);
  QCoro::Task<void> rememberResolvedUnqueued(PendingPaymentIdentity identity);

  std::shared_ptr<CacheService> settings_;
  Clock* clock_;
  QString asideFolder_;
};

}  // namespace oklavo
