/*
 * Turns one customer transaction into display texts and runs the two network actions on it,
 * printing and deleting. The texts are computed from the stored transaction on each read and
 * change nothing. print() and remove() start a coroutine unless one of the busy flags is up; the
 * coroutine checks the transaction id, awaits the service, lowers its flag and then reports by
 * toast or closeRequested. After each await the weak copy of alive_ is tested before any member,
 * because the model may be gone by then.
 */
#include "feature/collection/view/payment_receipt_model.h"

#include <QDateTime>
#include <QUrl>

#include "core/enum/transaction_type.h"
#include "core/utils/exception_text.h"
#include "core/utils/formatters.h"
#include "core/utils/unawaited.h"
#include "feature/collection/model/collection_form_rules.h"
#include "l10n/collection_texts_tr.h"

namespace oklavo {

namespace texts = collection_texts;

namespace collection {

// An ISO text with a time is read first, then a plain date. The date is taken as written, with no
// conversion to local time, so a late evening UTC stamp keeps its day. For "2024-03-05T10:00:00"
// the month is 3, months[2] is "Mart" and the result is "5 Mart 2024".
QString receiptDateText(const std::optional<QString>& iso) {
  if (!iso || iso->isEmpty()) return QStringLiteral("-");
  static const char* const months[] = {"Ocak", "Şubat", "Mart",  "Nisan", "Mayıs", "Haziran",
                                       "Temmuz", "Ağustos", "Eylül", "Ekim", "Kasım", "Aralık"};
  QDateTime at = QDateTime::fromString(*iso, Qt::ISODateWithMs);
  if (!at.isValid()) at = QDateTime::fromString(*iso, Qt::ISODate);
  QDate day = at.isValid() ? at.date() : QDate::fromString(*iso, Qt::ISODate);
  if (!day.isValid()) return *iso;
  return QString::number(day.day()) + QLatin1Char(' ') + QString::fromUtf8(months[day.month() - 1]) + QLatin1Char(' ') +
         QString::number(day.year());
}

bool isOpenableDocumentUrl(const QString& url) {
  const QUrl parsed(url, QUrl::StrictMode);
  if (!parsed.isValid() || parsed.host().isEmpty()) return false;
  if (parsed.scheme() == QLatin1String("https")) return true;
  return parsed.scheme() == QLatin1String("http") &&
         (parsed.host() == QLatin1String("127.0.0.1") || parsed.host() == QLatin1String("localhost"));
}

}  // namespace collection

namespace {

// A missing type becomes -1, which no case matches, so it shares the unknown label with unlisted
// numbers.
QString paymentTypeLabel(std::optional<int> type) {
  switch (type.value_or(-1)) {
    case 0: return QStringLiteral("Nakit");
    case 1: return QStringLiteral("Kredi Kartı");
    case 2: return QStringLiteral("Yemek Kartı");
    case 3: return QStringLiteral("Cari Hesap");
    case 4: return QStringLiteral("Parçalı Ödeme");
    case 5: return QStringLiteral("Havale/EFT");
    case 6: return QStringLiteral("Link Ödeme");
    default: return texts::unknownPaymentType();
  }
}

}  // namespace

PaymentReceiptModel::PaymentReceiptModel(QString customerName, CustomerTransaction transaction,
                                         collection::PaymentReceiptPorts ports, QObject* parent)
    : QObject(parent), customerName_(std::move(customerName)), transaction_(std::move(transaction)), ports_(std::move(ports)) {}

PaymentReceiptModel::~PaymentReceiptModel() = default;

QVariantMap PaymentReceiptModel::labels() {
  return {{QStringLiteral("customer"), texts::receiptCustomer()},
          {QStringLiteral("date"), texts::receiptDate()},
          {QStringLiteral("amount"), texts::receiptAmount()},
          {QStringLiteral("print"), texts::receiptPrint()},
          {QStringLiteral("delete"), texts::receiptDelete()}};
}

// The fallback title covers both a transaction without a type and a type id that has no matching
// enum value.
QString PaymentReceiptModel::title() const {
  const auto type = transaction_.type ? transactionTypeFromInt(transaction_.type->id) : std::nullopt;
  return type ? label(*type) : texts::receiptTitleFallback();
}

QString PaymentReceiptModel::dateText() const { return collection::receiptDateText(transaction_.transactionDate); }

QString PaymentReceiptModel::amountText() const {
  // An amount without formatted text is shown as zero; otherwise the text is used as it came, with
  // no reformatting here.
  if (!transaction_.amount || !transaction_.amount->formattedValue) return QStringLiteral("₺0,00");
  return QStringLiteral("₺ ") + *transaction_.amount->formattedValue;
}

QVariantList PaymentReceiptModel::breakdownRows() const {
  QVariantList rows;
  // A single payment is not a split, so fewer than two entries give an empty list. With two
  // entries both become rows, and an entry without an amount counts as 0.
  if (!transaction_.paymentBreakdowns || transaction_.paymentBreakdowns->size() < 2) return rows;
  for (const CustomerPaymentBreakdown& b : *transaction_.paymentBreakdowns) {
    rows.append(QVariantMap{{QStringLiteral("label"), paymentTypeLabel(b.paymentType)},
                            {QStringLiteral("value"), QStringLiteral("₺ ") + formatLiraAmount(b.amount.value_or(0))}});
  }
  return rows;
}

void PaymentReceiptModel::print() {
  // Either action blocks both, so a receipt is not printed while its transaction is being deleted.
  if (printing_ || deleting_) return;
  unawaited(printReceipt());
}

void PaymentReceiptModel::remove() {
  if (printing_ || deleting_) return;
  unawaited(deleteTransaction());
}

QCoro::Task<void> PaymentReceiptModel::printReceipt() {
  const QString id = transaction_.transactionId.value_or(QString());
  if (id.isEmpty()) {
    ports_.warningToast(texts::receiptNoId());
    co_return;
  }
  // Taken before the await: the weak pointer lives in the coroutine frame and can still be tested
  // once the model and its alive_ are destroyed.
  std::weak_ptr<int> alive = alive_;
  printing_ = true;
  Q_EMIT changed();
  std::optional<PrintReceiptResponse> reply;
  QString failure;
  try {
    // Here "tr" goes first and the id second; deleteTransaction takes them the other way round.
    reply = co_await ports_.details->printReceipt(QStringLiteral("tr"), id);
  } catch (...) {
    // The failure is kept as text and handled after the lifetime check, since a toast from here
    // would use ports_ of a model that may be gone. An empty reply marks the failure below.
    failure = exceptionText(std::current_exception());
  }
  // The order matters: dismissed_ is a member and may be read only when alive has not expired.
  if (alive.expired() || dismissed_) co_return;
  // Lowered before the reply is examined, so every outcome below leaves the buttons usable again.
  printing_ = false;
  Q_EMIT changed();
  if (!reply) {
    ports_.warningToast(texts::receiptPrintFailed(failure));
    co_return;
  }
  // A missing result, a missing address and an empty address all end as an empty string and get
  // the same toast.
  const QString url = reply->result ? reply->result->documentUrl.value_or(QString()) : QString();
  // The address comes from the network: only a safe one is opened.
  if (url.isEmpty() || !collection::isOpenableDocumentUrl(url)) {
    ports_.warningToast(texts::receiptNoUrl());
    co_return;
  }
  // Closing the dialog may end its model: nothing of this object is used
  // after the signal.
  const auto openDocument = ports_.openDocument;
  Q_EMIT closeRequested(false);
  if (openDocument) openDocument(url);
}

// The steps run from cheapest to final: id, permission, confirmation, then the request. Each one
// that fails ends the coroutine before anything is sent.
QCoro::Task<void> PaymentReceiptModel::deleteTransaction() {
  const QString id = transaction_.transactionId.value_or(QString());
  if (id.isEmpty()) {
    ports_.warningToast(texts::receiptNoId());
    co_return;
  }
  // The guard tells the cashier when the right is missing.
  if (!ports_.guard || !ports_.guard(QString::fromLatin1(collection::kWriteCustomerPermission))) co_return;
  std::weak_ptr<int> alive = alive_;
  // Without a confirm port the answer is false, so nothing is deleted unasked.
  const bool confirmed =
      ports_.confirm ? co_await ports_.confirm(texts::receiptDeleteConfirmTitle(), texts::receiptDeleteConfirm()) : false;
  if (alive.expired() || dismissed_ || !confirmed) co_return;
  deleting_ = true;
  Q_EMIT changed();
  std::optional<DeleteTransactionResponse> reply;
  QString failure;
  try {
    reply = co_await ports_.details->deleteTransaction(id, QStringLiteral("tr"));
  } catch (...) {
    failure = exceptionText(std::current_exception());
  }
  if (alive.expired() || dismissed_) co_return;
  deleting_ = false;
  Q_EMIT changed();
  if (!reply) {
    ports_.warningToast(texts::receiptDeleteFailed(failure));
    co_return;
  }
  // Deleted only when the back-end says so: a meta that reports a refusal
  // is not a deletion.
  if (!reply->meta || (reply->meta->statusCode && *reply->meta->statusCode != 200) || reply->meta->errorCode) {
    // Reached when meta is missing, when a status other than 200 is given, or when an error code
    // is present. Status 200 with an error code is therefore still refused, while a meta carrying
    // neither field passes.
    ports_.warningToast(texts::receiptNotDeleted());
    co_return;
  }
  // Kept as the last statement because the receiver may destroy the model.
  Q_EMIT closeRequested(true);
}

}  // namespace oklavo

#include "moc_payment_receipt_model.cpp"
