/*
 * Serves a simulated shopping basket and the start of its sale from one in-memory book that the
 * handlers share. A request first passes guarded, which checks the session and the body; the
 * handler then finds its basket, often through targetBasket, and for a change to one line gets
 * that line through editableLine. The text of the Authorization header is the owner's key, so a
 * basket belongs to a token rather than to a user. Prices and quantities arrive as JSON doubles
 * and are converted to integers before they are checked and stored.
 */
#include "testing/backend/basket_endpoints.h"

#include "testing/backend/endpoint_replies.h"
#include "testing/backend/parked_receipt_endpoints.h"
#include "testing/backend/sim_sessions.h"

#include <QPointer>

#include <QDateTime>
#include <cmath>
#include <variant>

namespace oklavo::sim {

namespace {

using Book = std::shared_ptr<SimBasketBook>;

const QString kNoBasket = QStringLiteral("Error.BasketNotFound");

SimRefusal basketNotFound() { return {kNoBasket, 404, QStringLiteral("Sepet bulunamadı.")}; }
SimRefusal lineNotFound() {
  return {QStringLiteral("Error.BasketItemNotFound"), 404, QStringLiteral("Sepet satırı bulunamadı.")};
}
SimRefusal badRequest(const QString& message) { return {QStringLiteral("Error.ValidationError"), 400, message}; }

// A missing field, a null and a number sent as text such as "5" all give nullopt. The callers then
// pick the fallback: a usable default, as with the quantity 1 of a new line, or a value that their
// own range check refuses.
std::optional<double> numberField(const Json& body, const char* key) {
  auto it = body.find(key);
  if (it == body.end() || !it->is_number()) return std::nullopt;
  return it->get<double>();
}

// Tells a field that was left out or sent as null from one sent with a value of the wrong type.
// ApplyProductDiscount skips the former and refuses the latter.
bool hasNonNull(const Json& body, const char* key) {
  auto it = body.find(key);
  return it != body.end() && !it->is_null();
}

// The basket a modifying request addresses: its id, else the owner's active one.
SimBasket* targetBasket(SimBasketBook& book, const QString& owner, const std::optional<QString>& basketId) {
  // An empty id counts as no id. A basket of another owner gives null just like an unknown one, so
  // the caller's 404 does not reveal that it exists. The status is not looked at here: callers
  // have to check both for null and for the status they need.
  if (!basketId || basketId->isEmpty()) return book.currentBasketOf(owner);
  SimBasket* basket = book.find(*basketId);
  return basket && basket->owner == owner ? basket : nullptr;
}

// The checks shared by every change of one line.
std::variant<SimBasketLine*, SimRefusal> editableLine(SimBasket* basket, const std::optional<QString>& lineId) {
  // A closed or parked basket is refused with the same 404 as a missing one; endpoints that want a
  // more telling code for it test the status before they call this.
  if (!basket || basket->status != SimBasketStatus::active) return basketNotFound();
  SimBasketLine* line = lineId ? basket->findLine(*lineId) : nullptr;
  if (!line) return lineNotFound();
  if (line->paid) {
    return SimRefusal{QStringLiteral("Error.PaidBasketItemCannotBeModified"), 400,
                      QStringLiteral("Ödenmiş satır değiştirilemez.")};
  }
  // The pointer leads into the basket's own list of lines, so it holds only until lines are added
  // or removed.
  return line;
}

// Registers the handlers and can then go away: they capture copies of the shared book and of the
// guarded server pointer, not this object.
class Endpoints {
 public:
  Endpoints(Book book, BackendServer& server) : book_(std::move(book)), server_(&server) {}

  // Who may call an endpoint: the basket's calls take a signed-in user's
  // session only; a sale may also be started on the till's own session (the
  // till sends it when no user token is stored).
  enum class Caller { user, userOrTill };

