#pragma once
// A linked till's payment runs on its master: the gateway hands the
// payment to the master over the link (PAYMENT_REQUEST, answered by one
// PAYMENT_RESULT) and turns every link outcome into a payment result the
// payment flow shows. It never throws for link problems.
//
// The request is re-sent with the same request id 20 s after it was sent
// and then every 5 s until the answer comes, over whatever session is live
// (the master answers repeats of one request id from its record and never
// runs them twice); there is no overall limit.
//
// One basket is never paid twice: before the first send the basket's
// request id is kept in the open-payment store, and it stays there until
// the master gave a definite answer. A later payment of the same basket
// (after a lost link, or after this till restarted) sends that same request
// id again, so the master joins the payment still running, or gives the
// result it already has, instead of starting a second one. An answer that
// the master cannot tell ("request_state_unknown": it lost track of the
// payment) reaches the cashier as the uncertain-state text, and the basket
// is released: the cashier checks on the master before paying it again.

#include <QCoroTask>
#include <QString>
#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <optional>

#include "core/payment_flow/payment_flow_ports.h"
#include "core/till_link/link_payload_records.h"
#include "core/till_link/slave/slave_master_link.h"
#include "core/utils/task_chain.h"

namespace oklavo {

class CacheService;

// The payments of this till's baskets that were handed to the master and
// whose outcome is still open, one per basket. Kept across restarts.
class SlaveOpenPaymentStore {
 public:
  struct Claim {
    QString requestId;
    // No open payment of the basket was stored: the given id is now its own.
    bool fresh = false;
    // False when a fresh claim could not be stored.
    bool stored = true;
  };
  virtual ~SlaveOpenPaymentStore() = default;
  // The request id of the basket's open payment, or (stored now) `freshId`.
  virtual QCoro::Task<Claim> claim(QString basketId, QString freshId) = 0;
  // Forgets the basket's open payment when it is still that request.
  virtual QCoro::Task<void> settle(QString basketId, QString requestId) = 0;
};

// The open payments in the settings, under "local_network_slave_open_payments"
// as a list of {"basket_id", "request_id"}. Claims and settles run one after
// another, so two payments of one basket always get one request id.
class SettingsOpenPaymentStore final : public SlaveOpenPaymentStore {
 public:
  static inline const QString kKey = QStringLiteral("local_network_slave_open_payments");

  explicit SettingsOpenPaymentStore(std::shared_ptr<CacheService> settings);

  QCoro::Task<Claim> claim(QString basketId, QString freshId) override;
  QCoro::Task<void> settle(QString basketId, QString requestId) override;

 private:
  QCoro::Task<std::map<QString, QString>> read();
  QCoro::Task<bool> write(std::map<QString, QString> open);

  std::shared_ptr<CacheService> settings_;
  TaskChain chain_;
};

class SlavePaymentGateway final : public MasterTillPayment {
 public:
  static constexpr std::chrono::milliseconds kResendAfter{20000};
  static constexpr std::chrono::milliseconds kResendEvery{5000};

  // `newRequestId` gives a random UUID (version 4) when unset.
  SlavePaymentGateway(std::shared_ptr<SlaveMasterLink> link, std::shared_ptr<SlaveOpenPaymentStore> open,
                      std::function<QString()> newRequestId = {});

  // The link to the master is connected.
  bool isConnected() const override;
  QCoro::Task<MasterPaymentResult> pay(MasterPaymentRequest request) override;

  // The link's own records, for the payment's one request.
  QCoro::Task<PaymentResultPayload> payOnLink(PaymentRequestPayload request);

  static PaymentRequestPayload payloadOf(const MasterPaymentRequest& request);
  // What the cashier sees when the link request ended without an answer.
  static PaymentResultPayload failureResult(const LinkRequestFailed& failure);
  static MasterPaymentResult resultOf(const PaymentResultPayload& result);

 private:
  std::shared_ptr<SlaveMasterLink> link_;
  std::shared_ptr<SlaveOpenPaymentStore> open_;
  std::function<QString()> newRequestId_;
};

}  // namespace oklavo
