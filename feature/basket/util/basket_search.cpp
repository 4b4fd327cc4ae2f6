/*
 * Decides which basket lines a typed query matches. Query and fields go through the same
 * normalization, so both sides compare in one plain lower-case form.
 */
#include "feature/basket/util/basket_search.h"

#include <QRegularExpression>

#include "core/utils/product_short_code.h"

namespace oklavo {

namespace {

QChar folded(QChar c) {
  switch (c.unicode()) {
    case 0x0130: case u'I': case 0x0131: return u'i';
    case 0x00C7: case 0x00E7: return u'c';
    case 0x011E: case 0x011F: return u'g';
    case 0x015E: case 0x015F: return u's';
    case 0x00D6: case 0x00F6: return u'o';
    case 0x00DC: case 0x00FC: return u'u';
    default: return c;
  }
}

const QRegularExpression& turkishFoldPattern() {
  // Must list the same letters as folded: one missing here stays unfolded in texts holding no
  // other listed letter.
  static const QRegularExpression pattern(QStringLiteral("[İIıÇçĞğŞşÖöÜü]"));
  return pattern;
}

}  // namespace

QString normalizeTurkishSearch(const QString& text) {
  QString out = text;
  if (turkishFoldPattern().match(out).hasMatch()) {
    // Folding precedes toLower because Unicode lower-cases U+0130 to an i plus a combining dot.
    // "IŞIK" becomes "isiK", then "isik".
    for (QChar& c : out) c = folded(c);
  }
  return out.toLower();
}

bool basketItemMatchesSearch(const BasketItem& line, const QString& query) {
  const QString q = normalizeTurkishSearch(query.trimmed());
  // An empty or blank query keeps every line visible.
  if (q.isEmpty()) return true;
  if (normalizeTurkishSearch(line.productName).contains(q)) return true;
  if (normalizeTurkishSearch(line.productId).contains(q)) return true;
  const QString shortCode = ProductShortCode::productShortCode(line.productName);
  if (!shortCode.isEmpty() && normalizeTurkishSearch(shortCode).contains(q)) return true;
  for (const QString& barcode : line.barcodes) {
    if (normalizeTurkishSearch(barcode).contains(q)) return true;
  }
  return false;
}

}  // namespace oklavo