  // Wraps a handler with the session check (a live session of the caller's
  // kind, else 401) and the JSON body check.
  BackendServer::Handler guarded(
      std::function<SimResponse(const SimRequest&, const QString& owner, const Json& body)> handler, bool needsBody,
      Caller caller = Caller::user) {
    // The server is captured as a QPointer, so a handler called after the server is gone answers
    // 401 instead of reaching into a deleted object.
    return [handler = std::move(handler), needsBody, caller, server = server_](const SimRequest& request) {
      const auto authorization = request.header(QStringLiteral("Authorization"));
      const auto token = SimSessions::bearer(request);
      const auto live = [&] {
        const SimSessions& sessions = SimSessions::of(*server);
        return sessions.userOfToken(*token).has_value() || (caller == Caller::userOrTill && sessions.isTillToken(*token));
      };
      // The order matters: live() dereferences both the token and the server, so it may run only
      // after the tests before it have passed.
      if (!authorization || !token || !server || !live()) {
        return SimBasketBook::refuse(QStringLiteral("Error.Unauthorized"), 401, QStringLiteral("Oturum bulunamadı."));
      }
      // The body is checked after the session, so a call with neither gets the 401. An empty
      // object passes; what it lacks is left to the handler.
      if (needsBody && (!request.json || !request.json->is_object())) {
        return SimBasketBook::refuse(badRequest(QStringLiteral("İstek gövdesi okunamadı.")));
      }
      // The whole header value is handed over as the owner. The same user signed in again with
      // another token is therefore another owner and does not reach the earlier baskets by id.
      // Without a parsed body the handler gets an empty object, so its field lookups simply find
      // nothing.
      return handler(request, *authorization, request.json.value_or(Json::object()));
    };
  }

  static SimResponse answerWith(const SimBasketBook& book, const SimBasket& basket) {
    return SimBasketBook::answer(book.basketJson(basket));
  }

