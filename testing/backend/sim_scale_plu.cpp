/*
 * Judges a list of scale products and turns the ready ones into the bytes of a PLU file.
 * verdictsOf is the shared first step: the product list reports its result, the fit check and the
 * file builder pass over whatever is not ready. buildScalePluFile runs the fit check before it
 * writes a line, so the padding code meets no number longer than its field. Settings are read
 * leniently, with a fallback for a value that is absent or of the wrong type. The functions keep
 * no state between calls, and two of them supply sample products.
 */
#include "testing/backend/sim_scale_plu.h"

#include <QMap>
#include <QStringDecoder>
#include <QStringEncoder>
#include <algorithm>
#include <cmath>

namespace oklavo::sim {

namespace {

// The limit itself is already out of range: 99999.99 is ready, 100000 is not.
constexpr double kPriceLimit = 100000.0;

enum class Verdict { ready, conflict, priceMissing, priceOutOfRange };

const char* codeOf(Verdict v) {
  switch (v) {
    case Verdict::ready: return "Ready";
    case Verdict::conflict: return "Conflict";
    case Verdict::priceMissing: return "PriceMissing";
    case Verdict::priceOutOfRange: return "PriceOutOfRange";
  }
  return "Ready";
}

// Needs two passes, as a PLU's first user can be judged only once the later ones are counted. The
// result runs parallel to `products`, so callers pair the two by index. A conflict outranks a
// price problem: a product without a price whose PLU is also used elsewhere is reported as a
// conflict.
std::vector<Verdict> verdictsOf(const std::vector<SimScaleProduct>& products) {
  QMap<QString, int> uses;
  for (const SimScaleProduct& p : products) ++uses[p.plu];
  std::vector<Verdict> out;
  for (const SimScaleProduct& p : products) {
    if (uses[p.plu] > 1) out.push_back(Verdict::conflict);
    else if (!p.salesPrice) out.push_back(Verdict::priceMissing);
    else if (*p.salesPrice >= kPriceLimit) out.push_back(Verdict::priceOutOfRange);
    else out.push_back(Verdict::ready);
  }
  return out;
}

// Falls back for a null or other non-object too, so callers may pass a section that is absent. A
// number written as text ("2") also gives the fallback, and a fraction is cut to its whole part.
qint64 intOf(const Json& object, const char* key, qint64 fallback) {
  if (!object.is_object()) return fallback;
  const auto it = object.find(key);
  return it != object.end() && it->is_number() ? it->get<qint64>() : fallback;
}
QString pluTextOf(const Json& object, const char* key, const QString& fallback) {
  if (!object.is_object()) return fallback;
  const auto it = object.find(key);
  return it != object.end() && it->is_string() ? toQString(*it) : fallback;
}

// A name is cut to its field, as a label has room for no more; a number is
// only padded (callers refuse one that does not fit first).
QString fit(const QString& text, qint64 width, QChar pad, bool left) {
  // With width 6 and '0' on the left, "101" becomes "000101"; with blanks on the right, "Lor"
  // keeps its place and the blanks follow. The width counts QChars, not encoded bytes.
  if (text.size() >= width) return text.left(width);
  return left ? text.rightJustified(width, pad) : text.leftJustified(width, pad);
}

// Rounds instead of truncating, because a price such as 289.9 has no exact binary form: times 100
// it may land just under 28990, and a plain cast would then lose one minor unit.
qint64 minorUnitsOf(double price, qint64 decimals) { return std::llround(price * std::pow(10.0, double(decimals))); }

// A section without a format counts as TXT; a format that is present but unknown is passed through
// for the caller to refuse.
QString formatOf(const Json& plu) { return pluTextOf(plu, "format", QStringLiteral("TXT")); }

}  // namespace

Json scalePluFormats() {
  // Limits that do not apply are written as null rather than left out, so the field entries share
  // one set of keys.
  auto field = [](const char* key, const char* type, bool required, Json defaultValue, Json minimum = nullptr,
                  Json maximum = nullptr, Json length = nullptr, Json options = nullptr) {
    Json f = Json::object();
    f["key"] = key;
    f["type"] = type;
    f["required"] = required;
    f["defaultValue"] = std::move(defaultValue);
    f["minimum"] = std::move(minimum);
    f["maximum"] = std::move(maximum);
    f["length"] = std::move(length);
    f["options"] = std::move(options);
    return f;
  };
  Json txt = Json::object();
  txt["format"] = "TXT";
  txt["fields"] = Json::array({
      field("fileName", "text", true, "terazi.txt", nullptr, 100),
      field("priceDecimals", "int", true, "2", 0, 3),
      field("encoding", "text", false, "cp1254", nullptr, nullptr, nullptr, Json::array({"cp1254", "utf-8"})),
      field("layout.pluLength", "int", true, "6", 1, 8),
      field("layout.nameLength", "int", true, "24", 1, 40),
      field("layout.priceLength", "int", true, "8", 1, 10),
      field("layout.suffix", "text", false, "CRLF", nullptr, nullptr, nullptr, Json::array({"CRLF", "LF", "NONE"})),
      field("weightFlag", "digits", true, "27", nullptr, nullptr, 2),
      field("pieceFlag", "digits", true, "24", nullptr, nullptr, 2),
  });
  Json csv = Json::object();
  csv["format"] = "CSV";
  csv["fields"] = Json::array({
      field("fileName", "text", true, "terazi.csv", nullptr, 100),
      field("priceDecimals", "int", true, "2", 0, 3),
  });
  return Json::array({txt, csv});
}

// The counts are of products, not of PLUs: the default products give a total of 8, 4 ready and 2
// in conflict. The two with a price problem appear in the total alone, so ready and conflict need
// not add up to it.
Json scalePluProductList(const std::vector<SimScaleProduct>& products, const Json& plu) {
  const std::vector<Verdict> verdicts = verdictsOf(products);
  const QString weightFlag = pluTextOf(plu, "weightFlag", QStringLiteral("27"));
  const QString pieceFlag = pluTextOf(plu, "pieceFlag", QStringLiteral("24"));
  Json list = Json::array();
  int ready = 0, conflicts = 0;
  for (std::size_t i = 0; i < products.size(); ++i) {
    const SimScaleProduct& p = products[i];
    Json item = Json::object();
    item["productId"] = toJson(p.productId);
    item["name"] = toJson(p.name);
    item["salesPrice"] = p.salesPrice ? Json(*p.salesPrice) : Json(nullptr);
    item["unitId"] = p.weighed ? "unit-kg" : "unit-piece";
    item["unitName"] = p.weighed ? "Kilogram" : "Adet";
    item["barcode"] = toJson(p.barcode);
    item["flag"] = toJson(p.weighed ? weightFlag : pieceFlag);
    item["plu"] = toJson(p.plu);
    item["status"] = codeOf(verdicts[i]);
    if (verdicts[i] == Verdict::ready) ++ready;
    if (verdicts[i] == Verdict::conflict) ++conflicts;
    list.push_back(std::move(item));
  }
  Json out = Json::object();
  out["products"] = std::move(list);
  out["totalCount"] = products.size();
  out["readyCount"] = ready;
  out["conflictCount"] = conflicts;
  return out;
}

std::optional<QString> scalePluUnfitValue(const std::vector<SimScaleProduct>& products, const Json& plu) {
  // Fixed widths exist in TXT alone. An unknown format also gets "nothing unfit" here, which is
  // why buildScalePluFile tests the format itself first.
  if (formatOf(plu) != u"TXT") return std::nullopt;
  const std::vector<Verdict> verdicts = verdictsOf(products);
  // The contains test must come first, since operator[] on a const object requires the key to
  // exist. A null layout makes intOf answer the default widths.
  const Json layout = plu.is_object() && plu.contains("layout") ? plu["layout"] : Json();
  const qint64 decimals = intOf(plu, "priceDecimals", 2);
  const qint64 pluLength = intOf(layout, "pluLength", 6);
  const qint64 priceLength = intOf(layout, "priceLength", 8);
  for (std::size_t i = 0; i < products.size(); ++i) {
    const SimScaleProduct& p = products[i];
    // Left-out products cannot block the file, however long their PLU. The test also guarantees
    // that salesPrice is set where it is dereferenced below.
    if (verdicts[i] != Verdict::ready) continue;
    if (p.plu.size() > pluLength) {
      // The three-argument arg fills the places in one pass, so a product name that itself
      // contains "%2" is left as it is.
      return QStringLiteral("%1 ürününün PLU numarası (%2) PLU uzunluğuna (%3) sığmıyor.")
          .arg(p.name, p.plu, QString::number(pluLength));
    }
    const QString price = QString::number(minorUnitsOf(*p.salesPrice, decimals));
    // Measured in minor units, so priceDecimals matters: 1234.5 with 2 decimals is "123450", which
    // fits a length of 6 and is refused at 5.
    if (price.size() > priceLength) {
      return QStringLiteral("%1 ürününün fiyatı (%2) fiyat uzunluğuna (%3) sığmıyor.")
          .arg(p.name, price, QString::number(priceLength));
    }
  }
  return std::nullopt;
}

std::optional<SimPluFile> buildScalePluFile(const std::vector<SimScaleProduct>& products, const Json& plu) {
  const QString format = formatOf(plu);
  if (format != u"TXT" && format != u"CSV") return std::nullopt;
  // Must stay ahead of the writing loop: fit cuts what is too long, which suits a name but would
  // turn a PLU or a price into a different number.
  if (scalePluUnfitValue(products, plu)) return std::nullopt;
  const std::vector<Verdict> verdicts = verdictsOf(products);
  const Json layout = plu.is_object() && plu.contains("layout") ? plu["layout"] : Json();
  const qint64 decimals = intOf(plu, "priceDecimals", 2);
  const QString weightFlag = pluTextOf(plu, "weightFlag", QStringLiteral("27"));
  const QString pieceFlag = pluTextOf(plu, "pieceFlag", QStringLiteral("24"));
  SimPluFile file;
  QString text;
  if (format == u"CSV") text += QStringLiteral("plu;name;price;flag\n");
  for (std::size_t i = 0; i < products.size(); ++i) {
    const SimScaleProduct& p = products[i];
    if (verdicts[i] != Verdict::ready) {
      // Counts the products left out for whichever reason, conflict or price; a list with no ready
      // product still gives a file, with no product lines.
      ++file.skipped;
      continue;
    }
    const QString flag = p.weighed ? weightFlag : pieceFlag;
    if (format == u"CSV") {
      QString name = p.name;
      // The semicolon separates the columns and nothing is quoted, so one inside a name would
      // shift the price and the flag.
      name.replace(u';', u',');
      text += QStringLiteral("%1;%2;%3;%4\n").arg(p.plu, name, QString::number(*p.salesPrice, 'f', int(decimals)), flag);
    } else {
      const qint64 minor = minorUnitsOf(*p.salesPrice, decimals);
      // With the default widths, the first default product gives "000101", "Kaşar Peyniri" padded
      // to 24, "00028990" and "27": 40 characters before the line end.
      text += fit(p.plu, intOf(layout, "pluLength", 6), u'0', true);
      text += fit(p.name, intOf(layout, "nameLength", 24), u' ', false);
      text += fit(QString::number(minor), intOf(layout, "priceLength", 8), u'0', true);
      text += flag;
      const QString suffix = pluTextOf(layout, "suffix", QStringLiteral("CRLF"));
      // A suffix that is neither LF nor NONE ends the line with CRLF, unknown words included.
      text += suffix == u"LF" ? QStringLiteral("\n") : suffix == u"NONE" ? QString() : QStringLiteral("\r\n");
    }
  }
  // CSV ignores the encoding setting. For TXT, a name other than cp1254, in whatever letter case,
  // results in UTF-8.
  const QString encoding = format == u"TXT" ? pluTextOf(plu, "encoding", QStringLiteral("utf-8")) : QStringLiteral("utf-8");
  if (encoding.compare(QStringLiteral("cp1254"), Qt::CaseInsensitive) == 0) {
    // Qt 6.4 has no Windows-1254 codec of its own; Turkish letters are mapped
    // by hand, the rest is Latin-1.
    static const QMap<QChar, char> turkish{{u'Ğ', char(0xD0)}, {u'ğ', char(0xF0)}, {u'İ', char(0xDD)},
                                           {u'ı', char(0xFD)}, {u'Ş', char(0xDE)}, {u'ş', char(0xFE)}};
    for (QChar c : text) {
      // The table has to be asked before the Latin-1 range. One QChar gives one byte, so the fixed
      // widths hold in bytes as well; a character found in neither, such as the long dash in
      // manyScaleProducts, becomes '?'.
      if (turkish.contains(c)) file.bytes.append(turkish.value(c));
      else if (c.unicode() < 0x100) file.bytes.append(char(c.unicode()));
      else file.bytes.append('?');
    }
  } else {
    file.bytes = text.toUtf8();
  }
  return file;
}

std::vector<SimScaleProduct> manyScaleProducts(int count) {
  std::vector<SimScaleProduct> products;
  // A negative count would otherwise turn into a huge unsigned size; the loop then simply adds
  // nothing.
  products.reserve(std::size_t(std::max(0, count)));
  for (int i = 0; i < count; ++i) {
    SimScaleProduct p;
    p.productId = QStringLiteral("p-%1").arg(i);
    p.name = QStringLiteral("Tartılı ürün %1 – Şarküteri").arg(i);
    // Index 0 is a multiple of 97 too, so the first product has no price. The others run from
    // 11.25 to 633.75 and repeat after 500 products.
    if (i % 97 != 0) p.salesPrice = 10.0 + (i % 500) * 1.25;
    // The PLU is normally index + 1. At index 89 it is "89", which index 88 already has, so both
    // are in conflict and "90" is left unused. Index 0 is exempt, as it has no product before it.
    p.plu = QString::number(i % 89 == 0 && i > 0 ? i : i + 1);
    p.barcode = QStringLiteral("27%1").arg(i, 5, 10, QLatin1Char('0'));
    products.push_back(std::move(p));
  }
  return products;
}

// Covers the four verdicts: the first four products are ready, the fifth has no price, the sixth
// is over the limit and the last two share PLU 107. A counted product, quotation marks and Turkish
// letters exercise the flag and the encoding.
std::vector<SimScaleProduct> defaultScaleProducts() {
  return {
      {QStringLiteral("sp-prd-1"), QStringLiteral("Kaşar Peyniri"), 289.9, true, QStringLiteral("101"), QStringLiteral("2700101")},
      {QStringLiteral("sp-prd-2"), QStringLiteral("Beyaz Peynir \"Ezine\""), 349.5, true, QStringLiteral("102"), QStringLiteral("2700102")},
      {QStringLiteral("sp-prd-3"), QStringLiteral("Sucuk İşkembe Değil"), 1234.5, true, QStringLiteral("103"), QStringLiteral("2700103")},
      {QStringLiteral("sp-prd-4"), QStringLiteral("Simit"), 15.0, false, QStringLiteral("104"), QStringLiteral("2400104")},
      {QStringLiteral("sp-prd-5"), QStringLiteral("Zeytin (siyah)"), std::nullopt, true, QStringLiteral("105"), QStringLiteral("2700105")},
      {QStringLiteral("sp-prd-6"), QStringLiteral("Pastırma"), 150000.0, true, QStringLiteral("106"), QStringLiteral("2700106")},
      {QStringLiteral("sp-prd-7"), QStringLiteral("Lor"), 99.0, true, QStringLiteral("107"), QStringLiteral("2700107")},
      {QStringLiteral("sp-prd-8"), QStringLiteral("Tulum"), 420.0, true, QStringLiteral("107"), QStringLiteral("2700108")},
  };
}

}  // namespace oklavo::sim
