#include "feature/customer_detail/view/customer_detail_texts.h"

#include <QHash>

#include "l10n/customer_detail_texts_tr.h"

namespace oklavo {

QString CustomerDetailTexts::text(const QString& key) const {
  using Producer = QString (*)();
  static const QHash<QString, Producer> table{
      {QStringLiteral("loadFailed"), &texts::customer_detail::loadFailed},
      {QStringLiteral("notFound"), &texts::customer_detail::notFound},
      {QStringLiteral("detailsMissing"), &texts::customer_detail::detailsMissing},
      {QStringLiteral("title"), &texts::customer_detail::title},
      {QStringLiteral("company"), &texts::customer_detail::company},
      {QStringLiteral("individual"), &texts::customer_detail::individual},
      {QStringLiteral("email"), &texts::customer_detail::email},
      {QStringLiteral("phoneEmail"), &texts::customer_detail::phoneEmail},
      {QStringLiteral("phone"), &texts::customer_detail::phone},
      {QStringLiteral("address"), &texts::customer_detail::address},
      {QStringLiteral("taxInfo"), &texts::customer_detail::taxInfo},
      {QStringLiteral("phoneTaxInfo"), &texts::customer_detail::phoneTaxInfo},
      {QStringLiteral("commercialTitle"), &texts::customer_detail::commercialTitle},
      {QStringLiteral("balance"), &texts::customer_detail::balance},
      {QStringLiteral("back"), &texts::customer_detail::back},
      {QStringLiteral("collect"), &texts::customer_detail::collect},
      {QStringLiteral("pay"), &texts::customer_detail::pay},
      {QStringLiteral("edit"), &texts::customer_detail::edit},
      {QStringLiteral("newSale"), &texts::customer_detail::newSale},
      {QStringLiteral("collectNeedsTerminal"), &texts::customer_detail::collectNeedsTerminal},
      {QStringLiteral("openTab"), &texts::customer_detail::openTab},
      {QStringLiteral("historyTab"), &texts::customer_detail::historyTab},
      {QStringLiteral("noOpenInvoices"), &texts::customer_detail::noOpenInvoices},
      {QStringLiteral("noHistory"), &texts::customer_detail::noHistory},
      {QStringLiteral("typeColumn"), &texts::customer_detail::typeColumn},
      {QStringLiteral("descriptionColumn"), &texts::customer_detail::descriptionColumn},
      {QStringLiteral("dateColumn"), &texts::customer_detail::dateColumn},
      {QStringLiteral("amountColumn"), &texts::customer_detail::amountColumn},
      {QStringLiteral("balanceColumn"), &texts::customer_detail::balanceColumn},
      {QStringLiteral("transaction"), &texts::customer_detail::transaction},
      {QStringLiteral("unknownPayment"), &texts::customer_detail::unknownPayment},
  };
  const auto it = table.find(key);
  return it == table.end() ? key : (*it)();
}

}  // namespace oklavo

#include "moc_customer_detail_texts.cpp"
