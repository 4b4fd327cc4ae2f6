/*
 * Connects the sales and collection hubs to the sales ledger, the basket book and the collections
 * kept here. Device messages arrive through the hubs' `onDeviceMessage`, and the returned text
 * fails the invocation while an empty optional completes it. Outcomes travel separately: bookings
 * reach `onBooked` or `bookCollection`, and the resulting messages leave through `pushLater`. The
 * configured answers and `posDelay` let timers stand in for a terminal that pays, fails or
 * cancels.
 */
#include "testing/backend/sim_payment_hubs.h"

#include "testing/backend/sim_sessions.h"

#include <QTimer>

#include <QPointer>
#include <algorithm>

namespace oklavo::sim {

namespace {

// Reads a string member and treats a non-object, a missing key and a value of another type alike
// as absent, so callers can pass a null payload without checking it first.
std::optional<QString> text(const Json& object, const char* key) {
  if (!object.is_object()) return std::nullopt;
  const auto it = object.find(key);
  if (it == object.end() || !it->is_string()) return std::nullopt;
  return toQString(*it);
}

// Accepts JSON booleans only: 1 or "true" counts as absent, which the callers answer with a
// validation error.
std::optional<bool> flag(const Json& object, const char* key) {
  if (!object.is_object()) return std::nullopt;
  const auto it = object.find(key);
  if (it == object.end() || !it->is_boolean()) return std::nullopt;
  return it->get<bool>();
}

}  // namespace

SimPaymentHubs::SimPaymentHubs(BackendServer& server, SimHubs& hubs, std::shared_ptr<SimBasketBook> book,
                               std::shared_ptr<SimSalesLedger> ledger, QObject* parent)
    : QObject(parent), server_(server), hubs_(hubs), book_(std::move(book)), ledger_(std::move(ledger)) {
  // The handler set earlier is kept, but it is asked only about hubs other than sales and
  // collection.
  auto previous = hubs_.onDeviceMessage;
  hubs_.onDeviceMessage = [this, previous](SimHub hub, const QString& owner, const Json& envelope) -> std::optional<QString> {
    if (hub == SimHub::sales) return salesMessage(owner, envelope);
    if (hub == SimHub::collection) return collectionMessage(owner, envelope);
    return previous ? previous(hub, owner, envelope) : std::nullopt;
  };
  if (ledger_) {
    // The ledger is shared and may outlive this object, so its hook holds a guarded pointer and
    // does nothing once the object is gone.
    QPointer<SimPaymentHubs> self(this);
    ledger_->onBooked.push_back([self](const SimSaleCommit& commit) {
      if (self) self->onBooked(commit);
    });
  }
  server_.route(QStringLiteral("POST"), QStringLiteral("/App/Party/CommitInvoiceCollection"), [this](const SimRequest& r) {
    // A bearer token of a live session, as every user call needs.
    const QString authorization = r.header(QStringLiteral("Authorization")).value_or(QString()).trimmed();
    if (!authorization.startsWith(QStringLiteral("Bearer ")) ||
        !SimSessions::of(server_).userOfToken(authorization.mid(7).trimmed()))
      return SimBasketBook::refuse(QStringLiteral("Error.Unauthorized"), 401);
    // A request without JSON is read as an empty object and fails the field check below instead of
    // needing a case of its own.
    const Json body = r.json ? *r.json : Json::object();
    const auto id = text(body, "CollectionId");
    const auto success = flag(body, "IsSuccessPayment");
    if (!id || !success) {
      return SimBasketBook::refuse(QStringLiteral("Error.ValidationError"), 400,
                                   QStringLiteral("CollectionId ve IsSuccessPayment zorunludur."));
    }
    if (const auto refused = bookCollection(*id, *success)) return SimBasketBook::refuse(*refused, 400);
    // A collection an external device started over the hub waits for it.
    const SimCollection& booked = collections_.at(*id);
    if (!booked.requestMessageId.isEmpty()) {
      pushLater(SimHub::collection, booked.owner, QStringLiteral("CollectionConfirmed"),
                Json{{"collectionId", toJson(*id)},
                     {"requestMessageId", toJson(booked.requestMessageId)},
                     {"isSuccessPayment", *success}});
    }
    // A party account reply: the movement lives in the account ledger.
    return SimBasketBook::answer(nullptr);
  });
}

// Counts pushes that have gone out, not those still waiting on their timer, so a test has to let
// the event loop run before reading it.
int SimPaymentHubs::pushedCount(const QString& type) const {
  const auto it = pushed_.find(type);
  return it == pushed_.end() ? 0 : it->second;
}

// Sends through a timer, so even without a delay the push leaves from the event loop, after the
// current handler has returned. The arguments are captured by value because the caller's variables
// are gone by then. An empty `owner` addresses every connection of the hub.
void SimPaymentHubs::pushLater(SimHub hub, const QString& owner, const QString& type, Json payload,
                               std::chrono::milliseconds delay) {
  QPointer<SimPaymentHubs> self(this);
  QTimer::singleShot(delay, this, [self, hub, owner, type, payload = std::move(payload)] {
    if (!self) return;
    ++self->pushed_[type];
    self->hubs_.push(hub, owner, type, payload);
  });
}

// ---------------------------------------------------------------- sales hub

std::optional<QString> SimPaymentHubs::salesMessage(const QString& owner, const Json& envelope) {
  const QString type = text(envelope, "type").value_or(QString());
  // A missing payload becomes null, which `text` and `flag` read as having no fields.
  const Json payload = envelope.contains("payload") ? envelope["payload"] : Json(nullptr);
  if (type == QLatin1String("StartSale")) {
    if (!payload.is_object()) return QStringLiteral("Error.ValidationError");
    startSale(owner, payload);
    return std::nullopt;
  }
  if (type == QLatin1String("ConfirmSale")) {
    if (!ledger_ || !text(payload, "saleId") || !flag(payload, "isSuccessPayment")) {
      return QStringLiteral("Error.ValidationError");
    }
    // Set only around `commit`, so that `onBooked`, when the ledger calls it from there, can name
    // this message as the operation and its sender as the confirmer. Both are cleared right after,
    // or a later booking from a timer would be credited to this till.
    confirmingMessageId_ = text(envelope, "messageId");
    confirmingOwner_ = owner;
    const SimSalesLedger::CommitOutcome outcome = ledger_->commit(payload);
    confirmingMessageId_.reset();
    confirmingOwner_.reset();
    if (outcome == SimSalesLedger::CommitOutcome::unknownSale) return QStringLiteral("Error.SaleNotFound");
    if (outcome == SimSalesLedger::CommitOutcome::conflicting) return QStringLiteral("Error.SaleAlreadyCommitted");
    if (outcome == SimSalesLedger::CommitOutcome::repeated && pushSaleOutcomes) {
      // The same outcome again: the back-end answers it again.
      const SimSaleCommit* booked = ledger_->committed(*text(payload, "saleId"));
      Json push = {{"saleId", toJson(booked->saleId)},
                   {"isCompletedSale", true},
                   {"isSuccessPayment", booked->isSuccessPayment},
                   {"operationId", toJson(text(envelope, "messageId").value_or(QString()))},
                   {"isTerminal", true},
                   {"status", booked->isSuccessPayment ? 2 : 1}};
      pushSaleConfirmed(starterOf(booked->saleId), owner, std::move(push));
    }
    return std::nullopt;
  }
  if (type == QLatin1String("CancelSale")) return requestCancel(owner, payload);
  const bool suspendedCancel = type == QLatin1String("CommitCancelSuspendedSale");
  if (suspendedCancel || type == QLatin1String("CommitCancelSale")) {
    // The till with the terminal reports a cancel it carried out (or failed
    // to), of a sale or of a suspended sale it abandoned: a done one is
    // booked as over REST, and the outcome goes back to the sales point's
    // tills (of a sale to all of them).
    const std::optional<QString> saleId = text(payload, "saleId");
    const std::optional<bool> success = flag(payload, "isSuccess");
    if (!ledger_ || !saleId || saleId->isEmpty() || !success) return QStringLiteral("Error.ValidationError");
    // A failed cancel leaves the ledger untouched, but its result is still pushed below.
    if (*success) {
      // The back-end knows the sale by its bare id ("s-41" on the terminal is 41).
      const QString bare = SimSalesLedger::bare(*saleId);
      if (suspendedCancel) {
        ledger_->cancelSuspended(bare);
      } else {
        ledger_->cancel(bare);
      }
      ledger_->setStatus(bare, suspendedCancel ? 5 : 3);
    }
    // The push carries the id as the till sent it, so a till that reported "s-41" gets "s-41" back
    // although the ledger worked with "41". The empty owner sends a sale's cancel to all, while a
    // suspended sale's goes to its reporter.
    pushLater(SimHub::sales, suspendedCancel ? owner : QString(),
              suspendedCancel ? QStringLiteral("CommittedCancelSuspendedSale") : QStringLiteral("CommittedCancelSale"),
              Json{{"saleId", toJson(*saleId)}, {"isSuccess", *success}});
    return std::nullopt;
  }
  // Other sale messages ("PaymentInProgress") are taken as they are.
  return std::nullopt;
}

// Success here means only that the request was accepted. Whether the sale was really cancelled
// follows later as "CommittedCancelSale", from the timer or from `releaseHeldCancels`.
std::optional<QString> SimPaymentHubs::requestCancel(const QString& owner, const Json& payload) {
  // {saleRefId, amount, correlationId}, or the bare reference.
  const std::optional<QString> saleRefId =
      payload.is_string() ? std::optional<QString>(toQString(payload)) : text(payload, "saleRefId");
  if (!ledger_ || !saleRefId || saleRefId->trimmed().isEmpty()) return QStringLiteral("Error.ValidationError");
  const QString bare = SimSalesLedger::bare(saleRefId->trimmed());
  if (!ledger_->detailOf(bare)) return QStringLiteral("Error.SaleNotFound");
  switch (cancelAnswer) {
    case CancelAnswer::held:
      // Keeps the reference as it was sent, since the later answer has to repeat it in that form.
      heldCancels_.push_back({owner, *saleRefId});
      return std::nullopt;
    case CancelAnswer::cancelled:
    case CancelAnswer::refused: {
      // The answer is fixed when the request arrives, so changing `cancelAnswer` during the delay
      // affects later requests only.
      const bool cancelled = cancelAnswer == CancelAnswer::cancelled;
      QPointer<SimPaymentHubs> self(this);
      const QString ref = *saleRefId;
      QTimer::singleShot(posDelay, this, [self, owner, ref, cancelled] {
        if (self) self->answerCancel(owner, ref, cancelled);
      });
      return std::nullopt;
    }
  }
  return std::nullopt;
}

void SimPaymentHubs::answerCancel(const QString& owner, const QString& saleRefId, bool cancelled) {
  const QString bare = SimSalesLedger::bare(saleRefId.trimmed());
  // Only a completed sale is refunded (one already cancelled is not
  // cancelled again): otherwise the terminal refuses.
  const bool done = cancelled && ledger_ && ledger_->statusOf(bare) == std::optional<int>(2);
  if (done) {
    ledger_->cancel(bare);
    ledger_->setStatus(bare, 3);
  }
  pushLater(SimHub::sales, owner, QStringLiteral("CommittedCancelSale"),
            Json{{"saleId", toJson(saleRefId)}, {"isSuccess", done}});
}

int SimPaymentHubs::releaseHeldCancels(bool cancelled) {
  std::vector<HeldCancel> held;
  // Empties the member before answering, so each held request is answered once and a second call
  // returns 0 unless new ones have come in.
  held.swap(heldCancels_);
  for (const HeldCancel& h : held) answerCancel(h.owner, h.saleRefId, cancelled);
  return int(held.size());
}

// Runs the hub's start through the server's own REST route, so both ways of starting a sale share
// one set of checks and bookings. The sender's "Authorization" value goes along as the header,
// which makes the sale belong to the same user.
void SimPaymentHubs::startSale(const QString& owner, const Json& payload) {
  SimRequest request;
  request.method = QStringLiteral("POST");
  request.path = QStringLiteral("/App/Sale/StartSale");
  request.encodedPath = request.path;
  request.headers.emplace_back(QStringLiteral("Authorization"), owner);
  request.json = payload;
  const std::string dumped = payload.dump();
  request.body = QByteArray(dumped.data(), qsizetype(dumped.size()));
  const SimResponse answer = server_.handle(request);
  // Stays empty when the answer is not valid JSON; the check below then reports a failed start
  // instead of letting the exception escape.
  std::optional<Json> body;
  try {
    body = Json::parse(std::string(answer.body.constData(), std::size_t(answer.body.size())));
  } catch (const std::exception&) {
  }
  const QString basketId = text(payload, "basketId").value_or(QString());
  if (answer.status >= 400 || !body || !body->is_object() || !(*body)["result"].is_object()) {
    // The basket id is always included, even if empty, while the reason code and message are added
    // only when the REST answer has them.
    Json failed = {{"basketId", toJson(basketId)}};
    if (body && body->is_object() && (*body)["meta"].is_object()) {
      const Json& meta = (*body)["meta"];
      if (meta.contains("errorCode") && meta["errorCode"].is_string()) failed["reasonCode"] = meta["errorCode"];
      if (meta.contains("messages") && meta["messages"].is_array() && !meta["messages"].empty()) {
        failed["message"] = meta["messages"][0].value("message", Json(nullptr));
      }
    }
    pushLater(SimHub::sales, owner, QStringLiteral("StartSaleFailed"), std::move(failed));
    return;
  }
  const Json result = (*body)["result"];
  const QString saleId = text(result, "id").value_or(QString());
  // Queued before the terminal's answer is considered, so the device is told the sale id whichever
  // `posAnswer` is set.
  pushLater(SimHub::sales, owner, QStringLiteral("SaleStarted"), Json{{"saleId", toJson(saleId)}});
  // With `never` the sale just stays open. Forwarding leaves the outcome to a till's
  // "ConfirmSale", and only the other two answers continue to the timer below.
  switch (posAnswer) {
    case PosAnswer::never: return;
    case PosAnswer::forwardToTills:
      // The sale goes to the sales point's tills (this back-end serves one
      // sales point): the POS till takes it, other clients leave it.
      pushLater(SimHub::sales, QString(), QStringLiteral("StartSale"), result);
      return;
    case PosAnswer::paid:
    case PosAnswer::failed: break;
  }
  const bool paid = posAnswer == PosAnswer::paid;
  QPointer<SimPaymentHubs> self(this);
  // Books the outcome as a terminal would, after `posDelay`. Nothing is pushed from here: the
  // ledger's booking hook leads to `onBooked`, which tells the devices.
  QTimer::singleShot(posDelay, this, [self, saleId, paid] {
    if (!self || !self->ledger_) return;
    Json commit = {{"saleId", toJson(saleId)}, {"isSuccessPayment", paid}};
    if (paid) commit["status"] = 6;
    self->ledger_->commit(commit);
  });
}

// Runs for bookings from any source, so REST, hub and timer commits all complete the sale in the
// book and push the outcome in the same way. The paid hooks run even when `pushSaleOutcomes` is
// off.
void SimPaymentHubs::onBooked(const SimSaleCommit& commit) {
  if (commit.isSuccessPayment && book_) {
    const QString id = SimSalesLedger::bare(commit.saleId);
    book_->completeSale(id);
    const SimSale* sale = book_->findSale(id);
    if (sale && sale->state == SimSale::State::paid) {
      // The sale and the hook list are copied, so a hook may change the book or register another
      // hook without disturbing this loop.
      const SimSale paid = *sale;
      const auto hooks = onSalePaid;
      for (const auto& hook : hooks) hook(paid);
    }
  }
  if (!pushSaleOutcomes) return;
  Json push = {{"saleId", toJson(commit.saleId)},
               {"isCompletedSale", true},
               {"isSuccessPayment", commit.isSuccessPayment},
               {"isTerminal", true},
               {"status", commit.isSuccessPayment ? 2 : 1}};
  // Present only for a commit that came as "ConfirmSale"; outcomes booked over REST or by the
  // timer carry no operation id.
  if (confirmingMessageId_) push["operationId"] = toJson(*confirmingMessageId_);
  pushSaleConfirmed(starterOf(commit.saleId), confirmingOwner_.value_or(QString()), std::move(push));
}

void SimPaymentHubs::pushSaleConfirmed(const QString& starter, const QString& confirmer, Json push) {
  // Both ends of a sale hear its outcome: the device that started it and
  // the POS till that confirmed it over the hub.
  if (!starter.isEmpty() && !confirmer.isEmpty() && confirmer != starter) {
    pushLater(SimHub::sales, confirmer, QStringLiteral("SaleConfirmed"), push);
  }
  pushLater(SimHub::sales, starter, QStringLiteral("SaleConfirmed"), std::move(push));
}

QString SimPaymentHubs::starterOf(const QString& saleId) const {
  if (!book_) return {};
  const SimSale* sale = book_->findSale(SimSalesLedger::bare(saleId));
  // A sale the back-end did not start here (the demo sales) goes to every till.
  return sale ? sale->owner : QString();
}

// ---------------------------------------------------------------- collection hub

QString SimPaymentHubs::openCollection(const QString& owner, double amount) {
  SimCollection collection;
  // Pads the number to six digits: the first collection is "collection-000001".
  collection.id = QStringLiteral("collection-%1").arg(nextCollection_++, 6, 10, QLatin1Char('0'));
  collection.owner = owner;
  collection.amount = amount;
  const QString id = collection.id;
  collections_[id] = std::move(collection);
  return id;
}

// Fills in details after `openCollection`; an unknown id is ignored. Call it before the collection
// is booked, because the booking hooks get a copy taken at that moment.
void SimPaymentHubs::describeCollection(const QString& id, const QString& partyId, const QStringList& invoiceIds,
                                        int collectionType, const QString& description) {
  auto it = collections_.find(id);
  if (it == collections_.end()) return;
  it->second.partyId = partyId;
  it->second.invoiceIds = invoiceIds;
  it->second.collectionType = collectionType;
  it->second.description = description;
}

// Returns the error text of a refusal, or nothing once the outcome is booked and the hooks have
// run. It pushes nothing itself, so each caller decides who is told.
std::optional<QString> SimPaymentHubs::bookCollection(const QString& collectionId, bool success) {
  auto it = collections_.find(collectionId);
  if (it == collections_.end()) return QStringLiteral("Error.CollectionNotFound");
  // Counted before the check below, so attempts refused because the collection is already paid are
  // included; unknown ids are not.
  ++it->second.commitAttempts;
  if (it->second.isSuccessPayment) return QStringLiteral("Error.CollectionAttemptAlreadyFinalized");
  it->second.isSuccessPayment = success;
  // Hooks get a copy, so one that opens or changes collections does not alter what the next one
  // sees.
  const SimCollection booked = it->second;
  for (const auto& hook : onCollectionBooked) hook(booked);
  return std::nullopt;
}

std::optional<QString> SimPaymentHubs::collectionMessage(const QString& owner, const Json& envelope) {
  const QString type = text(envelope, "type").value_or(QString());
  const Json payload = envelope.contains("payload") ? envelope["payload"] : Json(nullptr);
  if (type == QLatin1String("InitiateInvoiceCollection")) {
    // The amount is the one required field. The optional ones below are skipped when they have the
    // wrong type, and so are single invoice ids that are not strings.
    if (!payload.is_object() || !payload.contains("amount") || !payload["amount"].is_number()) {
      return QStringLiteral("Error.ValidationError");
    }
    const QString id = openCollection(owner, payload["amount"].get<double>());
    SimCollection& collection = collections_[id];
    if (payload.contains("invoiceIds") && payload["invoiceIds"].is_array()) {
      for (const Json& invoice : payload["invoiceIds"]) {
        if (invoice.is_string()) collection.invoiceIds << toQString(invoice);
      }
    }
    if (payload.contains("collectionType") && payload["collectionType"].is_number_integer()) {
      collection.collectionType = payload["collectionType"].get<int>();
    }
    if (const auto party = text(payload, "partyId")) collection.partyId = *party;
    if (const auto description = text(payload, "description")) collection.description = *description;
    // Stored before any answer is scheduled, because every confirmation names the start message by
    // this id.
    collection.requestMessageId = text(envelope, "messageId").value_or(QString());
    switch (collectionPosAnswer) {
      case PosAnswer::forwardToTills:
        pushLater(SimHub::collection, owner, QStringLiteral("InitiatedInvoiceCollection"),
                  Json{{"id", toJson(id)}, {"amount", collection.amount}});
        break;
      case PosAnswer::never:
        break;
      case PosAnswer::paid:
      case PosAnswer::failed: {
        const bool paid = collectionPosAnswer == PosAnswer::paid;
        QPointer<SimPaymentHubs> self(this);
        QTimer::singleShot(posDelay, this, [self, id, owner, paid] {
          // A returned text means the booking was refused, for example because the collection was
          // already paid over REST or by "ConfirmCollection" during the delay. No second
          // confirmation is sent then.
          if (!self || self->bookCollection(id, paid)) return;
          const SimCollection& booked = self->collections_.at(id);
          // Sends the same confirmation several times on request, so a test can check how a device
          // handles repeats; 0 or less still sends one.
          for (int i = 0; i < std::max(1, self->collectionConfirmations); ++i) {
            self->pushLater(SimHub::collection, owner, QStringLiteral("CollectionConfirmed"),
                            Json{{"collectionId", toJson(id)},
                                 {"requestMessageId", toJson(booked.requestMessageId)},
                                 {"isSuccessPayment", paid}});
          }
        });
        break;
      }
    }
    return std::nullopt;
  }
  if (type == QLatin1String("ConfirmCollection")) {
    // These two keys start with capitals, as in the REST body, while the pushed messages use
    // lower-case first letters. The lookup is case-sensitive, so "collectionId" would be refused
    // here.
    const auto id = text(payload, "CollectionId");
    const auto success = flag(payload, "IsSuccessPayment");
    if (!id || !success) return QStringLiteral("Error.ValidationError");
    if (const auto refused = bookCollection(*id, *success)) return refused;
    const SimCollection& booked = collections_.at(*id);
    // To the device that started it (the POS till itself for a collection
    // opened here), naming the collection and its start.
    pushLater(SimHub::collection, booked.owner.isEmpty() ? owner : booked.owner, QStringLiteral("CollectionConfirmed"),
              Json{{"collectionId", toJson(*id)},
                   {"requestMessageId", toJson(booked.requestMessageId)},
                   {"isSuccessPayment", *success}});
    return std::nullopt;
  }
  // Unlike the sales hub, which completes types it does not handle, this hub fails them.
  return QStringLiteral("Unknown message type");
}

// The new object is a child of `server`, which deletes it, so callers must not delete it or use
// the reference after the server is gone.
SimPaymentHubs& registerPaymentHubs(BackendServer& server, SimHubs& hubs, std::shared_ptr<SimBasketBook> book,
                                    std::shared_ptr<SimSalesLedger> ledger) {
  return *new SimPaymentHubs(server, hubs, std::move(book), std::move(ledger), &server);
}

}  // namespace oklavo::sim

#include "moc_sim_payment_hubs.cpp"
