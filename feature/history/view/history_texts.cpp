#include "feature/history/view/history_texts.h"

#include <QHash>

#include "l10n/history_texts_tr.h"

namespace oklavo {

QString HistoryTexts::text(const QString& key) const {
  namespace h = texts::history;
  using Producer = QString (*)();
  static const QHash<QString, Producer> table{
      {QStringLiteral("loadFailedWrongShape"), &h::loadFailedWrongShape},
      {QStringLiteral("loadFailed"), &h::loadFailed},
      {QStringLiteral("sessionMissing"), &h::sessionMissing},
      {QStringLiteral("detailNotFound"), &h::detailNotFound},
      {QStringLiteral("detailFailed"), &h::detailFailed},
      {QStringLiteral("noAuthorization"), &h::noAuthorization},
      {QStringLiteral("invoiceIdMissing"), &h::invoiceIdMissing},
      {QStringLiteral("draftNotConverted"), &h::draftNotConverted},
      {QStringLiteral("operationFailed"), &h::operationFailed},
      {QStringLiteral("detailTitle"), &h::detailTitle},
      {QStringLiteral("closeDetail"), &h::closeDetail},
      {QStringLiteral("viewReceipt"), &h::viewReceipt},
      {QStringLiteral("createRefund"), &h::createRefund},
      {QStringLiteral("backToBasket"), &h::backToBasket},
      {QStringLiteral("invoiceUrlMissing"), &h::invoiceUrlMissing},
      {QStringLiteral("refundIdMissing"), &h::refundIdMissing},
      {QStringLiteral("refundConfirmTitle"), &h::refundConfirmTitle},
      {QStringLiteral("refundConfirmText"), &h::refundConfirmText},
      {QStringLiteral("yes"), &h::yes},
      {QStringLiteral("no"), &h::no},
      {QStringLiteral("refundRunning"), &h::refundRunning},
      {QStringLiteral("refundDone"), &h::refundDone},
      {QStringLiteral("filterTitle"), &h::filterTitle},
      {QStringLiteral("filterSave"), &h::filterSave},
      {QStringLiteral("filterCancel"), &h::filterCancel},
      {QStringLiteral("conflictTitle"), &h::conflictTitle},
      {QStringLiteral("conflictText"), &h::conflictText},
      {QStringLiteral("cancelBasket"), &h::cancelBasket},
      {QStringLiteral("parkBasket"), &h::parkBasket},
      {QStringLiteral("basketChanged"), &h::basketChanged},
      {QStringLiteral("columnProducts"), &h::columnProducts},
      {QStringLiteral("columnPayments"), &h::columnPayments},
      {QStringLiteral("title"), &h::title},
      {QStringLiteral("phoneSearchHint"), &h::phoneSearchHint},
      {QStringLiteral("tabletSearchHint"), &h::tabletSearchHint},
      {QStringLiteral("reset"), &h::reset},
      {QStringLiteral("pickDate"), &h::pickDate},
      {QStringLiteral("filter"), &h::filter},
      {QStringLiteral("noActivities"), &h::noActivities},
      {QStringLiteral("errorTitle"), &h::errorTitle},
      {QStringLiteral("retry"), &h::retry},
      {QStringLiteral("sectionDashboard"), &h::sectionDashboard},
      {QStringLiteral("sectionCustomers"), &h::sectionCustomers},
      {QStringLiteral("columnType"), &h::columnType},
      {QStringLiteral("columnDate"), &h::columnDate},
      {QStringLiteral("columnAmount"), &h::columnAmount},
      {QStringLiteral("columnPaymentType"), &h::columnPaymentType},
      {QStringLiteral("columnCustomer"), &h::columnCustomer},
      {QStringLiteral("columnStatus"), &h::columnStatus},
      {QStringLiteral("columnInvoice"), &h::columnInvoice},
      {QStringLiteral("basketGroupTooltip"), &h::basketGroupTooltip},
      {QStringLiteral("typeSale"), &h::typeSale},
      {QStringLiteral("typeCurrentAccountSale"), &h::typeCurrentAccountSale},
      {QStringLiteral("typeCollection"), &h::typeCollection},
      {QStringLiteral("typeAdvanceCollection"), &h::typeAdvanceCollection},
      {QStringLiteral("typePayment"), &h::typePayment},
      {QStringLiteral("typeRefund"), &h::typeRefund},
      {QStringLiteral("payUnknown"), &h::payUnknown},
      {QStringLiteral("payCash"), &h::payCash},
      {QStringLiteral("payCard"), &h::payCard},
      {QStringLiteral("payFoodVoucher"), &h::payFoodVoucher},
      {QStringLiteral("payFoodCard"), &h::payFoodCard},
      {QStringLiteral("payAccountShort"), &h::payAccountShort},
      {QStringLiteral("payAccount"), &h::payAccount},
      {QStringLiteral("paySplit"), &h::paySplit},
      {QStringLiteral("payTransfer"), &h::payTransfer},
      {QStringLiteral("payLink"), &h::payLink},
      {QStringLiteral("statusPayment"), &h::statusPayment},
      {QStringLiteral("statusFailed"), &h::statusFailed},
      {QStringLiteral("statusCompleted"), &h::statusCompleted},
      {QStringLiteral("statusCancelled"), &h::statusCancelled},
      {QStringLiteral("statusSuspended"), &h::statusSuspended},
      {QStringLiteral("statusDraft"), &h::statusDraft},
      {QStringLiteral("invoicePaid"), &h::invoicePaid},
      {QStringLiteral("invoicePartial"), &h::invoicePartial},
      {QStringLiteral("invoiceUnpaid"), &h::invoiceUnpaid},
  };
  const auto it = table.constFind(key);
  return it == table.constEnd() ? QString() : (*it)();
}

}  // namespace oklavo

#include "moc_history_texts.cpp"
