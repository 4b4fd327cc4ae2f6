#pragma once
// The sale and collection messages of the simulated back-end's sales and
// collection hubs, and the outcomes it pushes after a commit:
//
//   sales hub  "StartSale" from a till   the sale is started as over REST;
//                                         refused: "StartSaleFailed" back;
//                                         else "SaleStarted" back, and the
//                                         sales point's POS till (played here,
//                                         see `posAnswer`) takes the payment
//              "ConfirmSale"              the commit is booked in the ledger
//              "CancelSale" from a till   the refund of a paid sale: the
//                                         sales point's POS till (played here,
//                                         see `cancelAnswer`) cancels it on its
//                                         terminal and commits the cancel;
//                                         "CommittedCancelSale" goes back
//              "CommitCancelSale"         a cancel a POS till carried out is
//                                         booked; "CommittedCancelSale" goes
//                                         to the sales point's tills
//              "CommitCancelSuspendedSale"  an abandoned suspended sale is
//                                         booked; "CommittedCancelSuspendedSale"
//                                         goes back with the outcome
//   any booked commit (REST or hub)       the sale's basket is settled and
//                                         "SaleConfirmed" pushed to the sales
//                                         hub connections
//   collection hub "InitiateInvoiceCollection"  a collection is created and
//                                         "InitiatedInvoiceCollection" pushed
//                  "ConfirmCollection"    the outcome is booked and
//                                         "CollectionConfirmed" pushed
//   POST /App/Party/CommitInvoiceCollection     the same booking over REST
//
// A collection is booked once; a second outcome is refused with
// "Error.CollectionAttemptAlreadyFinalized".

#include <QObject>
#include <QString>
#include <QStringList>
#include <chrono>
#include <functional>
#include <vector>
#include <map>
#include <memory>
#include <optional>

#include "testing/backend/backend_server.h"
#include "testing/backend/sim_basket.h"
#include "testing/backend/sim_hubs.h"
#include "testing/backend/sim_sales_ledger.h"

namespace oklavo::sim {

struct SimCollection {
  QString id;
  QString owner;
  double amount = 0;
  QStringList invoiceIds;
  int collectionType = 1;
  // The party and description of a collection against a party's account;
  // empty when the initiator named none.
  QString partyId;
  QString description;
  // The message id of the hub message that started it; its confirmation
  // names it back.
  QString requestMessageId;
  // The booked outcome; none while open.
  std::optional<bool> isSuccessPayment;
  int commitAttempts = 0;
};

class SimPaymentHubs : public QObject {
  Q_OBJECT

 public:
  // What the sales point's POS till does with a sale an external device
  // started over the sales hub.
  enum class PosAnswer {
    paid,            // takes the money and commits the sale as paid
    failed,          // commits the sale as failed (the customer did not pay)
    never,           // never answers
    forwardToTills,  // a real POS till is connected: "StartSale" is pushed to the sales point's tills
  };

  SimPaymentHubs(BackendServer& server, SimHubs& hubs, std::shared_ptr<SimBasketBook> book,
                 std::shared_ptr<SimSalesLedger> ledger, QObject* parent = nullptr);

  PosAnswer posAnswer = PosAnswer::paid;
  // What the sales point's POS till does with a collection an external
  // device started over the collection hub: by default the push goes to the
  // user's connections (a real POS till takes it). `paid` and `failed` play
  // the POS till (the outcome is booked and "CollectionConfirmed" pushed to
  // the starter), `never` leaves it open.
  PosAnswer collectionPosAnswer = PosAnswer::forwardToTills;
  // How many times the played POS till's confirmation is pushed (a hub that
  // delivers it twice).
  int collectionConfirmations = 1;

  // What the sales point's POS till does with a refund an external device
  // asked for over the sales hub ("CancelSale").
  enum class CancelAnswer {
    cancelled,  // cancels the sale and commits it: "CommittedCancelSale" with success
    refused,    // the terminal left the sale standing: "CommittedCancelSale" without success
    held,       // no answer until `releaseHeldCancels`
  };
  CancelAnswer cancelAnswer = CancelAnswer::cancelled;
  // Refunds waiting under `CancelAnswer::held`.
  int heldCancelCount() const { return int(heldCancels_.size()); }
  // Answers the held refunds, oldest first, as cancelled or refused;
  // returns how many there were.
  int releaseHeldCancels(bool cancelled = true);

  // How long the played POS till takes.
  std::chrono::milliseconds posDelay{20};
  // Pushes "SaleConfirmed" after every booked commit.
  bool pushSaleOutcomes = true;

  const std::map<QString, SimCollection>& collections() const { return collections_; }
  // An open collection, as if an external device had initiated it.
  QString openCollection(const QString& owner, double amount);
  void describeCollection(const QString& id, const QString& partyId, const QStringList& invoiceIds, int collectionType,
                          const QString& description);
  // Called once per collection, when its first outcome is booked.
  std::vector<std::function<void(const SimCollection&)>> onCollectionBooked;
  // Called once per sale of the basket book committed as paid, after its
  // basket was settled.
  std::vector<std::function<void(const SimSale&)>> onSalePaid;
  // Messages the sales hub pushed for a sale, by type.
  int pushedCount(const QString& type) const;

 private:
  std::optional<QString> salesMessage(const QString& owner, const Json& envelope);
  std::optional<QString> collectionMessage(const QString& owner, const Json& envelope);
  void startSale(const QString& owner, const Json& payload);
  // The refund of a sale an external device asked for; the refusal's
  // error code, or none.
  std::optional<QString> requestCancel(const QString& owner, const Json& payload);
  // The played POS till's outcome of a refund, booked and pushed back.
  void answerCancel(const QString& owner, const QString& saleRefId, bool cancelled);
  void onBooked(const SimSaleCommit& commit);
  // The till (its Authorization value) that started the sale; a sale's
  // confirmation goes to it only.
  QString starterOf(const QString& saleId) const;
  // "SaleConfirmed" to the starter (every till when empty) and to the till
  // that confirmed it, when that is another one.
  void pushSaleConfirmed(const QString& starter, const QString& confirmer, Json push);
  // Books a collection outcome; the refusal's error code, or none.
  std::optional<QString> bookCollection(const QString& collectionId, bool success);
  void pushLater(SimHub hub, const QString& owner, const QString& type, Json payload,
                 std::chrono::milliseconds delay = std::chrono::milliseconds(0));

  BackendServer& server_;
  SimHubs& hubs_;
  std::shared_ptr<SimBasketBook> book_;
  std::shared_ptr<SimSalesLedger> ledger_;
  std::map<QString, SimCollection> collections_;
  std::map<QString, int> pushed_;
  struct HeldCancel {
    QString owner;
    QString saleRefId;
  };
  std::vector<HeldCancel> heldCancels_;
  // The ConfirmSale being booked: its message id answers as the operation id.
  std::optional<QString> confirmingMessageId_;
  // The till whose ConfirmSale is being booked.
  std::optional<QString> confirmingOwner_;
  int nextCollection_ = 1;
};

// Hooks the messages into the hubs and the ledger; lives as long as the
// server (its child).
SimPaymentHubs& registerPaymentHubs(BackendServer& server, SimHubs& hubs, std::shared_ptr<SimBasketBook> book,
                                    std::shared_ptr<SimSalesLedger> ledger);

}  // namespace oklavo::sim
