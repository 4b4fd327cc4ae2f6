#include "feature/sales/view/payment/payment_screen_texts.h"

#include <QHash>
#include <functional>

#include "l10n/payment_screen_texts_tr.h"

namespace oklavo {

QString PaymentScreenTexts::text(const QString& key) {
  namespace t = texts::payment_screen;
  static const QHash<QString, std::function<QString()>> table{
      {QStringLiteral("takePayment"), t::takePayment},
      {QStringLiteral("selectCustomer"), t::selectCustomer},
      {QStringLiteral("backToBasket"), t::backToBasket},
      {QStringLiteral("back"), t::back},
      {QStringLiteral("basketEmpty"), t::basketEmpty},
      {QStringLiteral("basketEmptyHint"), t::basketEmptyHint},
      {QStringLiteral("customer"), t::customer},
      {QStringLiteral("taxNumber"), t::taxNumber},
      {QStringLiteral("balance"), t::balance},
      {QStringLiteral("complete"), t::complete},
      {QStringLiteral("cancel"), t::cancel},
      {QStringLiteral("cashReceived"), t::cashReceived},
      {QStringLiteral("change"), t::change},
      {QStringLiteral("phoneCashHint"), t::phoneCashHint},
      {QStringLiteral("tabletCashHint"), t::tabletCashHint},
      {QStringLiteral("unresolvedTitle"), t::unresolvedTitle},
      {QStringLiteral("unresolvedBody"), t::unresolvedBody},
      {QStringLiteral("retry"), t::retry},
      {QStringLiteral("processed"), t::processed},
      {QStringLiteral("remaining"), t::remaining},
      {QStringLiteral("processedPaymentsCaps"), t::processedPaymentsCaps},
      {QStringLiteral("processedPayments"), t::processedPayments},
      {QStringLiteral("noPartsYet"), t::noPartsYet},
      {QStringLiteral("emptyPartList"), t::emptyPartList},
      {QStringLiteral("add"), t::add},
      {QStringLiteral("amountHint"), t::amountHint},
      {QStringLiteral("noSelectableLines"), t::noSelectableLines},
      {QStringLiteral("basketLines"), t::basketLines},
      {QStringLiteral("pickLinesHint"), t::pickLinesHint},
      {QStringLiteral("addedToThisPayment"), t::addedToThisPayment},
      {QStringLiteral("selected"), t::selected},
  };
  const auto it = table.constFind(key);
  return it == table.constEnd() ? QString() : (*it)();
}

}  // namespace oklavo

#include "moc_payment_screen_texts.cpp"
