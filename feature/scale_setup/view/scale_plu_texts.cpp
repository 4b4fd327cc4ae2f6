/*
 * Supplies the keyed-text base class with the fixed table of texts that the PLU list's QML looks
 * up.
 */
#include "feature/scale_setup/view/scale_plu_texts.h"

#include "l10n/scale_plu_texts_tr.h"

namespace oklavo {

namespace {

const KeyedTextTable& scalePluTexts() {
  namespace t = texts::scale_plu;
  // Built on the first call and shared from then on. A key without an entry gives the key itself,
  // so a text that QML newly uses has to be added here.
  static const KeyedTextTable table(KeyedTextTable::Unknown::givesKey, {
      OKLAVO_KEYED_TEXT(t::screenTitle),
      OKLAVO_KEYED_TEXT(t::retry),
      OKLAVO_KEYED_TEXT(t::emptyList),
      OKLAVO_KEYED_TEXT(t::settingsTitle),
      OKLAVO_KEYED_TEXT(t::brandLabel),
      OKLAVO_KEYED_TEXT(t::modelLabel),
      OKLAVO_KEYED_TEXT(t::formatLabel),
      OKLAVO_KEYED_TEXT(t::weightFlagLabel),
      OKLAVO_KEYED_TEXT(t::pieceFlagLabel),
      OKLAVO_KEYED_TEXT(t::saveSettings),
      OKLAVO_KEYED_TEXT(t::createFile),
      OKLAVO_KEYED_TEXT(t::invalidValue),
      OKLAVO_KEYED_TEXT(t::chooseFolder),
  });
  return table;
}

}  // namespace

ScalePluTexts::ScalePluTexts(QObject* parent) : KeyedTexts(scalePluTexts(), parent) {}

}  // namespace oklavo