  void registerAll(BackendServer& server) {
    server.route("GET", "/App/Basket/GetActiveBasket", guarded([b = book_](const SimRequest&, const QString& owner, const Json&) {
                   SimBasketBook& book = *b;
                   // activeBasketOf returns a reference, so this call has no "no basket" case,
                   // unlike currentBasketOf, whose result can be null.
                   return answerWith(book, book.activeBasketOf(owner));
                 }, false));

    server.route("GET", "/App/Basket/GetBasket/{id}", guarded([b = book_](const SimRequest& r, const QString& owner, const Json&) {
                   SimBasketBook& book = *b;
                   SimBasket* found = book.find(r.pathParams.at(QStringLiteral("id")));
                   if (!found || found->owner != owner) return SimBasketBook::refuse(basketNotFound());
                   return answerWith(book, *found);
                 }, false));

    server.route("POST", "/App/Basket/AddBasketItem", guarded([b = book_](const SimRequest&, const QString& owner, const Json& body) {
                   SimBasketBook& book = *b;
                   const auto basketId = textField(body, "basketId");
                   // Without an id the line goes to activeBasketOf, which does not fail, so a
                   // first item needs no basket made beforehand. With an id the basket must exist,
                   // belong to the caller and be active.
                   SimBasket* target = basketId ? targetBasket(book, owner, basketId) : &book.activeBasketOf(owner);
                   if (!target || target->status != SimBasketStatus::active) return SimBasketBook::refuse(basketNotFound());
                   const auto productId = textField(body, "productId");
                   const auto barcode = textField(body, "barcode");
                   // The product id goes before the barcode: when both are sent and the id is
                   // unknown, the answer is a 404 and the barcode is not tried.
                   const SimProduct* product = productId ? book.product(*productId)
                                               : barcode  ? book.productByBarcode(*barcode)
                                                          : nullptr;
                   if (!product) {
                     return SimBasketBook::refuse(QStringLiteral("Error.ProductNotFound"), 404,
                                                  QStringLiteral("Ürün bulunamadı."));
                   }
                   const double quantity = numberField(body, "quantity").value_or(1.0);
                   auto merge = body.find("allowRowMerge");
                   // Merging is the default and only a real boolean false turns it off; a missing
                   // field, a null or the text "false" still allows it.
                   const bool allowMerge = merge == body.end() || !merge->is_boolean() || merge->get<bool>();
                   if (auto refusal = book.addLine(*target, *product, quantity, allowMerge)) {
                     return SimBasketBook::refuse(*refusal);
                   }
                   return answerWith(book, *target);
                 }, true));

    server.route("DELETE", "/App/Basket/DeleteBasketItem/{basketId}/{lineId}",
                 guarded([b = book_](const SimRequest& r, const QString& owner, const Json&) {
                   SimBasketBook& book = *b;
                   SimBasket* target = targetBasket(book, owner, r.pathParams.at(QStringLiteral("basketId")));
                   auto line = editableLine(target, r.pathParams.at(QStringLiteral("lineId")));
                   if (auto* refusal = std::get_if<SimRefusal>(&line)) return SimBasketBook::refuse(*refusal);
                   // The id is copied because erase_if moves the later lines forward while it
                   // works: a pointer or reference into the list would then show another line's id
                   // in the middle of the comparison.
                   const QString lineId = std::get<SimBasketLine*>(line)->lineId;
                   std::erase_if(target->lines, [&](const SimBasketLine& l) { return l.lineId == lineId; });
                   return answerWith(book, *target);
                 }, false));

    server.route("PUT", "/App/Basket/UpdateQuantity", guarded([b = book_](const SimRequest&, const QString& owner, const Json& body) {
                   SimBasketBook& book = *b;
                   SimBasket* target = targetBasket(book, owner, textField(body, "basketId"));
                   auto line = editableLine(target, textField(body, "lineId"));
                   if (auto* refusal = std::get_if<SimRefusal>(&line)) return SimBasketBook::refuse(*refusal);
                   const qint64 milli = toMilli(numberField(body, "quantity").value_or(0.0));
                   // The test is on the converted integer, so a quantity that comes out as 0 in
                   // the stored unit is refused like a zero one. A missing or non-numeric quantity
                   // takes the fallback 0.0 and ends here as well.
                   if (milli <= 0) {
                     return SimBasketBook::refuse(QStringLiteral("Error.QuantityMustBeGraterThanZero"), 400,
                                                  QStringLiteral("Miktar sıfırdan büyük olmalıdır."));
                   }
                   std::get<SimBasketLine*>(line)->quantityMilli = milli;
                   return answerWith(book, *target);
                 }, true));

    server.route("PUT", "/App/Basket/UpdatePrice", guarded([b = book_](const SimRequest&, const QString& owner, const Json& body) {
                   SimBasketBook& book = *b;
                   SimBasket* target = targetBasket(book, owner, textField(body, "basketId"));
                   auto line = editableLine(target, textField(body, "lineId"));
                   if (auto* refusal = std::get_if<SimRefusal>(&line)) return SimBasketBook::refuse(*refusal);
                   const qint64 price = toKurus(numberField(body, "price").value_or(0.0));
                   // Works as in UpdateQuantity: a missing price becomes 0.0 and is refused, so a
                   // line cannot be made free this way. SetLineComplimentary is the call for that.
                   if (price <= 0) {
                     return SimBasketBook::refuse(QStringLiteral("Error.PriceMustBeGraterThanZero"), 400,
                                                  QStringLiteral("Fiyat sıfırdan büyük olmalıdır."));
                   }
                   // The new price is kept as an override on the line; the product's own price is
                   // not touched.
                   std::get<SimBasketLine*>(line)->overridePriceKurus = price;
                   return answerWith(book, *target);
                 }, true));

    server.route("DELETE", "/App/Basket/CancelBasket/{id}", guarded([b = book_](const SimRequest& r, const QString& owner, const Json&) {
                   SimBasketBook& book = *b;
                   SimBasket* target = targetBasket(book, owner, r.pathParams.at(QStringLiteral("id")));
                   if (!target || target->status != SimBasketStatus::active) return SimBasketBook::refuse(basketNotFound());
                   // Only the status changes. The basket and its lines stay in the book, and the
                   // reply still shows them, but later changes are refused because the basket is
                   // no longer active.
                   target->status = SimBasketStatus::cancelled;
                   return answerWith(book, *target);
                 }, false));

    server.route("PUT", "/App/Basket/ApplyDiscount", guarded([b = book_](const SimRequest&, const QString& owner, const Json& body) {
                   SimBasketBook& book = *b;
                   const auto basketId = textField(body, "basketId");
                   SimBasket* target = basketId ? targetBasket(book, owner, basketId) : book.currentBasketOf(owner);
                   if (!target || target->status != SimBasketStatus::active) return SimBasketBook::refuse(basketNotFound());
                   const double value = numberField(body, "discount").value_or(0.0);
                   auto pct = body.find("isPercentage");
                   const bool isPercentage = pct != body.end() && pct->is_boolean() && pct->get<bool>();
                   if (value < 0) {
                     return SimBasketBook::refuse(QStringLiteral("Error.AmountCannotBeNegative"), 400,
                                                  QStringLiteral("Tutar negatif olamaz."));
                   }
                   if (isPercentage && value > 100) {
                     return SimBasketBook::refuse(QStringLiteral("Error.InvalidDiscountPercentage"), 400,
                                                  QStringLiteral("İndirim oranı geçersiz."));
                   }
                   // The most a basket discount may take off: the payable lines after their own
                   // discounts. Two lines of 3000 and 2000 with a line discount of 500 on the
                   // second give 4500.
                   qint64 net = 0;
                   for (const auto& line : target->lines) {
                     if (!line.payable()) continue;
                     const auto a = book.lineAmounts(*target, line);
                     net += a.gross - a.lineDiscount;
                   }
                   // A value of 0 is let through whatever the net is, so a discount can still be
                   // removed from a basket that has been emptied.
                   if (value > 0 && net <= 0) {
                     return SimBasketBook::refuse(QStringLiteral("Error.BasketHasNoDiscountableAmount"), 400,
                                                  QStringLiteral("Sepette indirim uygulanabilecek tutar yok."));
                   }
                   // Compared in kuruş, and a discount equal to the net is allowed: with a net of
                   // 4500, 45.00 passes and 45.01 is refused. Percentages need no such test, as
                   // they are capped at 100 above.
                   if (!isPercentage && toKurus(value) > net) {
                     return SimBasketBook::refuse(QStringLiteral("Error.BasketDiscountExceedsRemainingLines"), 400,
                                                  QStringLiteral("İndirim sepet tutarını aşıyor."));
                   }
                   if (value == 0) {
                     target->basketDiscountValue.reset();
                   } else {
                     // One field holds two units: hundredths of a percent or kuruş. 12.5 becomes
                     // 1250 either way, meaning 12.50 % in the one case and 12.50 lira in the
                     // other, so the value can be read only together with the flag stored below.
                     target->basketDiscountValue = isPercentage ? qint64(std::round(value * 100.0)) : toKurus(value);
                   }
                   target->basketDiscountIsPercentage = isPercentage;
                   return answerWith(book, *target);
                 }, true));

    server.route("PUT", "/App/Basket/ApplyProductDiscount", guarded([b = book_](const SimRequest&, const QString& owner, const Json& body) {
                   SimBasketBook& book = *b;
                   SimBasket* target = targetBasket(book, owner, textField(body, "basketId"));
                   auto found = editableLine(target, textField(body, "lineId"));
                   if (auto* refusal = std::get_if<SimRefusal>(&found)) return SimBasketBook::refuse(*refusal);
                   SimBasketLine& line = *std::get<SimBasketLine*>(found);
                   if (line.complimentary) {
                     return SimBasketBook::refuse(QStringLiteral("Error.ComplimentaryBasketItemCannotBeModified"), 400,
                                                  QStringLiteral("İkram satırı değiştirilemez."));
                   }
                   // The three parts of the body are handled in a fixed order, price, percentage,
                   // amount, and a part that is absent or null leaves what the line already has.
                   if (hasNonNull(body, "directUnitPrice")) {
                     const qint64 price = toKurus(numberField(body, "directUnitPrice").value_or(0.0));
                     if (price <= 0) {
                       return SimBasketBook::refuse(QStringLiteral("Error.PriceMustBeGraterThanZero"), 400,
                                                    QStringLiteral("Fiyat sıfırdan büyük olmalıdır."));
                     }
                     line.overridePriceKurus = price;
                   }
                   // Read after the price step, so a discount amount sent along with a new unit
                   // price is measured against the new gross, not the old one.
                   const qint64 gross = book.lineAmounts(*target, line).gross;
                   if (hasNonNull(body, "discountPercentage")) {
                     // A value that is not a number becomes -1 and falls out of the range, so it
                     // is refused rather than taken as "no discount".
                     const double pct = numberField(body, "discountPercentage").value_or(-1.0);
                     if (pct < 0 || pct > 100) {
                       return SimBasketBook::refuse(QStringLiteral("Error.InvalidDiscountPercentage"), 400,
                                                    QStringLiteral("İndirim oranı geçersiz."));
                     }
                     // A line has a percentage or an amount, not both: setting one clears the
                     // other. When a body sends both, the amount comes last and wins, so 10
                     // percent with an amount of 0 leaves the line without a discount.
                     line.discountAmountKurus.reset();
                     line.discountPercentHundredths = qint64(std::round(pct * 100.0));
                     // Zero is stored as "no discount", and it is tested after the rounding: 0.004
                     // percent becomes 0 hundredths and clears the field too.
                     if (*line.discountPercentHundredths == 0) line.discountPercentHundredths.reset();
                   }
                   if (hasNonNull(body, "discountAmount")) {
                     const qint64 amount = toKurus(numberField(body, "discountAmount").value_or(-1.0));
                     if (amount < 0) {
                       return SimBasketBook::refuse(QStringLiteral("Error.AmountCannotBeNegative"), 400,
                                                    QStringLiteral("Tutar negatif olamaz."));
                     }
                     // An amount equal to the gross is allowed and takes the line down to nothing;
                     // one kuruş more is refused.
                     if (amount > gross) {
                       return SimBasketBook::refuse(QStringLiteral("Error.ManualDiscountCannotExceedLineTotal"), 400,
                                                    QStringLiteral("İndirim satır tutarını aşamaz."));
                     }
                     line.discountPercentHundredths.reset();
                     line.discountAmountKurus = amount;
                     if (amount == 0) line.discountAmountKurus.reset();
                   }
                   return answerWith(book, *target);
                 }, true));

    server.route("POST", "/App/Basket/SetLineComplimentary", guarded([b = book_](const SimRequest&, const QString& owner, const Json& body) {
                   SimBasketBook& book = *b;
                   SimBasket* target = targetBasket(book, owner, textField(body, "basketId"));
                   // Tested ahead of editableLine, which would answer a closed basket with the
                   // plain 404. A missing basket is let through here on purpose, since
                   // editableLine refuses it.
                   if (target && target->status != SimBasketStatus::active) {
                     return SimBasketBook::refuse(QStringLiteral("Error.CannotSetComplimentaryIfNotActiveBasket"), 400,
                                                  QStringLiteral("Kapalı sepette ikram yapılamaz."));
                   }
                   auto found = editableLine(target, textField(body, "lineId"));
                   if (auto* refusal = std::get_if<SimRefusal>(&found)) return SimBasketBook::refuse(*refusal);
                   auto flag = body.find("isComplimentary");
                   // The flag is set to what the body says, not switched over: true marks the
                   // line, while false, a missing field or a non-boolean value takes the mark
                   // away.
                   std::get<SimBasketLine*>(found)->complimentary = flag != body.end() && flag->is_boolean() && flag->get<bool>();
                   return answerWith(book, *target);
                 }, true));

    server.route("POST", "/App/Basket/UpdateLineNote", guarded([b = book_](const SimRequest&, const QString& owner, const Json& body) {
                   SimBasketBook& book = *b;
                   SimBasket* target = targetBasket(book, owner, textField(body, "basketId"));
                   if (target && target->status != SimBasketStatus::active) {
                     return SimBasketBook::refuse(QStringLiteral("Error.CannotUpdateNoteOnClosedBasket"), 400,
                                                  QStringLiteral("Kapalı sepetin notu değiştirilemez."));
                   }
                   auto found = editableLine(target, textField(body, "lineId"));
                   if (auto* refusal = std::get_if<SimRefusal>(&found)) return SimBasketBook::refuse(*refusal);
                   // The note is replaced as a whole, so a body from which textField reads no note
                   // removes the earlier one.
                   std::get<SimBasketLine*>(found)->note = textField(body, "note");
                   return answerWith(book, *target);
                 }, true));

    server.route("POST", "/App/Basket/UpdateBasketNote", guarded([b = book_](const SimRequest&, const QString& owner, const Json& body) {
                   SimBasketBook& book = *b;
                   SimBasket* target = targetBasket(book, owner, textField(body, "basketId"));
                   // There is no line to look up, so editableLine cannot do the null test and it
                   // has to be made here, before the status is read.
                   if (!target) return SimBasketBook::refuse(basketNotFound());
                   if (target->status != SimBasketStatus::active) {
                     return SimBasketBook::refuse(QStringLiteral("Error.CannotUpdateNoteOnClosedBasket"), 400,
                                                  QStringLiteral("Kapalı sepetin notu değiştirilemez."));
                   }
                   target->note = textField(body, "note");
                   return answerWith(book, *target);
                 }, true));

    server.route("PUT", "/App/Basket/ActivateParkingBasket", guarded([b = book_](const SimRequest&, const QString& owner, const Json& body) {
                   SimBasketBook& book = *b;
                   const auto parkedId = textField(body, "parkingBasketId");
                   SimBasket* parked = parkedId ? book.find(*parkedId) : nullptr;
                   // The owner is not compared, so a receipt parked under one session can be taken
                   // up under another; the basket then passes to the caller below.
                   if (!parked || parked->status != SimBasketStatus::parking) {
                     return SimBasketBook::refuse(QStringLiteral("Error.ParkingBasketNotFound"), 404,
                                                  QStringLiteral("Park edilmiş fiş bulunamadı."));
                   }
                   // The caller's current basket must be out of the way first: one with lines
                   // blocks the call, an empty one is cancelled. That way the receipt taken up
                   // does not leave a second open basket behind.
                   if (SimBasket* current = book.currentBasketOf(owner)) {
                     if (!current->lines.empty()) {
                       return SimBasketBook::refuse(QStringLiteral("Error.CannotActivateParkingBasketWithItems"), 400,
                                                    QStringLiteral("Aktif sepet boş değil."));
                     }
                     current->status = SimBasketStatus::cancelled;
                   }
                   parked->status = SimBasketStatus::active;
                   parked->owner = owner;
                   // The status, the owner and the book's record of the active basket belong
                   // together. If the owner were left as it was, targetBasket would refuse the
                   // caller's next change that names this basket by id.
                   book.setActive(owner, parked->id);
                   return answerWith(book, *parked);
                 }, true));

    server.route("POST", "/App/Basket/ConvertBasketToDraft/{basketId}",
                 guarded([b = book_](const SimRequest& r, const QString& owner, const Json& body) {
                   SimBasketBook& book = *b;
                   SimBasket* target = targetBasket(book, owner, r.pathParams.at(QStringLiteral("basketId")));
                   if (!target) return SimBasketBook::refuse(basketNotFound());
                   // Just the two final states are refused, so an active or a parked basket can
                   // become a draft, and converting a draft again succeeds.
                   if (target->status == SimBasketStatus::completed || target->status == SimBasketStatus::cancelled) {
                     return SimBasketBook::refuse(QStringLiteral("Error.CannotConvertCompletedOrCancelledBasketToDraft"), 400,
                                                  QStringLiteral("Tamamlanmış veya iptal edilmiş sepet taslağa çevrilemez."));
                   }
                   // Without a customer id the basket keeps the customer it has. With one, the
                   // whole customer is replaced and the parts other than the id are left empty.
                   if (auto customer = textField(body, "customerId")) target->customer = SimBasketCustomer{*customer, {}, {}};
                   target->status = SimBasketStatus::draftSale;
                   // The listeners run after the customer and the status are set, so they see the
                   // finished draft. The reply is a plain true, not the basket.
                   for (const auto& told : book.onConvertedToDraft) told(*target);
                   return SimBasketBook::answer(true);
                 }, true));

    // Checks that the planned payments cover the lines exactly, then records a sale and returns
    // what is needed to carry it out. The handler itself neither closes the basket nor marks lines
    // as paid.
    server.route("POST", "/App/Sale/StartSale", guarded([b = book_](const SimRequest&, const QString& owner, const Json& body) {
                   SimBasketBook& book = *b;
                   SimBasket* target = targetBasket(book, owner, textField(body, "basketId"));
                   if (!target) return SimBasketBook::refuse(basketNotFound());
                   if (target->status != SimBasketStatus::active) {
                     return SimBasketBook::refuse(QStringLiteral("Error.CannotPaymentIfNotActiveBasket"), 400,
                                                  QStringLiteral("Aktif olmayan sepetin ödemesi alınamaz."));
                   }
                   const Json group = body.value("saleGroup", Json::object());
                   const Json payments = group.value("plannedPayments", Json::array());
                   if (!payments.is_array() || payments.empty()) {
                     return SimBasketBook::refuse(QStringLiteral("Error.PaymentGroupPaymentsNotEmpty"), 400,
                                                  QStringLiteral("Ödeme planı boş olamaz."));
                   }
                   // An open-account part is booked to a customer's account:
                   // without a customer there is no account to book it to.
                   const std::optional<QString> customerId = textField(body, "customerId");
                   // An id made of blanks counts as no customer, so it cannot carry an
                   // open-account payment.
                   const bool withCustomer = customerId && !customerId->trimmed().isEmpty();
                   for (const Json& p : payments) {
                     if (!withCustomer && p.is_object() && p.value("paymentType", Json()).is_number() &&
                         p["paymentType"].get<double>() == kOpenAccountPaymentType) {
                       return SimBasketBook::refuse(QStringLiteral("Error.PartyIdIsRequired"), 400,
                                                    QStringLiteral("Bu işlem için bir cari seçmelisiniz. Lütfen cari seçip tekrar deneyin."));
                     }
                   }
                   // An empty list stands for the whole basket, and the loops below rely on that.
                   // Entries that are not text are skipped, so a list holding nothing but numbers
                   // also ends up as the whole basket.
                   QStringList lineIds;
                   if (group.contains("lineIds") && group["lineIds"].is_array()) {
                     for (const Json& id : group["lineIds"]) {
                       if (id.is_string()) lineIds << toQString(id);
                     }
                   }
                   qint64 due = 0;
                   for (const auto& line : target->lines) {
                     if (!lineIds.isEmpty() && !lineIds.contains(line.lineId)) continue;
                     // A paid line is an error only when the caller named it; in a sale of the
                     // whole basket it is payable() that decides which lines count.
                     if (!lineIds.isEmpty() && line.paid) {
                       return SimBasketBook::refuse(QStringLiteral("Error.PaidBasketItemCannotBeModified"), 400,
                                                    QStringLiteral("Ödenmiş satır yeniden ödenemez."));
                     }
                     if (line.payable()) due += book.lineAmounts(*target, line).lineTotal;
                   }
                   // Ids that match no line were simply passed over in the sum above, so they are
                   // looked for here; otherwise a mistyped id would show up as a wrong total.
                   for (const QString& id : lineIds) {
                     if (!target->findLine(id)) return SimBasketBook::refuse(lineNotFound());
                   }
                   qint64 paid = 0;
                   for (const Json& p : payments) {
                     // Each amount is converted before it is added, so the sum is exact: 0.10 and
                     // 0.20 make 10 + 20 = 30 kuruş, where adding the doubles would not give
                     // exactly 0.30. An entry without a numeric amount adds nothing.
                     if (p.is_object() && p.contains("amount") && p["amount"].is_number()) paid += toKurus(p["amount"].get<double>());
                   }
                   // There is no tolerance: one kuruş too much or too little is refused. The test
                   // for due also stops a sale with nothing to pay, whose empty sum would
                   // otherwise equal payments of 0.
                   if (due <= 0 || paid != due) {
                     return SimBasketBook::refuse(QStringLiteral("Error.ItemsTotalNotEqualPaymentsTotal"), 400,
                                                  QStringLiteral("Ödeme toplamı sepet toplamına eşit değil."));
                   }
                   SimSale sale;
                   sale.basketId = target->id;
                   sale.lineIds = lineIds;
                   sale.amountKurus = due;
                   sale.plannedPayments = payments;
                   sale.customerId = customerId;
                   sale.owner = owner;
                   // An earlier sale of this basket that is not settled yet is
                   // named in the answer, so the till settles it first.
                   std::optional<QString> pending = book.nextPendingPaymentSaleId;
                   // A sale id set on the book beforehand goes first, and the search runs only in
                   // strict mode. It has to come before addSale, so that the sale being started
                   // cannot be found as its own predecessor.
                   if (!pending && book.strictSales) {
                     if (const SimSale* earlier = book.unsettledSaleOf(target->id)) pending = earlier->id;
                   }
                   const SimSale& started = book.addSale(std::move(sale));

                   Json exportItems = Json::array();
                   const Json basketJson = book.basketJson(*target);
                   // The items are taken from the basket's JSON, so they have the same form as in
                   // the basket replies, and are cut down to the named lines when there are any.
                   for (const Json& item : basketJson["items"]) {
                     if (lineIds.isEmpty() || lineIds.contains(toQString(item["lineId"]))) exportItems.push_back(item);
                   }
                   Json result = Json::object();
                   result["id"] = toJson(started.id);
                   result["paymentProvider"] = book.paymentProvider ? Json(*book.paymentProvider) : Json(nullptr);
                   // Back from kuruş to lira for the reply: a due of 1250 is sent as 12.5.
                   result["saleExportDto"] = {{"totalAmount", double(due) / 100.0},
                                              {"saleGroup", {{"items", std::move(exportItems)}, {"plannedPayments", payments}}},
                                              {"basketDiscount", basketJson["basketDiscount"]},
                                              {"customer", basketJson["customer"]}};
                   result["pendingPaymentSaleId"] = pending ? toJson(*pending) : Json(nullptr);
                   // The preset id is used for one sale only. The refusals above return before
                   // this point, so a failed attempt does not use it up.
                   book.nextPendingPaymentSaleId.reset();
                   return SimBasketBook::answer(std::move(result));
                 }, true, Caller::userOrTill));
  }

 private:
  Book book_;
  QPointer<BackendServer> server_;
};

}  // namespace

// Builds the book over the server's products and registers the calls on it. The caller gets the
// same book the handlers work on, so a change made through the returned pointer shows in the next
// reply.
std::shared_ptr<SimBasketBook> registerBasketEndpoints(BackendServer& server) {
  auto book = std::make_shared<SimBasketBook>(server.data().products);
  // The handlers share the book, so it lives as long as the server keeps them.
  Endpoints(book, server).registerAll(server);
  // Parking, the parked-receipt list and its categories.
  registerParkedReceiptEndpoints(server, book);
  return book;
}

}  // namespace oklavo::sim
