/*
 * Builds one demo catalogue per process from small seed tables and serves it through SimCatalogue
 * objects that each keep their own changes. Generation crosses categories, goods, brands and
 * variants under one running serial, from which ids, barcodes, prices and stock follow. The result
 * is const and shared, so lookups try it first and then go on to the quick-created products of the
 * instance. Lookups hand out pointers to stored products, and these go into the JSON builders,
 * which ask the instance for the current favourite state.
 */
#include "testing/backend/sim_catalogue.h"

#include <QStringList>
#include <cmath>

namespace oklavo::sim {

// Both indexes map to a position in products, not to a pointer, so they stay right while the
// vector is being filled. Nothing changes a Base once demo() has built it, which is why pointers
// into products can be handed out.
struct SimCatalogue::Base {
  std::vector<SimCategory> categories;
  std::vector<SimCatalogueProduct> products;
  QHash<QString, std::size_t> byId;
  QHash<QString, std::size_t> byBarcode;
  std::vector<SimVat> vats;
  std::vector<SimUnit> units;
};

QString turkishFold(const QString& text) {
  QString out = text;
  for (QChar& c : out) {
    if (c == QChar(0x0130)) c = QLatin1Char('i');       // İ
    else if (c == QLatin1Char('I')) c = QChar(0x0131);  // I -> ı
  }
  return out.toLower();
}

namespace {

struct CategorySeed {
  const char* name;
  // Picks kGrades instead of kPackSizes for the last part of the name, and KG instead of ADET as
  // the unit.
  bool weighed;
  std::vector<const char*> nouns;
};

// Ten goods per category; with ten brands and five variants each, 500.
const std::vector<CategorySeed>& seeds() {
  // demo() reads this list by position for kCategoryCount entries, so the two must agree. The
  // position also decides the category id, the VAT rate and the serials: the second entry is
  // kat-02 and starts at serial 501. Inserting an entry shifts the ids, barcodes and prices of the
  // goods after it.
  static const std::vector<CategorySeed> s = {
      {"Meyve", true, {"Elma", "Armut", "Muz", "Portakal", "Mandalina", "Üzüm", "Çilek", "Kiraz", "Şeftali", "Kayısı"}},
      {"Sebze", true, {"Domates", "Salatalık", "Biber", "Patlıcan", "Kabak", "Ispanak", "Soğan", "Patates", "Havuç", "Pırasa"}},
      {"Süt Ürünleri", false, {"Süt", "Yoğurt", "Ayran", "Kefir", "Tereyağı", "Kaymak", "Krema", "Lor", "Süzme Yoğurt", "Kakaolu Süt"}},
      {"Şarküteri", true, {"Beyaz Peynir", "Kaşar Peyniri", "Tulum Peyniri", "Sucuk", "Pastırma", "Salam", "Zeytin", "Hellim", "Dil Peyniri", "Kavurma"}},
      {"Fırın", false, {"Ekmek", "Simit", "Poğaça", "Açma", "Pide", "Lavaş", "Çörek", "Kurabiye", "Galeta", "Bazlama"}},
      {"İçecekler", false, {"Su", "Maden Suyu", "Gazoz", "Kola", "Meyve Suyu", "Şalgam", "Soğuk Çay", "Limonata", "Boza", "Enerji İçeceği"}},
      {"Atıştırmalık", false, {"Cips", "Çikolata", "Gofret", "Bisküvi", "Kraker", "Lokum", "Helva", "Bar", "Patlamış Mısır", "Sakız"}},
      {"Kahvaltılık", false, {"Bal", "Reçel", "Tahin", "Pekmez", "Fındık Ezmesi", "Zeytin Ezmesi", "Kahvaltılık Sos", "Mısır Gevreği", "Yulaf", "Granola"}},
      {"Bakliyat", false, {"Kırmızı Mercimek", "Yeşil Mercimek", "Nohut", "Kuru Fasulye", "Barbunya", "Bulgur", "Börülce", "Bakla", "Maş Fasulyesi", "Pilavlık Bulgur"}},
      {"Makarna ve Pirinç", false, {"Spagetti", "Burgu Makarna", "Kelebek Makarna", "Erişte", "Şehriye", "Baldo Pirinç", "Osmancık Pirinç", "Basmati Pirinç", "Mantı", "Kuskus"}},
      {"Konserve", false, {"Ton Balığı", "Bezelye", "Mısır", "Domates Salçası", "Biber Salçası", "Közlenmiş Biber", "Turşu", "Dolma", "Nohut Konservesi", "Fasulye Pilaki"}},
      {"Dondurulmuş Gıda", false, {"Dondurma", "Pizza", "Milföy", "Sigara Böreği", "Patates Kızartması", "Karışık Sebze", "Köfte", "Balık Kroket", "Su Böreği", "Tavuk Nugget"}},
      {"Et ve Tavuk", true, {"Dana Kıyma", "Kuzu Pirzola", "Tavuk Göğsü", "Tavuk But", "Dana Kuşbaşı", "Hindi Füme", "Tavuk Kanat", "Bonfile", "Antrikot", "Kuzu İncik"}},
      {"Kuruyemiş", true, {"Fındık", "Antep Fıstığı", "Badem", "Ceviz", "Leblebi", "Ay Çekirdeği", "Kabak Çekirdeği", "Kuru Üzüm", "Kuru Kayısı", "İncir"}},
      {"Temizlik", false, {"Çamaşır Deterjanı", "Bulaşık Deterjanı", "Yumuşatıcı", "Çamaşır Suyu", "Yüzey Temizleyici", "Cam Sil", "Sıvı Sabun", "Kireç Çözücü", "Tuz Ruhu", "Sünger"}},
      {"Kişisel Bakım", false, {"Şampuan", "Saç Kremi", "Duş Jeli", "Diş Macunu", "Diş Fırçası", "Deodorant", "Tıraş Köpüğü", "El Kremi", "Kolonya", "Güneş Kremi"}},
      {"Kağıt Ürünleri", false, {"Tuvalet Kağıdı", "Kağıt Havlu", "Peçete", "Islak Mendil", "Mendil", "Alüminyum Folyo", "Streç Film", "Çöp Torbası", "Buzdolabı Poşeti", "Pişirme Kağıdı"}},
      {"Bebek Ürünleri", false, {"Bebek Bezi", "Bebek Maması", "Bebek Şampuanı", "Pişik Kremi", "Biberon", "Emzik", "Bebek Bisküvisi", "Bebek Yağı", "Islak Bebek Mendili", "Devam Sütü"}},
      {"Evcil Hayvan", false, {"Kedi Maması", "Köpek Maması", "Kedi Kumu", "Kuş Yemi", "Balık Yemi", "Kedi Ödülü", "Köpek Ödülü", "Mama Kabı", "Tasma", "Oyuncak Top"}},
      {"Baharat ve Sos", false, {"Pul Biber", "Kimyon", "Karabiber", "Nane", "Kekik", "Sumak", "Ketçap", "Mayonez", "Hardal", "Nar Ekşisi"}},
  };
  return s;
}

const char* const kBrands[] = {"Anadolu", "Ege", "Karadeniz", "Toros", "Kapadokya",
                               "Marmara", "Yayla", "Bereket", "Lezzet", "Doğa"};
// Both variant tables need five entries, since demo() indexes them with v from 0 to 4.
const char* const kPackSizes[] = {"250 g", "500 g", "1 kg", "1 L", "Aile Boyu"};
const char* const kGrades[] = {"Ekstra", "Birinci Sınıf", "Organik", "Yerli", "Günlük"};

// Expects exactly twelve ASCII digits and weights them 1, 3, 1, 3 from the left. For 868000000001
// the sum is 8 + 18 + 8 + 3 = 37, so the check digit is 3.
int eanCheckDigit(const QString& twelve) {
  int sum = 0;
  for (int i = 0; i < 12; ++i) sum += (twelve[i].unicode() - '0') * (i % 2 ? 3 : 1);
  // The outer remainder turns 10 into 0 when the sum is already a multiple of ten.
  return (10 - sum % 10) % 10;
}

}  // namespace

std::shared_ptr<const SimCatalogue::Base> SimCatalogue::demo() {
  // The function-local static runs the lambda once, even with several threads, and keeps a
  // reference of its own, so the data outlives every SimCatalogue.
  static const std::shared_ptr<const Base> base = [] {
    auto b = std::make_shared<Base>();
    // detailJson rebuilds a VAT id as "kdv-" plus the rate, so the ids here have to keep that
    // form.
    b->vats = {{QStringLiteral("kdv-0"), QStringLiteral("%0"), 0},   {QStringLiteral("kdv-1"), QStringLiteral("%1"), 1},
               {QStringLiteral("kdv-10"), QStringLiteral("%10"), 10}, {QStringLiteral("kdv-20"), QStringLiteral("%20"), 20}};
    // The third value is the basket unit a quick product takes over. A package is counted by the
    // piece, so it maps to ADET just like birim-adet.
    b->units = {{QStringLiteral("birim-adet"), QStringLiteral("Adet"), QStringLiteral("ADET")},
                {QStringLiteral("birim-kg"), QStringLiteral("Kilogram"), QStringLiteral("KG")},
                {QStringLiteral("birim-paket"), QStringLiteral("Paket"), QStringLiteral("ADET")}};
    b->products.reserve(std::size_t(kCategoryCount) * kProductsPerCategory);
    int serial = 0;
    for (int c = 0; c < kCategoryCount; ++c) {
      const CategorySeed& seed = seeds()[std::size_t(c)];
      const QString categoryId = QStringLiteral("kat-%1").arg(c + 1, 2, 10, QLatin1Char('0'));
      b->categories.push_back({categoryId, QString::fromUtf8(seed.name), QStringLiteral("icons/%1.png").arg(categoryId)});
      // Positions 0 to 13 get 1 percent when divisible by three and 10 percent otherwise;
      // positions 14 to 19 get 20 percent. A rate used here must also be listed in vats.
      const int vat = c < 14 ? (c % 3 == 0 ? 1 : 10) : 20;
      for (const char* noun : seed.nouns) {
        for (const char* brand : kBrands) {
          for (int v = 0; v < 5; ++v) {
            ++serial;
            SimCatalogueProduct p;
            p.product.id = QStringLiteral("urun-%1").arg(serial, 5, 10, QLatin1Char('0'));
            p.product.name = seed.weighed
                                 ? QStringLiteral("%1 %2 %3").arg(QString::fromUtf8(brand), QString::fromUtf8(noun),
                                                                  QString::fromUtf8(kGrades[v]))
                                 : QStringLiteral("%1 %2 %3").arg(QString::fromUtf8(brand), QString::fromUtf8(noun),
                                                                  QString::fromUtf8(kPackSizes[v]));
            // Three fixed digits plus the serial padded to nine give the twelve digits
            // eanCheckDigit needs. Serial 1 ends up as barcode 8680000000013.
            const QString twelve = QStringLiteral("868%1").arg(serial, 9, 10, QLatin1Char('0'));
            p.product.barcode = twelve + QChar('0' + eanCheckDigit(twelve));
            // Deterministic prices between 4,90 and about 600 lira.
            const int kurus = 490 + (serial * 7919) % 59000;
            // Drops to a multiple of 5 kuruş before converting to lira. Serial 1 gives 490 + 7919
            // = 8409, less 4 is 8405, so 84.05. The highest price this can reach is 594.85.
            p.product.price = double(kurus - kurus % 5) / 100.0;
            p.product.vatRate = vat;
            p.product.unit = seed.weighed ? QStringLiteral("KG") : QStringLiteral("ADET");
            p.categoryId = categoryId;
            p.stockCode = QStringLiteral("STK-%1").arg(serial, 5, 10, QLatin1Char('0'));
            p.stock = (serial * 31) % 250;
            p.favourite = serial % 37 == 0;
            // Has to follow the name assignment, since search() looks only at this folded copy and
            // never at the name itself.
            p.folded = turkishFold(p.product.name);
            // The size before push_back is the position the product is about to take, so both
            // index entries must be made before it is moved into the vector.
            b->byId.insert(p.product.id, b->products.size());
            b->byBarcode.insert(p.product.barcode, b->products.size());
            b->products.push_back(std::move(p));
          }
        }
      }
    }
    return std::shared_ptr<const Base>(std::move(b));
  }();
  return base;
}

SimCatalogue::SimCatalogue() : base_(demo()) {}

const std::vector<SimCategory>& SimCatalogue::categories() const { return base_->categories; }
const std::vector<SimVat>& SimCatalogue::vats() const { return base_->vats; }
const std::vector<SimUnit>& SimCatalogue::units() const { return base_->units; }
std::size_t SimCatalogue::size() const { return base_->products.size() + added_.size(); }

std::vector<const SimCatalogueProduct*> SimCatalogue::listing(const std::optional<QString>& categoryId) const {
  std::vector<const SimCatalogueProduct*> out;
  if (!categoryId) {
    out.reserve(size());
    for (const auto& p : base_->products) out.push_back(&p);
  } else {
    for (const auto& p : base_->products) {
      if (p.categoryId == *categoryId) out.push_back(&p);
    }
  }
  // Quick-created products carry no category id, so filtering by a generated category leaves them
  // out.
  for (const auto& p : added_) {
    if (!categoryId || p.categoryId == *categoryId) out.push_back(&p);
  }
  return out;
}

std::vector<const SimCatalogueProduct*> SimCatalogue::search(const QString& text, std::size_t limit) const {
  std::vector<const SimCatalogueProduct*> out;
  const QString trimmed = text.trimmed();
  if (trimmed.isEmpty()) return out;
  // A barcode may be typed in groups, so spaces are removed from a copy for this lookup only. A
  // hit is the whole answer: the words are not searched and the limit is not consulted.
  if (const SimCatalogueProduct* byCode = findByBarcode(QString(trimmed).remove(QLatin1Char(' ')))) {
    out.push_back(byCode);
    return out;
  }
  // The trimmed text is not empty, so there is at least one word; with none, matches() would
  // accept every product. Word order does not matter: "süt ege" finds "Ege Süt 250 g".
  const QStringList words = turkishFold(trimmed).split(QLatin1Char(' '), Qt::SkipEmptyParts);
  auto matches = [&](const SimCatalogueProduct& p) {
    for (const QString& w : words) {
      if (!p.folded.contains(w)) return false;
    }
    return true;
  };
  for (const auto& p : base_->products) {
    // Checked before each match, so a limit of 0 yields nothing and the scan stops as soon as
    // enough products are found.
    if (out.size() >= limit) return out;
    if (matches(p)) out.push_back(&p);
  }
  for (const auto& p : added_) {
    if (out.size() >= limit) return out;
    if (matches(p)) out.push_back(&p);
  }
  return out;
}

// Generated products come from the hash; quick-created ones are few and are scanned in order. The
// "urun-" and "hizli-" prefixes keep the two id ranges apart.
const SimCatalogueProduct* SimCatalogue::find(const QString& id) const {
  auto it = base_->byId.find(id);
  if (it != base_->byId.end()) return &base_->products[*it];
  for (const auto& p : added_) {
    if (p.product.id == id) return &p;
  }
  return nullptr;
}

const SimCatalogueProduct* SimCatalogue::findByBarcode(const QString& barcode) const {
  // Quick products without a barcode store an empty string, so an empty query would otherwise
  // return the first of them.
  if (barcode.isEmpty()) return nullptr;
  auto it = base_->byBarcode.find(barcode);
  if (it != base_->byBarcode.end()) return &base_->products[*it];
  for (const auto& p : added_) {
    if (p.product.barcode == barcode) return &p;
  }
  return nullptr;
}

// favourites_ holds only products toggled on this instance. Without an entry the flag from
// generation applies, so the shared catalogue never has to be written.
bool SimCatalogue::isFavourite(const SimCatalogueProduct& product) const {
  auto it = favourites_.find(product.product.id);
  return it != favourites_.end() ? *it : product.favourite;
}

bool SimCatalogue::toggleFavourite(const QString& id) {
  const SimCatalogueProduct* p = find(id);
  if (!p) return false;
  // Since C++17 the right-hand side is evaluated first, so isFavourite reads the old state before
  // operator[] inserts a new entry. Product urun-00037 starts as a favourite: the first toggle
  // stores false, the second true.
  favourites_[id] = !isFavourite(*p);
  return true;
}

const SimVat* SimCatalogue::findVat(const QString& id) const {
  for (const auto& v : base_->vats) {
    if (v.id == id) return &v;
  }
  return nullptr;
}

const SimUnit* SimCatalogue::findUnit(const QString& id) const {
  for (const auto& u : base_->units) {
    if (u.id == id) return &u;
  }
  return nullptr;
}

const SimCatalogueProduct& SimCatalogue::addQuickProduct(const QString& name, const QString& vatId, double netPrice,
                                                         const std::optional<QString>& barcode,
                                                         const std::optional<QString>& unitId, qint64 stock) {
  // An unknown VAT id is not an error: the rate becomes 0. An unknown or absent unit likewise
  // falls back to ADET further down.
  const SimVat* vat = findVat(vatId);
  const SimUnit* unit = unitId ? findUnit(*unitId) : nullptr;
  SimCatalogueProduct p;
  p.product.id = QStringLiteral("hizli-%1").arg(nextQuick_++, 6, 10, QLatin1Char('0'));
  p.product.name = name;
  p.product.barcode = barcode.value_or(QString());
  // The rate must be set before the price, which is computed from it. A net price of 3.33 at 10
  // percent is 3.663, stored as 3.66; the net price itself is not kept.
  p.product.vatRate = vat ? vat->rate : 0;
  // Gross price in whole kuruş, half away from zero.
  p.product.price = std::round(netPrice * (1.0 + p.product.vatRate / 100.0) * 100.0) / 100.0;
  p.product.unit = unit ? unit->basketUnit : QStringLiteral("ADET");
  p.stockCode = p.product.id.toUpper();
  p.stock = stock;
  p.folded = turkishFold(name);
  // A deque does not move its elements on push_back, so pointers and references to earlier quick
  // products stay valid. p is moved from here, hence the return of back().
  added_.push_back(std::move(p));
  return added_.back();
}

namespace {
// The unit text is derived from the basket unit alone, so a product created with birim-paket
// reports "Adet".
QString unitName(const SimCatalogueProduct& p) { return p.weighed() ? QStringLiteral("Kilogram") : QStringLiteral("Adet"); }
QString unitShort(const SimCatalogueProduct& p) { return p.weighed() ? QStringLiteral("kg") : QStringLiteral("adet"); }
}  // namespace

Json SimCatalogue::productJson(const SimCatalogueProduct& p) const {
  Json out = Json::object();
  out["id"] = toJson(p.product.id);
  out["name"] = toJson(p.product.name);
  out["salesPrice"] = p.product.price;
  out["stockQuantity"] = p.stock;
  out["unitName"] = toJson(unitName(p));
  out["unitShortName"] = toJson(unitShort(p));
  out["image"] = nullptr;
  out["images"] = Json::array();
  out["description"] = nullptr;
  out["isSoldOut"] = false;
  out["isFavorite"] = isFavourite(p);
  // Only goods sold by the piece ask for stock control; weighed goods do not.
  out["requiresStockControl"] = !p.weighed();
  return out;
}

Json SimCatalogue::searchItemJson(const SimCatalogueProduct& p) const {
  Json out = Json::object();
  out["id"] = toJson(p.product.id);
  out["name"] = toJson(p.product.name);
  out["stockCode"] = toJson(p.stockCode);
  out["barcode"] = p.product.barcode.isEmpty() ? Json(nullptr) : toJson(p.product.barcode);
  out["stockQuantity"] = p.stock;
  // The purchase price is not stored but taken as 70 percent of the sales price, rounded to whole
  // kuruş: 12.00 gives 840 / 100 = 8.40.
  out["purchasePrice"] = std::round(p.product.price * 70.0) / 100.0;
  out["salesPrice"] = p.product.price;
  out["purchaseTaxRate"] = p.product.vatRate;
  out["salesTaxRate"] = p.product.vatRate;
  out["description"] = nullptr;
  out["unitName"] = toJson(unitName(p));
  Json categories = Json::array();
  if (!p.categoryId.isEmpty()) categories.push_back(toJson(p.categoryId));
  out["categoryIds"] = std::move(categories);
  out["images"] = Json::array();
  out["isFavorite"] = isFavourite(p);
  out["requiresStockControl"] = !p.weighed();
  return out;
}

Json SimCatalogue::detailJson(const SimCatalogueProduct& p) const {
  // Works the net price back out of the stored gross one. Serial 1 costs 84.05 at 1 percent, so
  // 84.05 / 1.01 = 83.2178 becomes 83.22, and the net purchase price below is 58.25.
  const double net = std::round(p.product.price / (1.0 + p.product.vatRate / 100.0) * 100.0) / 100.0;
  const QString vatId = QStringLiteral("kdv-%1").arg(p.product.vatRate);
  Json vat = {{"id", toJson(vatId)}, {"value", p.product.vatRate}};
  Json detail = Json::object();
  detail["id"] = toJson(p.product.id);
  detail["name"] = toJson(p.product.name);
  detail["description"] = nullptr;
  detail["stockCode"] = toJson(p.stockCode);
  detail["imei"] = nullptr;
  detail["serialNumber"] = nullptr;
  detail["purchaseVatRate"] = vat;
  detail["salesVatRate"] = vat;
  Json categories = Json::array();
  // A product holds only the category id, so name and icon are looked up here. Quick products
  // match none and get an empty array.
  for (const auto& c : base_->categories) {
    if (c.id == p.categoryId) categories.push_back({{"id", toJson(c.id)}, {"name", toJson(c.name)}, {"iconUrl", toJson(c.icon)}});
  }
  detail["categories"] = std::move(categories);
  detail["tags"] = Json::array();
  detail["unit"] = {{"id", toJson(p.weighed() ? QStringLiteral("birim-kg") : QStringLiteral("birim-adet"))},
                    {"value", toJson(unitName(p))}};
  detail["images"] = Json::array();
  detail["files"] = Json::array();
  detail["status"] = 1;
  detail["stockQuantity"] = p.stock;
  detail["minStockLevel"] = 5;
  Json barcodes = Json::array();
  if (!p.product.barcode.isEmpty()) barcodes.push_back(toJson(p.product.barcode));
  detail["barcodes"] = std::move(barcodes);
  detail["isSoldOut"] = false;
  detail["isFavorite"] = isFavourite(p);
  detail["purchasePrice"] = std::round(p.product.price * 70.0) / 100.0;
  detail["purchasePriceExcludingTax"] = std::round(net * 70.0) / 100.0;
  detail["salesPrice"] = p.product.price;
  detail["salesPriceExcludingTax"] = net;
  // Wraps the single product in a page-shaped reply: the data sits in detail, items stays empty
  // and the counters are fixed at 1.
  Json out = Json::object();
  out["detail"] = std::move(detail);
  out["items"] = Json::array();
  out["totalCount"] = 1;
  out["totalPageCount"] = 1;
  out["currentPage"] = 1;
  out["filters"] = nullptr;
  return out;
}

}  // namespace oklavo::sim
