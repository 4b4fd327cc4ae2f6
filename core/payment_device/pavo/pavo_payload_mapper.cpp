/*
 * Turns sale, collection, look-up, cancel and completion requests into the JSON the terminal
 * reads. Each payload builder fills one sale object from shared option blocks and passes it to the
 * envelope step, which stamps the local request time. The started sale takes the longest path: it
 * decodes the sale export held in the request metadata, turns its lines into items, moves the
 * basket discount to sale level, then adds payments and the customer. Nothing is stored between
 * calls. Export fields are read leniently, many under two key spellings, and numbers may arrive as
 * text.
 */
#include "core/payment_device/pavo/pavo_payload_mapper.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonValue>
#include <cmath>
#include <nlohmann/json.hpp>

#include "core/payment_device/pavo/pavo_values.h"
#include "core/utils/json_limits.h"

namespace oklavo {

using namespace pavo;

namespace {

// Takes the sale by value so that callers can move it in and assign it back. Keys already present
// stay, so it may run before or after the identity is filled in.
Json referrer(Json sale) {
  sale["RefererApp"] = "OKLAVO";
  sale["RefererAppVersion"] = "1.0.0";
  return sale;
}

// Shared by the sale, collection, cancel and add-payment payloads, so a change here changes what
// all four ask to have printed or returned.
Json receiptOptions() {
  Json r = Json::object();
  r["ReceiptImageEnabled"] = false;
  r["ReceiptJsonEnabled"] = false;
  r["ReceiptTextEnabled"] = true;
  r["ReceiptWidth"] = "58mm";
  r["PrintCustomerReceipt"] = true;
  r["PrintCustomerReceiptCopy"] = false;
  r["PrintMerchantReceipt"] = true;
  r["EnableExchangeRateField"] = false;
  return r;
}

// Used for a started sale and for a collection. The cancel payload has its own variant below,
// without IsVoid.
Json saleAbandonOptions() {
  Json a = Json::object();
  a["IsVoid"] = true;
  a["EnableRefundMediatorsOnVoidFailure"] = true;
  return a;
}

Json cancelAbandonOptions() {
  Json a = Json::object();
  a["EnableRefundMediatorsOnVoidFailure"] = true;
  return a;
}

// Without a sale the "Sale" key is left out altogether rather than sent as null; the pending-sale
// list relies on that.
Json envelope(const QDateTime& now, std::optional<Json> sale) {
  Json p = Json::object();
  p["RequestTime"] = PavoSalePayloadMapper::requestTime(now).toStdString();
  p["IsSilentMode"] = true;
  if (sale) p["Sale"] = std::move(*sale);
  return p;
}

// Keeps an amount a floating JSON number, so a whole amount such as 50 is written as 50.0.
Json real(double v) { return Json(static_cast<double>(v)); }

// Lira at rate 1, and no message to the customer's phone or mail.
void liraWithoutNotifications(Json& sale) {
  sale["CurrencyCode"] = "TRY";
  sale["ExchangeRate"] = 1.0;
  sale["SendPhoneNotification"] = false;
  sale["SendEMailNotification"] = false;
}

// The card read may be dismissed, waits 60 s, and the answer comes before the slip prints.
void cardReadAnswerFirst(Json& sale) {
  sale["AllowDismissCardRead"] = true;
  sale["CardReadTimeout"] = 60;
  sale["SendResponseBeforePrint"] = true;
}

// No later cancel, no card menu, no second try after a failed payment.
void singleAttempt(Json& sale) {
  sale["CancelPaymentLater"] = false;
  sale["ShowCreditCardMenu"] = false;
  sale["TryAgainOnPaymentFailure"] = false;
}

// The mediator is the integer value of PavoPaymentMediator, for example 1 for cash or 2 for card.
// The amount is in lira, hence the fixed currency and rate.
Json paymentInformation(int mediator, double amount) {
  Json p = Json::object();
  p["Mediator"] = mediator;
  p["Amount"] = real(amount);
  p["CurrencyCode"] = "TRY";
  p["ExchangeRate"] = 1.0;
  return p;
}

Json mediatorEntry(int mediator) {
  Json m = Json::object();
  m["Mediator"] = mediator;
  return m;
}

// A QVariant of the request's metadata as JSON (a text holding JSON is decoded).
std::optional<Json> variantJson(const QVariant& value) {
  // Callers see an unset metadata key the same way as one that holds null: as no value.
  if (!value.isValid() || value.isNull()) return std::nullopt;
  if (value.typeId() == QMetaType::QString) {
    std::optional<Json> decoded = parseJsonLimited<Json>(value.toString().toStdString());
    if (decoded) return decoded;
    // Text that does not parse is kept as a JSON string. Callers that need a map test is_object,
    // so such a value is passed over there.
    return Json(value.toString().toStdString());
  }
  // Qt's JSON and the Json type are different classes, so maps and lists cross over as compact
  // text. A bare number or boolean is neither object nor array and ends as none.
  const QJsonValue json = QJsonValue::fromVariant(value);
  if (json.isObject()) {
    return parseJsonLimited<Json>(QJsonDocument(json.toObject()).toJson(QJsonDocument::Compact).toStdString());
  }
  if (json.isArray()) {
    return parseJsonLimited<Json>(QJsonDocument(json.toArray()).toJson(QJsonDocument::Compact).toStdString());
  }
  return std::nullopt;
}

// A lenient number kept as the JSON number it was (a text parsed).
std::optional<Json> number(const Json* v) {
  if (!v) return std::nullopt;
  // The number is returned untouched so that an integer stays an integer; times and plus depend on
  // that difference.
  if (v->is_number()) return *v;
  if (v->is_string()) {
    const QString text = QString::fromStdString(v->get<std::string>()).trimmed();
    bool ok = false;
    // Whole numbers are tried first: "3" becomes the integer 3, while " 2.50 " fails here and
    // becomes 2.5 below.
    const long long i = text.toLongLong(&ok);
    if (ok) return Json(i);
    const double d = text.toDouble(&ok);
    if (ok && std::isfinite(d)) return Json(d);
  }
  return std::nullopt;
}

// The second spelling is also tried when the first one exists but holds no readable number.
std::optional<Json> number(const Json& m, const char* camel, const char* pascal) {
  if (auto v = number(entry(m, camel))) return v;
  return number(entry(m, pascal));
}

double asReal(const Json& v) { return v.get<double>(); }
bool isInt(const Json& v) { return v.is_number_integer() || v.is_number_unsigned(); }
// Two integers give an integer and anything else gives a double: 2 times 3 is 6, 2 times 1.5 is
// 3.0. Both arguments must already be numbers, as number() ensures.
Json times(const Json& a, const Json& b) {
  if (isInt(a) && isInt(b)) return Json(a.get<long long>() * b.get<long long>());
  return Json(asReal(a) * asReal(b));
}
Json plus(const Json& a, const Json& b) {
  if (isInt(a) && isInt(b)) return Json(a.get<long long>() + b.get<long long>());
  return Json(asReal(a) + asReal(b));
}

// Accepts real JSON booleans and nothing else: the text "true" or the number 1 reads as false. A
// false under the first key does not hide a true under the second.
bool isTrue(const Json& m, const char* camel, const char* pascal) {
  const Json* a = entry(m, camel);
  if (a && a->is_boolean() && a->get<bool>()) return true;
  const Json* b = entry(m, pascal);
  return b && b->is_boolean() && b->get<bool>();
}

// The first spelling that readText can read decides, even when its trimmed text is empty; the
// second is tried when the first gives no text at all.
QString text(const Json& m, const char* camel, const char* pascal) {
  if (auto t = readText(firstEntry(m, {camel}))) return t->trimmed();
  if (auto t = readText(firstEntry(m, {pascal}))) return t->trimmed();
  return {};
}

// The first VAT entry in the tax list decides and later ones are not looked at. KDV20 is the
// fallback for a missing list, a list without VAT, an unreadable rate and a rate other than 0, 1,
// 10 or 20.
QString taxGroup(const Json& line) {
  const Json* taxes = firstEntry(line, {"taxes", "Taxes"});
  if (!taxes || !taxes->is_array()) return QStringLiteral("KDV20");
  for (const Json& element : *taxes) {
    const std::optional<Json> tax = readMap(&element);
    if (!tax) continue;
    const Json* type = entry(*tax, "taxType");
    bool vat = false;
    if (type) {
      // An entry counts as VAT when its type is the number 0, the text "0", or "vat" in upper or
      // lower case.
      if (type->is_number() && type->get<double>() == 0) vat = true;
      if (type->is_string()) {
        const QString t = QString::fromStdString(type->get<std::string>());
        vat = t == QLatin1String("0") || t.toLower() == QLatin1String("vat");
      }
    }
    if (!vat) continue;
    const std::optional<Json> rate = number(entry(*tax, "rate"));
    if (!rate) return QStringLiteral("KDV20");
    // Rounding lets a rate such as 9.99 or 10.0 match the whole number 10.
    const long long r = std::llround(asReal(*rate));
    if (r == 0) return QStringLiteral("KDV0");
    if (r == 1) return QStringLiteral("KDV1");
    if (r == 10) return QStringLiteral("KDV10");
    return QStringLiteral("KDV20");
  }
  return QStringLiteral("KDV20");
}

// True when either the line's discount amount or its percentage is above zero. saleObject uses it
// to decide whether the basket discount can still go out as a rate.
bool hasManualDiscount(const Json& line) {
  for (const auto& [camel, pascal] : {std::pair{"manualLineDiscount", "ManualLineDiscount"},
                                      std::pair{"manualDiscountPercentage", "ManualDiscountPercentage"}}) {
    const std::optional<Json> v = number(line, camel, pascal);
    if (v && asReal(*v) > 0) return true;
  }
  return false;
}

// Builds one item from an export line. Worked example: quantity 2, unit price 50, line total 80
// and basket share 10 give a total of 90 and a gross of 100, so the item carries a price effect of
// type 1 with amount 10. The remaining 10 belongs to the basket discount, which saleObject adds at
// sale level.
Json saleItem(const Json& line) {
  const Json quantity = number(line, "quantity", "Quantity").value_or(Json(1));
  const Json unitPrice = number(line, "unitPrice", "UnitPrice").value_or(Json(0));
  // A line without a total is taken as undiscounted: unit price times quantity.
  const Json lineTotal = number(line, "lineTotal", "LineTotal").value_or(times(unitPrice, quantity));
  const Json share = number(line, "basketLineDiscount", "BasketLineDiscount").value_or(Json(0));
  // The line's share of the basket discount is added back here because the sale-level effect
  // already covers it; leaving it out would deduct it twice.
  const Json total = plus(lineTotal, share);
  std::optional<Json> price;
  // The first readable price wins, an overridden one before the original. A price of 0 counts as
  // found, since the test is for presence and not for value. With none found, the unit price is
  // used.
  for (const char* key : {"overriddenUnitPrice", "OverriddenUnitPrice", "originalUnitPrice", "OriginalUnitPrice"}) {
    if ((price = number(entry(line, key)))) break;
  }
  const Json usedPrice = price.value_or(unitPrice);
  const Json gross = times(usedPrice, quantity);

  Json item = Json::object();
  const std::optional<QString> name = readText(firstEntry(line, {"productName"}));
  item["Name"] = name.value_or(QStringLiteral("Satış")).toStdString();
  // The first barcode in the list is the one sent; a missing, unreadable or empty one leaves the
  // key out.
  if (const Json* barcodes = entry(line, "barcodes"); barcodes && barcodes->is_array() && !barcodes->empty()) {
    const std::optional<QString> first = readText(&barcodes->front());
    if (first && !first->isEmpty()) item["Barcode"] = first->toStdString();
  }
  item["IsGeneric"] = false;
  QString unit = text(line, "unitId", "UnitId");
  // A line without a unit gets the same code as the generic item in saleObject.
  item["UnitCode"] = (unit.isEmpty() ? QStringLiteral("C62") : unit).toStdString();
  item["TaxGroupCode"] = taxGroup(line).toStdString();
  item["ItemQuantity"] = quantity;
  item["UnitPriceAmount"] = usedPrice;
  item["GrossPriceAmount"] = gross;
  item["TotalPriceAmount"] = total;
  const double g = asReal(gross);
  const double t = asReal(total);
  // An item whose total equals its gross needs no effect, and one with a gross of zero gets none.
  if (g != t && g > 0) {
    Json effect = Json::object();
    // Type 1 marks a total below the gross, type 4 a total above it. With a gross of 100, totals
    // of 90 and 110 both give amount 10, and the type tells them apart.
    effect["Type"] = t < g ? 1 : 4;
    const std::optional<Json> percent = number(line, "manualDiscountPercentage", "ManualDiscountPercentage");
    // A manual percentage above zero is sent as a rate in place of the computed difference; an
    // effect holds one of the two.
    if (percent && asReal(*percent) > 0) {
      effect["Rate"] = *percent;
    } else {
      effect["Amount"] = std::fabs(g - t);
    }
    item["PriceEffect"] = effect;
  }
  return item;
}

// Tries three sources in order: a ready party in the metadata, the customer of the sale export,
// then the plain customer in the metadata. The last two pass through customerParty, and one it
// rejects, for instance for lack of a tax number, lets the next source have its turn.
std::optional<Json> partyFromMetadata(const PaymentDeviceSaleRequest* sale, const QVariantMap& metadata,
                                      const std::optional<Json>& exportDto) {
  // A ready party is passed on as given, without conversion; it has to be a non-empty object.
  if (const std::optional<Json> given = variantJson(metadata.value(QStringLiteral("customerParty")));
      given && given->is_object() && !given->empty()) {
    return given;
  }
  (void)sale;
  if (exportDto) {
    if (const std::optional<Json> customer = readMap(firstEntry(*exportDto, {"customer", "Customer"}))) {
      if (auto party = PavoSalePayloadMapper::customerParty(*customer)) return party;
    }
  }
  if (const std::optional<Json> customer = variantJson(metadata.value(QStringLiteral("customer")));
      customer && customer->is_object()) {
    if (auto party = PavoSalePayloadMapper::customerParty(*customer)) return party;
  }
  return std::nullopt;
}

// Absent and empty texts both leave the key out, which is what makes the emptiness test in
// identifiedSale meaningful.
void putIfNotEmpty(Json& object, const char* key, const std::optional<QString>& value) {
  if (value && !value->isEmpty()) object[key] = value->toStdString();
}

// Collects every identifier that is known. The sale id is a last resort: it goes out as OrderNo
// when nothing else was added, so a request with just sale id "A1" yields OrderNo "A1". The
// gateway's cancelAnswerNamesAnotherSale repeats this choice to check the answer, so change both
// together.
Json identifiedSale(const std::optional<QString>& orderNo, const std::optional<QString>& saleNumber,
                    std::optional<long long> providerId = {}, const std::optional<QString>& invoiceNo = {},
                    const std::optional<QString>& saleId = {}) {
  Json s = Json::object();
  if (providerId) s["Id"] = *providerId;
  putIfNotEmpty(s, "SaleNumber", saleNumber);
  putIfNotEmpty(s, "OrderNo", orderNo);
  putIfNotEmpty(s, "InvoiceNo", invoiceNo);
  if (s.empty() && saleId && !saleId->isEmpty()) s["OrderNo"] = saleId->toStdString();
  return s;
}

}  // namespace

PavoPaymentMediator PavoSalePayloadMapper::mediatorFor(PaymentType type) {
  switch (type) {
    case PaymentType::cash: return PavoPaymentMediator::cash;
    case PaymentType::foodCard: return PavoPaymentMediator::multinet;
    case PaymentType::currentAccount: return PavoPaymentMediator::currentAccount;
    case PaymentType::bankTransfer: return PavoPaymentMediator::bankTransfer;
    // Payment types without a case of their own are charged as card.
    default: return PavoPaymentMediator::card;
  }
}

QString PavoSalePayloadMapper::requestTime(const QDateTime& now) {
  // The text carries no zone, so the conversion to local time has to come first.
  const QDateTime local = now.toLocalTime();
  return local.toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzz"));
}

QString PavoSalePayloadMapper::dateOnly(const QDateTime& time) {
  // The day is taken after conversion to local time, so a UTC time shortly before midnight can
  // fall on the next day. Month and day are padded to two digits, such as 03.
  const QDate d = time.toLocalTime().date();
  return QStringLiteral("%1-%2-%3")
      .arg(d.year())
      .arg(d.month(), 2, 10, QLatin1Char('0'))
      .arg(d.day(), 2, 10, QLatin1Char('0'));
}

// Gives a party only when there is a tax or identity number to put in it. Without one the caller
// moves on to another source or sends no customer.
std::optional<Json> PavoSalePayloadMapper::customerParty(const Json& customer) {
  if (!customer.is_object() || customer.empty()) return std::nullopt;
  const std::optional<long long> type = readInt(firstEntry(customer, {"customerType", "CustomerType"}));
  const Json* typeValue = firstEntry(customer, {"customerType", "CustomerType"});
  // Type 0 means a company, and it has to be a JSON number: the text "0", another value or a
  // missing type makes the customer a person.
  const bool company = type && *type == 0 && typeValue && typeValue->is_number();
  // Companies are identified by tax number and persons by identity number; both go out under the
  // TaxNumber key.
  const QString taxId = company ? text(customer, "taxNumber", "TaxNumber") : text(customer, "identityNumber", "IdentityNumber");
  if (taxId.isEmpty()) return std::nullopt;
  const QString name = text(customer, "name", "Name");
  QString title = text(customer, "title", "Title");
  if (title.isEmpty()) title = name;
  Json party = Json::object();
  // The terminal's numbering differs from the export's: a company read as 0 is sent as 2, and a
  // person as 1. Name fields that do not apply are sent as empty texts rather than left out.
  party["CustomerType"] = company ? 2 : 1;
  party["FirstName"] = company ? std::string() : name.toStdString();
  party["MiddleName"] = "";
  party["FamilyName"] = company ? std::string() : text(customer, "surname", "Surname").toStdString();
  party["CompanyName"] = company ? title.toStdString() : std::string();
  const QString office = text(customer, "taxOffice", "TaxOffice");
  if (!office.isEmpty()) party["TaxOfficeName"] = office.toStdString();
  party["TaxNumber"] = taxId.toStdString();
  QString phone;
  // The phone is expected as an object holding the number. Any other shape leaves the Phone text
  // empty.
  if (const Json* p = firstEntry(customer, {"phone", "Phone"}); p && p->is_object()) {
    phone = text(*p, "phoneNumber", "PhoneNumber");
  }
  party["Phone"] = phone.toStdString();
  party["EMail"] = text(customer, "email", "Email").toStdString();
  party["Country"] = "Türkiye";
  party["City"] = text(customer, "city", "City").toStdString();
  party["District"] = text(customer, "town", "Town").toStdString();
  party["Neighborhood"] = "";
  party["Address"] = text(customer, "address", "Address").toStdString();
  return party;
}

// Builds the sale in stages: export lines to items, header fields and options, the basket
// discount, the payments, then the customer. The stages share the decoded export, and a sale
// without one still gets a single generic item.
Json PavoSalePayloadMapper::saleObject(const PaymentDeviceSaleRequest& request) {
  std::optional<Json> exportDto;
  // The export may be a map or a JSON text. Anything that does not decode to an object is ignored.
  if (std::optional<Json> v = variantJson(request.metadata.value(QStringLiteral("saleExportDto")))) {
    if (v->is_object()) exportDto = std::move(v);
  }
  std::vector<Json> lines;
  if (exportDto) {
    if (const std::optional<Json> group = readMap(entry(*exportDto, "saleGroup"))) {
      lines = readMapList(entry(*group, "items"));
    }
  }
  std::vector<Json> items;
  for (const Json& line : lines) {
    // Complimentary lines do not become items.
    if (isTrue(line, "isComplimentary", "IsComplimentary")) continue;
    items.push_back(saleItem(line));
  }
  // Reached when there is no export, when it has no lines, or when every line was complimentary.
  // One generic line over the whole amount keeps the item list from being empty.
  if (items.empty()) {
    Json generic = Json::object();
    generic["Name"] = "Satış";
    generic["IsGeneric"] = true;
    generic["UnitCode"] = "C62";
    generic["TaxGroupCode"] = "KDV20";
    generic["ItemQuantity"] = 1;
    generic["UnitPriceAmount"] = real(request.amount);
    generic["GrossPriceAmount"] = real(request.amount);
    generic["TotalPriceAmount"] = real(request.amount);
    items.push_back(generic);
  }
  // GrossPrice is the sum before discounts, while TotalPrice is the amount requested: items of 100
  // and 50 with an amount of 120 give 150 and 120.
  double grossSum = 0;
  for (const Json& item : items) {
    const Json& g = item["GrossPriceAmount"];
    grossSum += g.is_number() ? g.get<double>() : 0.0;
  }

  Json sale = Json::object();
  sale["IntegrationSaleType"] = 1;
  sale["MainDocumentType"] = 1;
  sale = referrer(std::move(sale));
  // startSale in the gateway derives its expected order number by the same rule and compares
  // answers with it, so the two must stay equal.
  sale["OrderNo"] = request.orderNo.value_or(request.saleId).toStdString();
  sale["GrossPrice"] = real(grossSum);
  sale["TotalPrice"] = real(request.amount);
  liraWithoutNotifications(sale);
  sale["SendResponseBeforePrint"] = false;
  sale["ShowCreditCardMenu"] = false;
  sale["SkipAmountCash"] = true;
  sale["TryAgainOnPaymentFailure"] = true;
  sale["AbandonOptions"] = saleAbandonOptions();
  sale["CancelPaymentLater"] = false;
  sale["AllowDismissCardRead"] = true;
  sale["CardReadTimeout"] = 60;
  sale["ReferOtherMediatorsToRetryPayment"] = false;
  sale["ReceiptInformation"] = receiptOptions();
  sale["AddedSaleItems"] = items;

  // The basket discount, once at sale level.
  double discount = 0;
  bool anyManual = false;
  for (const Json& line : lines) {
    // Sums the same shares that saleItem added back to the line totals, so the items and this
    // sale-level effect together count the basket discount once.
    if (auto share = number(line, "basketLineDiscount", "BasketLineDiscount")) discount += asReal(*share);
    anyManual = anyManual || hasManualDiscount(line);
  }
  if (discount > 0) {
    Json effect = Json::object();
    effect["Type"] = 2;
    const std::optional<Json> basket = exportDto ? readMap(entry(*exportDto, "basketDiscount")) : std::nullopt;
    const std::optional<Json> value = basket ? number(*basket, "value", "Value") : std::nullopt;
    // The percentage goes out when the basket discount is one, its value is readable and no line
    // has a manual discount. Otherwise the summed shares are sent: shares of 5 and 10 under a 10
    // percent basket give Rate 10, but Amount 15 once any line was discounted by hand.
    if (basket && isTrue(*basket, "isPercentage", "IsPercentage") && value && !anyManual) {
      effect["Rate"] = *value;
    } else {
      effect["Amount"] = discount;
    }
    sale["PriceEffect"] = effect;
  }

  Json infos = Json::array();
  Json mediators = Json::array();
  // A split payment gets one payment entry and one mediator entry per part, in the order of the
  // parts.
  if (request.partialParts.size() > 1) {
    for (const PartialPaymentPart& part : request.partialParts) {
      const int mediator = int(mediatorFor(part.paymentType));
      Json info = paymentInformation(mediator, part.amount);
      // The amount handed over is sent for cash when it exceeds the part, such as 100 given for
      // 80; an exact payment leaves it out.
      if (part.paymentType == PaymentType::cash && part.givenAmount && *part.givenAmount > part.amount) {
        info["GivenAmount"] = real(*part.givenAmount);
      }
      infos.push_back(info);
      mediators.push_back(mediatorEntry(mediator));
    }
    sale["PaymentInformations"] = infos;
    sale["AllowedPaymentMediators"] = mediators;
    sale["ManuelPaymentSelection"] = false;
  } else {
    // A single part takes precedence over the request's own payment type and amount.
    const PaymentType type = request.partialParts.empty() ? request.paymentType : request.partialParts.front().paymentType;
    const double amount = request.partialParts.empty() ? request.amount : request.partialParts.front().amount;
    const int mediator = int(mediatorFor(type));
    Json info = paymentInformation(mediator, amount);
    if (!request.partialParts.empty()) {
      const PartialPaymentPart& part = request.partialParts.front();
      if (type == PaymentType::cash && part.givenAmount && *part.givenAmount > part.amount) {
        info["GivenAmount"] = real(*part.givenAmount);
      }
    }
    infos.push_back(info);
    mediators.push_back(mediatorEntry(mediator));
    sale["PaymentInformations"] = infos;
    sale["AllowedPaymentMediators"] = mediators;
  }
  if (std::optional<Json> party = partyFromMetadata(&request, request.metadata, exportDto)) sale["CustomerParty"] = *party;
  return sale;
}

Json PavoSalePayloadMapper::completeSale(const PaymentDeviceSaleRequest& request, const QDateTime& now) {
  return envelope(now, saleObject(request));
}

// A collection takes payment against invoices and has no items. It uses integration type 3, where
// a started sale uses 1.
Json PavoSalePayloadMapper::currentSale(const PaymentDeviceCollectionRequest& request, const QDateTime& now) {
  Json sale = Json::object();
  sale["IntegrationSaleType"] = 3;
  sale = referrer(std::move(sale));
  sale["OrderNo"] = request.orderNo.toStdString();
  sale["TotalAmount"] = real(request.amount);
  sale["SaleReason"] = request.saleReason.toStdString();
  Json invoices = Json::array();
  for (const PaymentDeviceInvoiceData& invoice : request.invoices) {
    Json i = Json::object();
    i["InvoiceNo"] = invoice.invoiceNo.toStdString();
    i["InvoiceDate"] = dateOnly(invoice.invoiceDate).toStdString();
    invoices.push_back(i);
  }
  // With no invoices given, the order number and the current date form one entry, so InvoiceData
  // is not sent empty.
  if (invoices.empty()) {
    Json i = Json::object();
    i["InvoiceNo"] = request.orderNo.toStdString();
    i["InvoiceDate"] = dateOnly(now).toStdString();
    invoices.push_back(i);
  }
  sale["InvoiceData"] = invoices;
  liraWithoutNotifications(sale);
  sale["ShowCreditCardMenu"] = false;
  sale["SkipAmountCash"] = false;
  sale["AskCustomer"] = false;
  sale["SendResponseBeforePrint"] = false;
  sale["ReferOtherMediatorsToRetryPayment"] = false;
  sale["AllowDismissCardRead"] = true;
  sale["CardReadTimeout"] = 60;
  sale["TryAgainOnPaymentFailure"] = false;
  sale["CancelPaymentLater"] = false;
  sale["AbandonOptions"] = saleAbandonOptions();
  sale["ReceiptInformation"] = receiptOptions();
  // A collection has no sale export, so the party can come just from the two metadata keys.
  if (std::optional<Json> party = partyFromMetadata(nullptr, request.metadata, std::nullopt)) sale["CustomerParty"] = *party;
  // Collections are taken by card: 2 is the value of PavoPaymentMediator::card, and the payment
  // entry and the allowed list must name the same one. Json::array keeps the single entry a list.
  sale["PaymentInformations"] = Json::array({paymentInformation(2, request.amount)});
  sale["AllowedPaymentMediators"] = Json::array({mediatorEntry(2)});
  return envelope(now, sale);
}

// The gateway's pending-sale check sends this same payload through a different intent.
Json PavoSalePayloadMapper::getSaleResult(const PaymentDeviceSaleLookupRequest& request, const QDateTime& now) {
  return envelope(now, identifiedSale(request.orderNo, request.saleNumber));
}

Json PavoSalePayloadMapper::cancelSale(const PaymentDeviceCancelRequest& request, const QDateTime& now) {
  // The card reference stands in when the order number is absent. The identity is built first,
  // because its sale id fallback depends on an object with no other keys.
  Json sale = identifiedSale(request.orderNo ? request.orderNo : request.rrn, request.saleNumber, request.providerSaleId,
                             request.invoiceNo, request.saleId);
  sale = referrer(std::move(sale));
  cardReadAnswerFirst(sale);
  sale["AbandonOptions"] = cancelAbandonOptions();
  sale["ReceiptInformation"] = receiptOptions();
  if (!request.cancelReason.isEmpty()) sale["CancelReason"] = request.cancelReason.toStdString();
  return envelope(now, sale);
}

// Names the sale and how to behave, without an amount or payment entries.
Json PavoSalePayloadMapper::completeUncompletedSale(const PaymentDeviceSaleLookupRequest& request, const QDateTime& now) {
  Json sale = identifiedSale(request.orderNo, request.saleNumber);
  cardReadAnswerFirst(sale);
  singleAttempt(sale);
  return envelope(now, sale);
}

// The amount goes out both as GrossPrice and as the one card payment.
Json PavoSalePayloadMapper::addPaymentAndFinalizeSale(const std::optional<QString>& orderNo,
                                                      const std::optional<QString>& saleNumber, double amount,
                                                      const QDateTime& now) {
  Json sale = referrer(Json::object());
  putIfNotEmpty(sale, "SaleNumber", saleNumber);
  putIfNotEmpty(sale, "OrderNo", orderNo);
  sale["GrossPrice"] = real(amount);
  sale["SkipAmountCash"] = true;
  cardReadAnswerFirst(sale);
  singleAttempt(sale);
  sale["ReceiptInformation"] = receiptOptions();
  sale["PaymentInformations"] = Json::array({paymentInformation(2, amount)});
  sale["AllowedPaymentMediators"] = Json::array({mediatorEntry(2)});
  return envelope(now, sale);
}

// The order number is the one identifier here, and an empty one is left out.
Json PavoSalePayloadMapper::abandonSuspendedSale(const std::optional<QString>& orderNo, const QDateTime& now) {
  Json sale = referrer(Json::object());
  putIfNotEmpty(sale, "OrderNo", orderNo);
  cardReadAnswerFirst(sale);
  sale["CancelReason"] = "Suspended Satıştan Vazgeçildi.";
  return envelope(now, sale);
}

Json PavoSalePayloadMapper::listPendingSaleWithDetail(const QDateTime& now) { return envelope(now, std::nullopt); }

}  // namespace oklavo
