#pragma once
// The simulated back-end's PLU file: the formats it offers, the sales
// point's scale products with their verdicts, and the file it builds from
// the ready ones and the PLU section of the scale settings document.
//
// "TXT": one line a product, fixed widths: PLU (zero-padded to
// layout.pluLength, default 6), name (cut or blank-padded to
// layout.nameLength, default 24), price in minor units to priceDecimals
// (default 2), zero-padded to layout.priceLength (default 8; a PLU or a
// price longer than its field is refused, never cut), the flag
// (weightFlag for weighed, pieceFlag for counted), then the line end that
// layout.suffix names: "CRLF" (the default), "LF" or "NONE". Text is written in "encoding": "cp1254" (Turkish Windows)
// or, by default, UTF-8.
// "CSV": "plu;name;price;flag" lines with a header line, UTF-8, LF, the price
// with a dot and priceDecimals decimals.

#include <QByteArray>
#include <QString>
#include <optional>
#include <vector>

#include "testing/backend/sim_http.h"

namespace oklavo::sim {

struct SimScaleProduct {
  QString productId;
  QString name;
  std::optional<double> salesPrice;
  bool weighed = true;
  QString plu;
  QString barcode;
};

// The formats as the reply's result lists them.
Json scalePluFormats();
// The products with their verdicts: a PLU used twice is a conflict (both),
// no price is "PriceMissing", a price of 100000 or more is "PriceOutOfRange".
Json scalePluProductList(const std::vector<SimScaleProduct>& products, const Json& pluSection);
// The file and the number of products left out of it.
struct SimPluFile {
  QByteArray bytes;
  int skipped = 0;
};
// Why no "TXT" file can be built: the first ready product whose PLU, or
// whose price in minor units, is longer than its field (a real back-end
// refuses it rather than cut a number). Absent when every value fits.
std::optional<QString> scalePluUnfitValue(const std::vector<SimScaleProduct>& products, const Json& pluSection);
// Null when the section names no offered format or a value does not fit.
std::optional<SimPluFile> buildScalePluFile(const std::vector<SimScaleProduct>& products, const Json& pluSection);
// The sales point's scale products of the simulated data.
std::vector<SimScaleProduct> defaultScaleProducts();
// The scale products of a large shop: `count` weighed products, every 97th
// without a price, every 89th sharing the PLU of the one before.
std::vector<SimScaleProduct> manyScaleProducts(int count);

}  // namespace oklavo::sim
