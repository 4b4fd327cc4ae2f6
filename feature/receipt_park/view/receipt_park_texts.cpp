#include "feature/receipt_park/view/receipt_park_texts.h"

#include <QHash>
#include <functional>

#include "l10n/receipt_park_texts_tr.h"

namespace oklavo {

QString ReceiptParkTexts::text(const QString& key) const {
  namespace t = texts::receipt_park;
  static const QHash<QString, std::function<QString()>> table{
      {QStringLiteral("screenTitle"), &t::screenTitle},
      {QStringLiteral("searchHint"), &t::searchHint},
      {QStringLiteral("backButton"), &t::backButton},
      {QStringLiteral("untitledReceipt"), &t::untitledReceipt},
      {QStringLiteral("basketTotal"), &t::basketTotal},
      {QStringLiteral("activateTitle"), &t::activateTitle},
      {QStringLiteral("yes"), &t::yes},
      {QStringLiteral("cancel"), &t::cancel},
      {QStringLiteral("deleteTitle"), &t::deleteTitle},
      {QStringLiteral("deleteAction"), &t::deleteAction},
      {QStringLiteral("basketHasItemsTitle"), &t::basketHasItemsTitle},
      {QStringLiteral("emptyBasket"), &t::emptyBasket},
      {QStringLiteral("keepBasket"), &t::keepBasket},
      {QStringLiteral("receiptNameLabel"), &t::receiptNameLabel},
      {QStringLiteral("receiptNameLabelOptional"), &t::receiptNameLabelOptional},
      {QStringLiteral("receiptNameHint"), &t::receiptNameHint},
      {QStringLiteral("categoryLabel"), &t::categoryLabel},
      {QStringLiteral("categoryLabelOptional"), &t::categoryLabelOptional},
      {QStringLiteral("chooseCategory"), &t::chooseCategory},
      {QStringLiteral("addCategory"), &t::addCategory},
      {QStringLiteral("noCategories"), &t::noCategories},
      {QStringLiteral("save"), &t::save},
      {QStringLiteral("infoMaxDays"), &t::infoMaxDays},
      {QStringLiteral("infoNoStock"), &t::infoNoStock},
      {QStringLiteral("saveToPendingTitle"), &t::saveToPendingTitle},
      {QStringLiteral("saveToPendingMessage"), &t::saveToPendingMessage},
      {QStringLiteral("parkReceipt"), &t::parkReceipt},
      {QStringLiteral("categoryDialogTitle"), &t::categoryDialogTitle},
      {QStringLiteral("categoryNameLabel"), &t::categoryNameLabel},
      {QStringLiteral("categoryNameHint"), &t::categoryNameHint},
  };
  const auto it = table.find(key);
  return it == table.end() ? key : (*it)();
}

}  // namespace oklavo

#include "moc_receipt_park_texts.cpp"
