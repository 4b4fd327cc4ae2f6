#pragma once
// What pressing the collection form's primary button does: a cash
// collection, a bank-transfer collection, a payment to the party, or a card
// collection (through the collection hub, where another device of the sales
// point takes the card, or on this till's own terminal). Each way checks
// the form, records the money on the back-end and tells the cashier; the
// form closes with true once money was recorded.
//
// Money is never taken twice: a card collection whose outcome is not known
// leaves the form open with a warning not to pay again; the wait for the
// hub's confirmation ends only on the confirmation of this collection, or
// after a time limit with that warning.

#include <QCoroTask>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>

#include "core/customer/customer_detail_service.h"
#include "core/till_link/slave_collection_gateway.h"
#include "core/utils/clock.h"
#include "feature/collection/service/card_collection_device_runner.h"
#include "feature/collection/service/collection_confirmation_wait.h"
#include "feature/collection/view/collection_form_model.h"

namespace oklavo::collection {

struct CollectionSubmissionDeps {
  std::shared_ptr<CustomerDetailService> details;
  std::shared_ptr<CardCollectionDeviceRunner> runner;
  // The confirm dialog: true only when the cashier confirmed.
  std::function<QCoro::Task<bool>(QString title, QString message)> confirm;
  std::function<void(QString)> successDialog;
  std::function<void(QString)> warningDialog;
  std::function<void(QString)> successToast;
  std::function<void(QString)> errorToast;
  // The dialog a hub card collection waits behind, and its end.
  std::function<void()> showPaymentWaiting;
  std::function<void()> dismissPaymentWaiting;
  // The card goes to another device over the collection hub.
  std::function<bool()> useHubPath;
  // InitiateInvoiceCollection on the hub; the message id it went with.
  std::function<QCoro::Task<QString>(QStringList invoiceIds, CollectionType type, std::optional<QString> description,
                                     QString partyId, double amount)>
      initiateOnHub;
  // This till works through a master till, which takes its cards through
  // the gateway (none while the till link offers none).
  std::function<bool()> linkedTill;
  std::shared_ptr<SlaveCollectionGateway> slaveGateway;
  // The back-end's text of an error code; none for an unknown code.
  std::function<std::optional<QString>(QString code)> errorCodeText;
  Clock* clock = nullptr;
  TimerSource* timers = nullptr;
  std::chrono::milliseconds hubTimeout = CollectionConfirmationWait::kDefaultTimeout;
};

class CollectionSubmission {
 public:
  explicit CollectionSubmission(CollectionSubmissionDeps deps) : deps_(std::move(deps)) {}

  QCoro::Task<SubmissionEnd> submit(CollectionFormSnapshot form, std::function<void(bool)> setSubmitting);

 private:
  QCoro::Task<SubmissionEnd> cash(CollectionFormSnapshot form, std::function<void(bool)> setSubmitting);
  QCoro::Task<SubmissionEnd> eft(CollectionFormSnapshot form, std::function<void(bool)> setSubmitting);
  QCoro::Task<SubmissionEnd> supplierPayment(CollectionFormSnapshot form, std::function<void(bool)> setSubmitting);
  QCoro::Task<SubmissionEnd> card(CollectionFormSnapshot form, std::function<void(bool)> setSubmitting);
  QCoro::Task<SubmissionEnd> cardOverHub(CollectionFormSnapshot form, double amount,
                                         std::function<void(bool)> setSubmitting);
  QCoro::Task<SubmissionEnd> cardOnTerminal(CollectionFormSnapshot form, double amount,
                                            std::function<void(bool)> setSubmitting);

  // The amount's problem told to the cashier; false when there is one.
  bool amountAccepted(const CollectionFormSnapshot& form, const std::optional<double>& amount, const QString& invalid);
  QString failedRecordMessage(const std::optional<ResponseMeta>& meta) const;

  CollectionSubmissionDeps deps_;
};

// The form's amount: the fixed one, else the typed text read.
std::optional<double> formAmount(const CollectionFormSnapshot& form);
// A record reply counts as done: a result, or a 200 meta without messages.
template <typename Reply>
bool recordSucceeded(const Reply& reply) {
  if (reply.result) return true;
  return reply.meta && reply.meta->statusCode == 200 && (!reply.meta->messages || reply.meta->messages->empty());
}

}  // namespace oklavo::collection
