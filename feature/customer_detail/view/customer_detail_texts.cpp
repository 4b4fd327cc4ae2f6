/*
 * Lists the account card's texts that QML can look up by key, and hands that list to the
 * KeyedTexts base class, which answers the lookups. The wording itself comes from the functions in
 * the l10n header; this code only decides which of them are reachable.
 */
#include "feature/customer_detail/view/customer_detail_texts.h"

#include "l10n/customer_detail_texts_tr.h"

namespace oklavo {

namespace {

const KeyedTextTable& customerDetailTexts() {
  // Built on the first call and then shared, since a function-local static is initialised once,
  // even with several threads. A text added to the l10n header also needs an entry here, or QML
  // gets its key back instead of the wording.
  static const KeyedTextTable table(KeyedTextTable::Unknown::givesKey, {
      OKLAVO_KEYED_TEXT(texts::customer_detail::loadFailed),
      OKLAVO_KEYED_TEXT(texts::customer_detail::notFound),
      OKLAVO_KEYED_TEXT(texts::customer_detail::detailsMissing),
      OKLAVO_KEYED_TEXT(texts::customer_detail::title),
      OKLAVO_KEYED_TEXT(texts::customer_detail::company),
      OKLAVO_KEYED_TEXT(texts::customer_detail::individual),
      OKLAVO_KEYED_TEXT(texts::customer_detail::email),
      OKLAVO_KEYED_TEXT(texts::customer_detail::phoneEmail),
      OKLAVO_KEYED_TEXT(texts::customer_detail::phone),
      OKLAVO_KEYED_TEXT(texts::customer_detail::address),
      OKLAVO_KEYED_TEXT(texts::customer_detail::taxInfo),
      OKLAVO_KEYED_TEXT(texts::customer_detail::phoneTaxInfo),
      OKLAVO_KEYED_TEXT(texts::customer_detail::commercialTitle),
      OKLAVO_KEYED_TEXT(texts::customer_detail::balance),
      OKLAVO_KEYED_TEXT(texts::customer_detail::back),
      OKLAVO_KEYED_TEXT(texts::customer_detail::collect),
      OKLAVO_KEYED_TEXT(texts::customer_detail::pay),
      OKLAVO_KEYED_TEXT(texts::customer_detail::edit),
      OKLAVO_KEYED_TEXT(texts::customer_detail::newSale),
      OKLAVO_KEYED_TEXT(texts::customer_detail::collectNeedsTerminal),
      OKLAVO_KEYED_TEXT(texts::customer_detail::openTab),
      OKLAVO_KEYED_TEXT(texts::customer_detail::historyTab),
      OKLAVO_KEYED_TEXT(texts::customer_detail::noOpenInvoices),
      OKLAVO_KEYED_TEXT(texts::customer_detail::noHistory),
      OKLAVO_KEYED_TEXT(texts::customer_detail::typeColumn),
      OKLAVO_KEYED_TEXT(texts::customer_detail::descriptionColumn),
      OKLAVO_KEYED_TEXT(texts::customer_detail::dateColumn),
      OKLAVO_KEYED_TEXT(texts::customer_detail::amountColumn),
      OKLAVO_KEYED_TEXT(texts::customer_detail::balanceColumn),
      OKLAVO_KEYED_TEXT(texts::customer_detail::transaction),
      OKLAVO_KEYED_TEXT(texts::customer_detail::unknownPayment),
  });
  return table;
}

}  // namespace

// The table lives until the program ends, so it outlasts this object and the base can work with
// the reference for its whole life.
CustomerDetailTexts::CustomerDetailTexts(QObject* parent) : KeyedTexts(customerDetailTexts(), parent) {}

}  // namespace oklavo

#include "moc_customer_detail_texts.cpp"
