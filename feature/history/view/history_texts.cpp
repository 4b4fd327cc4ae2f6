/*
 * Collects the wording of the history screens, from load errors and the refund dialog to column
 * titles and status names, into one keyed table. The wording itself comes from the constants in
 * texts::history; the list here decides which of them the table offers. Constructing a
 * HistoryTexts fetches the table and passes it to the KeyedTexts base, so all instances in the
 * process start from the same table.
 */
#include "feature/history/view/history_texts.h"

#include "l10n/history_texts_tr.h"

namespace oklavo {

namespace {

// Builds the table on the first call and returns that same object on later ones. C++ guards the
// initialisation of a function-local static, so two threads making the first call together still
// get one fully built table.
const KeyedTextTable& historyTexts() {
  namespace h = texts::history;
  // The list is written by hand: a constant added to texts::history stays out of the table until
  // it gets an entry here, and the compiler does not report the omission. Removing or renaming a
  // listed constant does stop the build, so change both places together.
  static const KeyedTextTable table(KeyedTextTable::Unknown::givesEmpty, {
      OKLAVO_KEYED_TEXT(h::loadFailedWrongShape),
      OKLAVO_KEYED_TEXT(h::loadFailed),
      OKLAVO_KEYED_TEXT(h::sessionMissing),
      OKLAVO_KEYED_TEXT(h::detailNotFound),
      OKLAVO_KEYED_TEXT(h::detailFailed),
      OKLAVO_KEYED_TEXT(h::noAuthorization),
      OKLAVO_KEYED_TEXT(h::invoiceIdMissing),
      OKLAVO_KEYED_TEXT(h::draftNotConverted),
      OKLAVO_KEYED_TEXT(h::operationFailed),
      OKLAVO_KEYED_TEXT(h::detailTitle),
      OKLAVO_KEYED_TEXT(h::closeDetail),
      OKLAVO_KEYED_TEXT(h::viewReceipt),
      OKLAVO_KEYED_TEXT(h::createRefund),
      OKLAVO_KEYED_TEXT(h::backToBasket),
      OKLAVO_KEYED_TEXT(h::invoiceUrlMissing),
      OKLAVO_KEYED_TEXT(h::refundIdMissing),
      OKLAVO_KEYED_TEXT(h::refundConfirmTitle),
      OKLAVO_KEYED_TEXT(h::refundConfirmText),
      OKLAVO_KEYED_TEXT(h::yes),
      OKLAVO_KEYED_TEXT(h::no),
      OKLAVO_KEYED_TEXT(h::refundRunning),
      OKLAVO_KEYED_TEXT(h::refundLeaveWait),
      OKLAVO_KEYED_TEXT(h::refundOutcomePending),
      OKLAVO_KEYED_TEXT(h::refundDone),
      OKLAVO_KEYED_TEXT(h::filterTitle),
      OKLAVO_KEYED_TEXT(h::filterSave),
      OKLAVO_KEYED_TEXT(h::filterCancel),
      OKLAVO_KEYED_TEXT(h::conflictTitle),
      OKLAVO_KEYED_TEXT(h::conflictText),
      OKLAVO_KEYED_TEXT(h::cancelBasket),
      OKLAVO_KEYED_TEXT(h::parkBasket),
      OKLAVO_KEYED_TEXT(h::basketChanged),
      OKLAVO_KEYED_TEXT(h::columnProducts),
      OKLAVO_KEYED_TEXT(h::columnPayments),
      OKLAVO_KEYED_TEXT(h::title),
      OKLAVO_KEYED_TEXT(h::phoneSearchHint),
      OKLAVO_KEYED_TEXT(h::tabletSearchHint),
      OKLAVO_KEYED_TEXT(h::reset),
      OKLAVO_KEYED_TEXT(h::pickDate),
      OKLAVO_KEYED_TEXT(h::filter),
      OKLAVO_KEYED_TEXT(h::noActivities),
      OKLAVO_KEYED_TEXT(h::errorTitle),
      OKLAVO_KEYED_TEXT(h::retry),
      OKLAVO_KEYED_TEXT(h::sectionDashboard),
      OKLAVO_KEYED_TEXT(h::sectionCustomers),
      OKLAVO_KEYED_TEXT(h::columnType),
      OKLAVO_KEYED_TEXT(h::columnDate),
      OKLAVO_KEYED_TEXT(h::columnAmount),
      OKLAVO_KEYED_TEXT(h::columnPaymentType),
      OKLAVO_KEYED_TEXT(h::columnCustomer),
      OKLAVO_KEYED_TEXT(h::columnStatus),
      OKLAVO_KEYED_TEXT(h::columnInvoice),
      OKLAVO_KEYED_TEXT(h::basketGroupTooltip),
      OKLAVO_KEYED_TEXT(h::typeSale),
      OKLAVO_KEYED_TEXT(h::typeCurrentAccountSale),
      OKLAVO_KEYED_TEXT(h::typeCollection),
      OKLAVO_KEYED_TEXT(h::typeAdvanceCollection),
      OKLAVO_KEYED_TEXT(h::typePayment),
      OKLAVO_KEYED_TEXT(h::typeRefund),
      OKLAVO_KEYED_TEXT(h::payUnknown),
      OKLAVO_KEYED_TEXT(h::payCash),
      OKLAVO_KEYED_TEXT(h::payCard),
      OKLAVO_KEYED_TEXT(h::payFoodVoucher),
      OKLAVO_KEYED_TEXT(h::payFoodCard),
      OKLAVO_KEYED_TEXT(h::payAccountShort),
      OKLAVO_KEYED_TEXT(h::payAccount),
      OKLAVO_KEYED_TEXT(h::paySplit),
      OKLAVO_KEYED_TEXT(h::payTransfer),
      OKLAVO_KEYED_TEXT(h::payLink),
      OKLAVO_KEYED_TEXT(h::statusPayment),
      OKLAVO_KEYED_TEXT(h::statusFailed),
      OKLAVO_KEYED_TEXT(h::statusCompleted),
      OKLAVO_KEYED_TEXT(h::statusCancelled),
      OKLAVO_KEYED_TEXT(h::statusSuspended),
      OKLAVO_KEYED_TEXT(h::statusDraft),
      OKLAVO_KEYED_TEXT(h::invoicePaid),
      OKLAVO_KEYED_TEXT(h::invoicePartial),
      OKLAVO_KEYED_TEXT(h::invoiceUnpaid),
      OKLAVO_KEYED_TEXT(h::tabDetail),
      OKLAVO_KEYED_TEXT(h::tabProducts),
      OKLAVO_KEYED_TEXT(h::totalAmount),
      OKLAVO_KEYED_TEXT(h::collectionAmount),
      OKLAVO_KEYED_TEXT(h::paymentTypeTitle),
      OKLAVO_KEYED_TEXT(h::noProducts),
      OKLAVO_KEYED_TEXT(h::quantity),
      OKLAVO_KEYED_TEXT(h::taxRate),
      OKLAVO_KEYED_TEXT(h::discount),
      OKLAVO_KEYED_TEXT(h::unitPrice),
      OKLAVO_KEYED_TEXT(h::headerProduct),
      OKLAVO_KEYED_TEXT(h::headerQuantity),
      OKLAVO_KEYED_TEXT(h::headerUnitPrice),
      OKLAVO_KEYED_TEXT(h::headerTaxRate),
  });
  // A reference may leave the function only because the table is static; an ordinary local would
  // be gone by the time the base constructor used it.
  return table;
}

}  // namespace

// The argument is evaluated before the base constructor runs, so KeyedTexts receives a finished
// table. The parent is passed on unchanged.
HistoryTexts::HistoryTexts(QObject* parent) : KeyedTexts(historyTexts(), parent) {}

}  // namespace oklavo

#include "moc_history_texts.cpp"
