#pragma once
// The rules of the collection and payment form that need no back-end: what
// each choice shows, the invoices a collection settles, the customer data a
// PAVO terminal needs and how a card collection's outcome is told.

#include <QDate>
#include <QDateTime>
#include <QString>
#include <QStringList>
#include <QVariantMap>
#include <optional>
#include <vector>

#include "core/customer/customer_detail.h"
#include "core/customer/party_account.h"
#include "core/enum/collection_type.h"
#include "core/payment_device/payment_device_requests.h"
#include "core/till_link/card_collection_records.h"
#include "feature/customer_detail/public/account_card_dialogs.h"

namespace oklavo::collection {

using oklavo::ReceiptTransactionType;
// What the account card opens the form with.
using CollectionFormArgs = CollectionFormRequest;

inline constexpr const char* kWriteCustomerPermission = "AccountingModule.Customer.WriteCustomer";
inline constexpr const char* kWriteSupplierPermission = "AccountingModule.Supplier.WriteSupplier";

enum class PaymentMethod { cash = 0, creditCard = 1, eft = 2 };

QString methodLabel(PaymentMethod method);
QString collectionHint(CollectionType type, PaymentMethod method);
QString primaryLabel(PaymentMethod method);
// Payment mode, or a bank transfer: the account and its date are asked.
bool asksForAccount(ReceiptTransactionType mode, PaymentMethod method);

// The ids among `given` that name an open invoice, in the invoices' order,
// each once; empty without open invoices.
QStringList targetInvoiceIds(const QStringList& given, const std::optional<ReadOnlyList<OpenInvoiceItem>>& openInvoices);
// The most an invoice collection may take: the open remainder of the target
// invoices; with none targeted the party's whole debt, its balance when it
// is known (nothing owed, or a credit, is 0), else the open remainder of all
// open invoices; none when the form knows neither.
std::optional<double> collectableLimit(const QStringList& given,
                                       const std::optional<ReadOnlyList<OpenInvoiceItem>>& openInvoices,
                                       const std::optional<double>& balance = std::nullopt);
// The party's balance as the account card loaded it, none when absent.
std::optional<double> partyBalance(const CollectionFormArgs& args);
// The kind the form starts with: an invoice collection, unless the form
// knows that the party owes nothing; then an advance, the only collection
// such a party can give.
CollectionType initialCollectionType(const CollectionFormArgs& args);

// The first ten characters of the text read as a date; none when blank or
// unreadable.
std::optional<QDate> parseTerminalInvoiceDate(const std::optional<QString>& text);
// The target invoices with a number, dated by their invoice (else
// transaction) date, else `now`; none left: one entry with the party id
// dated today.
std::vector<PaymentDeviceInvoiceData> terminalInvoices(const QStringList& given,
                                                       const std::optional<ReadOnlyList<OpenInvoiceItem>>& openInvoices,
                                                       const QString& partyId, const QDateTime& now);
// The digits of the party's tax number.
QString identityNumber(const std::optional<CustomerDetail>& detail);
// Above 7500 lira the terminal needs a 10- or 11-digit identity number.
bool identityRuleHolds(double amount, const std::optional<CustomerDetail>& detail);
// {"customer": {...}} for the terminal, empty without a usable identity.
QVariantMap terminalCustomerMetadata(const std::optional<CustomerDetail>& detail);
// "<party id>-<milliseconds since the epoch>".
QString cardOrderNo(const QString& partyId, const QDateTime& now);

// What the cashier is told of a card collection's outcome, and how the form
// ends: `close` true closes it with `closeResult`, false leaves it open.
struct OutcomeNotice {
  bool success = false;
  QString text;
  bool close = false;
  bool closeResult = false;
};
OutcomeNotice noticeFor(const CardCollectionOutcome& outcome);

// The failed start of a card collection, by the failure's text.
QString cardStartFailureText(const QString& failure);

}  // namespace oklavo::collection
