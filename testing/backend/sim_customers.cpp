/*
 * Generates a repeatable set of made-up customers in the constructor, then serves lookups, search
 * and edits from the same in-memory list. Cities and districts are filled first, because the
 * generated addresses are drawn from them and later requests are checked against them. Both create
 * and update send the request body through read(), which works on a copy and either returns a
 * refusal with a status and message or delivers a complete customer. Stored customers leave as
 * JSON through listItem(), which detail() extends.
 */
#include "testing/backend/sim_customers.h"

#include <QDateTime>
#include <QRegularExpression>
#include <algorithm>
#include <cstdint>

namespace oklavo::sim {

namespace {

// The order is the data: position plus one is the city id, so Adana is 1 and İstanbul 34.
// kDistricts, the list of big cities and city() all rely on it.
const char* const kProvinces[] = {
    "Adana", "Adıyaman", "Afyonkarahisar", "Ağrı", "Amasya", "Ankara", "Antalya", "Artvin", "Aydın", "Balıkesir",
    "Bilecik", "Bingöl", "Bitlis", "Bolu", "Burdur", "Bursa", "Çanakkale", "Çankırı", "Çorum", "Denizli",
    "Diyarbakır", "Edirne", "Elazığ", "Erzincan", "Erzurum", "Eskişehir", "Gaziantep", "Giresun", "Gümüşhane",
    "Hakkari", "Hatay", "Isparta", "Mersin", "İstanbul", "İzmir", "Kars", "Kastamonu", "Kayseri", "Kırklareli",
    "Kırşehir", "Kocaeli", "Konya", "Kütahya", "Malatya", "Manisa", "Kahramanmaraş", "Mardin", "Muğla", "Muş",
    "Nevşehir", "Niğde", "Ordu", "Rize", "Sakarya", "Samsun", "Siirt", "Sinop", "Sivas", "Tekirdağ", "Tokat",
    "Trabzon", "Tunceli", "Şanlıurfa", "Uşak", "Van", "Yozgat", "Zonguldak", "Aksaray", "Bayburt", "Karaman",
    "Kırıkkale", "Batman", "Şırnak", "Bartın", "Ardahan", "Iğdır", "Yalova", "Karabük", "Kilis", "Osmaniye", "Düzce"};

struct DistrictList {
  int city;
  // Comma-separated and split in the constructor, where the place in the list gives the district
  // id. Pieces continued on the next source line need their trailing comma, or two names would
  // merge.
  const char* names;
};
const DistrictList kDistricts[] = {
    {34, "Adalar,Arnavutköy,Ataşehir,Avcılar,Bağcılar,Bahçelievler,Bakırköy,Başakşehir,Bayrampaşa,Beşiktaş,Beykoz,"
         "Beylikdüzü,Beyoğlu,Büyükçekmece,Çatalca,Çekmeköy,Esenler,Esenyurt,Eyüpsultan,Fatih,Gaziosmanpaşa,Güngören,"
         "Kadıköy,Kağıthane,Kartal,Küçükçekmece,Maltepe,Pendik,Sancaktepe,Sarıyer,Silivri,Sultanbeyli,Sultangazi,Şile,"
         "Şişli,Tuzla,Ümraniye,Üsküdar,Zeytinburnu"},
    {6, "Altındağ,Çankaya,Etimesgut,Gölbaşı,Keçiören,Mamak,Polatlı,Pursaklar,Sincan,Yenimahalle,Beypazarı,Kahramankazan"},
    {35, "Balçova,Bayraklı,Bornova,Buca,Çiğli,Gaziemir,Karabağlar,Karşıyaka,Konak,Menemen,Narlıdere,Torbalı,Urla,Çeşme"},
    {16, "Nilüfer,Osmangazi,Yıldırım,Gemlik,İnegöl,Mudanya,Gürsu,Kestel"},
    {7, "Muratpaşa,Konyaaltı,Kepez,Alanya,Manavgat,Serik,Kemer,Kaş"},
    {42, "Karatay,Meram,Selçuklu,Ereğli,Akşehir,Beyşehir"},
    {1, "Seyhan,Çukurova,Yüreğir,Sarıçam,Ceyhan,Kozan"},
    {27, "Şahinbey,Şehitkamil,Nizip,İslahiye"},
    {41, "İzmit,Gebze,Darıca,Körfez,Gölcük,Başiskele,Kartepe"},
    {26, "Odunpazarı,Tepebaşı,Sivrihisar"},
    {61, "Ortahisar,Akçaabat,Of,Araklı,Yomra"},
    {55, "Atakum,İlkadım,Canik,Tekkeköy,Bafra,Çarşamba"},
};

const char* const kFirstNames[] = {
    "Ahmet", "Mehmet", "Mustafa", "Ali", "Hüseyin", "Hasan", "İbrahim", "İsmail", "Osman", "Yusuf", "Murat", "Ömer",
    "Ramazan", "Halil", "Süleyman", "Abdullah", "Emre", "Burak", "Serkan", "Kemal", "Cem", "Oğuz", "Barış", "Tolga",
    "Fatma", "Ayşe", "Emine", "Hatice", "Zeynep", "Elif", "Meryem", "Şerife", "Zehra", "Sultan", "Hanife", "Merve",
    "Özlem", "Yasemin", "Esra", "Gül", "Derya", "Sibel", "Ebru", "Çiğdem", "Gülşen", "Dilek", "Büşra", "İrem"};
const char* const kSurnames[] = {
    "Yılmaz", "Kaya", "Demir", "Çelik", "Şahin", "Yıldız", "Yıldırım", "Öztürk", "Aydın", "Özdemir", "Arslan",
    "Doğan", "Kılıç", "Aslan", "Çetin", "Kara", "Koç", "Kurt", "Özkan", "Şimşek", "Polat", "Özcan", "Korkmaz",
    "Çakır", "Erdoğan", "Yavuz", "Can", "Acar", "Şen", "Aktaş", "Güler", "Yalçın", "Güneş", "Bozkurt", "Bulut",
    "Keskin", "Ünal", "Turan", "Gül", "Özer", "Işık", "Kaplan", "Avcı", "Sarı", "Tekin", "Taş", "Köse", "Yüksel"};
const char* const kTrades[] = {"Gıda", "Tekstil", "İnşaat", "Otomotiv", "Kırtasiye", "Elektronik", "Mobilya",
                               "Temizlik", "Lojistik", "Tarım", "Kuruyemiş", "Süt Ürünleri", "Unlu Mamuller",
                               "Ambalaj", "Hırdavat", "Kafe"};
const char* const kForms[] = {"Ltd. Şti.", "A.Ş.", "Tic. Ltd. Şti.", "San. ve Tic. A.Ş."};
const char* const kStreets[] = {"Atatürk Cad.", "Cumhuriyet Cad.", "İstiklal Cad.", "Gazi Bulvarı", "Fevzi Çakmak Sok.",
                                "Mimar Sinan Sok.", "Lale Sok.", "Menekşe Sok.", "Çınar Sok.", "Bağdat Cad."};

// The same sequence on every run.
struct Rng {
  // Each draw advances this one state, so adding, removing or reordering a draw changes every
  // value drawn after it.
  std::uint64_t state;
  std::uint32_t next() {
    state = state * 6364136223846793005ULL + 1442695040888963407ULL;
    // Returns the high bits, because the low bits of a generator that wraps at a power of two
    // repeat after short periods.
    return std::uint32_t(state >> 33);
  }
  // n must be above zero; the result runs from 0 to n - 1.
  int below(int n) { return int(next() % std::uint32_t(n)); }
};

// Nine random digits, the first not zero, followed by the two check digits of a Turkish identity
// number. A 1 followed by eight zeros gives 7 as the tenth digit and 1 + 7 = 8 as the eleventh.
QString tckn(Rng& rng) {
  int d[11];
  d[0] = 1 + rng.below(9);
  for (int i = 1; i < 9; ++i) d[i] = rng.below(10);
  const int odd = d[0] + d[2] + d[4] + d[6] + d[8];
  const int even = d[1] + d[3] + d[5] + d[7];
  // odd * 7 - even can be negative, and C++ then gives a negative remainder. With digits 1 and 9
  // followed by zeros, 7 - 9 = -2 becomes 8 after adding ten.
  d[9] = (((odd * 7 - even) % 10) + 10) % 10;
  int sum = 0;
  for (int i = 0; i < 10; ++i) sum += d[i];
  d[10] = sum % 10;
  QString out;
  for (int v : d) out.append(QChar(u'0' + v));
  return out;
}

// Built as text so that leading zeros survive; nonZeroFirst limits just the first digit to 1 to 9.
QString randomDigits(Rng& rng, int count, bool nonZeroFirst) {
  QString out;
  for (int i = 0; i < count; ++i) out.append(QChar(u'0' + (i == 0 && nonZeroFirst ? 1 + rng.below(9) : rng.below(10))));
  return out;
}

// Lowers the text first, so the table needs only small letters. "ŞahinSüt Ürünleri" becomes
// "sahinsuturunleri", fit for an e-mail address.
QString asciiFold(const QString& text) {
  QString out = SimCustomers::foldCase(text);
  const QString from = QStringLiteral("çğıöşü");
  const QString to = QStringLiteral("cgiosu");
  // The two strings are read in step, so they must have equal length and matching order.
  for (int i = 0; i < from.size(); ++i) out.replace(from.at(i), to.at(i));
  out.remove(u' ');
  return out;
}

// Turkish number format with dots between thousands and a decimal comma: -1234.5 becomes
// "-1.234,50". The sign comes from the rounded cents, so a tiny negative value prints as "0,00"
// without a minus.
QString formatted(double value) {
  const qint64 cents = qRound64(value * 100);
  const qint64 absCents = cents < 0 ? -cents : cents;
  QString whole = QString::number(absCents / 100);
  // Inserting from the right keeps the remaining positions valid, and stopping above 0 avoids a
  // leading dot in front of exactly three digits.
  for (int i = whole.size() - 3; i > 0; i -= 3) whole.insert(i, u'.');
  return (cents < 0 ? QStringLiteral("-") : QString()) + whole + u',' +
         QStringLiteral("%1").arg(absCents % 100, 2, 10, QLatin1Char('0'));
}

QString idFor(int serial) {
  return QStringLiteral("5e1c0000-0000-4000-8000-%1").arg(serial, 12, 10, QLatin1Char('0'));
}

Json textOrNullIfEmpty(const QString& text) { return text.isEmpty() ? Json(nullptr) : toJson(text); }

// Compares with ASCII digits because QChar::isDigit also accepts digits of other scripts. Empty
// text counts as not numeric.
bool allDigits(const QString& text) {
  if (text.isEmpty()) return false;
  for (QChar c : text)
    if (c < u'0' || c > u'9') return false;
  return true;
}

}  // namespace

QString SimCustomers::foldCase(const QString& text) {
  QString out = text;
  out.replace(u'İ', u'i');
  out.replace(u'I', u'ı');
  return out.toLower();
}

SimCustomers::SimCustomers() {
  int cityId = 1;
  for (const char* name : kProvinces) cities_.push_back(SimPlace{cityId++, QString::fromUtf8(name)});
  for (const SimPlace& c : cities_) {
    QStringList names{QStringLiteral("Merkez")};
    for (const DistrictList& list : kDistricts)
      if (list.city == c.id) names = QString::fromUtf8(list.names).split(u',');
    int index = 1;
    // District ids are the city id times 100 plus a place starting at 1, so Çankaya in city 6 is
    // 602. This keeps them unique as long as no city lists more than 99. A city missing from
    // kDistricts gets the single district Merkez.
    for (const QString& n : names) districts_.emplace_back(c.id, SimPlace{c.id * 100 + index++, n});
  }

  // The fixed seed makes the customers repeatable, so tests can count on known data.
  Rng rng{20261216};
  const int bigCities[] = {34, 34, 34, 6, 6, 35, 35, 16, 7, 42, 1, 27, 41, 26, 61, 55};
  for (int serial = 1; serial <= kGenerated; ++serial) {
    SimCustomer c;
    c.id = idFor(serial);
    c.demo = true;
    const bool company = serial % 4 == 0;
    const QString first = QString::fromUtf8(kFirstNames[rng.below(int(std::size(kFirstNames)))]);
    const QString last = QString::fromUtf8(kSurnames[rng.below(int(std::size(kSurnames)))]);
    // Four draws in five choose from bigCities, where repeats act as weights: 34 fills three of
    // the sixteen places. The fifth picks any of the 81 provinces.
    const int city = rng.below(5) < 4 ? bigCities[rng.below(int(std::size(bigCities)))] : 1 + rng.below(81);
    // Never empty, since each city got at least Merkez above; below() would otherwise divide by
    // zero. The reference taken next points into this local copy.
    const std::vector<SimPlace> districts = districtsOf(city);
    const SimPlace& district = districts[size_t(rng.below(int(districts.size())))];
    const QString street = QString::fromUtf8(kStreets[rng.below(int(std::size(kStreets)))]) +
                           QStringLiteral(" No: %1").arg(1 + rng.below(180));
    c.cityId = city;
    c.districtId = district.id;
    c.address = street + QStringLiteral(", ") + district.name + QStringLiteral(", ") + cities_[size_t(city - 1)].name;
    c.phoneNumber = QStringLiteral("5") + randomDigits(rng, 9, false);
    if (company) {
      const QString trade = QString::fromUtf8(kTrades[rng.below(int(std::size(kTrades)))]);
      c.personType = 0;
      c.name = last + QLatin1Char(' ') + trade;
      c.commercialTitle = c.name + QLatin1Char(' ') + QString::fromUtf8(kForms[rng.below(int(std::size(kForms)))]);
      c.taxNumber = randomDigits(rng, 10, true);
      c.taxOffice = serial % 52 == 0 ? QString() : cities_[size_t(city - 1)].name;
      // Divisibility by three is tested first: company 12 gets 2, company 20 gets 3, company 60
      // gets 2 and company 4 gets 1.
      c.partyType = serial % 3 == 0 ? 2 : (serial % 5 == 0 ? 3 : 1);
      c.email = QStringLiteral("info@") + asciiFold(last + trade) + QStringLiteral(".com.tr");
    } else {
      c.personType = 1;
      c.name = first + QLatin1Char(' ') + last;
      // Every fifth serial among the people has no tax number, which gives the null case in the
      // JSON something to show.
      c.taxNumber = serial % 5 == 0 ? QString() : tckn(rng);
      c.partyType = 1;
      c.email = serial % 3 == 0 ? QString() : asciiFold(first) + QLatin1Char('.') + asciiFold(last) + QStringLiteral("@example.com");
      // Some people lack a district on their invoice address.
      if (serial % 9 == 0) {
        // The city id stays set, so detail() reports a city with a null district for these people.
        c.districtId.reset();
        c.address = street;
      }
    }
    // Yields balances from -6,000.00 to 13,999.99, so both signs occur.
    const int cents = rng.below(2000000) - 600000;
    c.balance = cents / 100.0;
    customers_.push_back(std::move(c));
  }
}

std::vector<SimPlace> SimCustomers::districtsOf(int cityId) const {
  std::vector<SimPlace> out;
  for (const auto& [city, d] : districts_)
    if (city == cityId) out.push_back(d);
  return out;
}

// Ids are positions plus one, so a range check and an index are enough. Anything outside the range
// gives null.
const SimPlace* SimCustomers::city(int id) const {
  return id >= 1 && id <= int(cities_.size()) ? &cities_[size_t(id - 1)] : nullptr;
}

const SimPlace* SimCustomers::district(int id) const {
  for (const auto& [city, d] : districts_)
    if (d.id == id) return &d;
  return nullptr;
}

// Looks up the stored pair and gives nullopt for an unknown district, which read() relies on when
// it compares cities.
std::optional<int> SimCustomers::cityOfDistrict(int districtId) const {
  for (const auto& [city, d] : districts_)
    if (d.id == districtId) return city;
  return std::nullopt;
}

const SimCustomer* SimCustomers::find(const QString& id) const {
  for (const SimCustomer& c : customers_)
    if (c.id == id) return &c;
  return nullptr;
}

// Sets the current balance only and leaves openingBalance alone. An unknown id changes nothing.
void SimCustomers::setBalance(const QString& id, double balance) {
  for (SimCustomer& c : customers_)
    if (c.id == id) c.balance = balance;
}

std::vector<const SimCustomer*> SimCustomers::search(const QString& term) const {
  std::vector<const SimCustomer*> out;
  const QString needle = foldCase(term.trimmed());
  // create() appends, so walking backwards puts the newest customers first.
  for (auto it = customers_.rbegin(); it != customers_.rend(); ++it) {
    const SimCustomer& c = *it;
    // An empty or blank term matches everyone. Otherwise a hit inside any one of these fields is
    // enough, with names, titles and e-mail folded like the term.
    if (needle.isEmpty() || foldCase(c.name).contains(needle) || foldCase(c.commercialTitle).contains(needle) ||
        c.taxNumber.contains(needle) || c.phoneNumber.contains(needle) || foldCase(c.email).contains(needle)) {
      out.push_back(&c);
    }
  }
  return out;
}

Json SimCustomers::listItem(const SimCustomer& c) const {
  Json out = Json::object();
  out["id"] = toJson(c.id);
  out["name"] = toJson(c.name);
  out["balance"] = Json{{"value", c.balance}, {"formattedValue", toJson(formatted(c.balance))}};
  out["commercialTitle"] = textOrNullIfEmpty(c.commercialTitle);
  // Null only when number and office are both missing. The type follows from the length: 11 digits
  // give 1, and anything else, including no number, gives 0.
  out["taxInfo"] = c.taxNumber.isEmpty() && c.taxOffice.isEmpty()
                       ? Json(nullptr)
                       : Json{{"number", textOrNullIfEmpty(c.taxNumber)}, {"type", c.taxNumber.size() == 11 ? 1 : 0},
                              {"taxOffice", textOrNullIfEmpty(c.taxOffice)}};
  out["phone"] = c.phoneNumber.isEmpty() ? Json(nullptr)
                                         : Json{{"phoneNumber", toJson(c.phoneNumber)},
                                                {"phoneNumberPrefix", toJson(c.phonePrefix)}};
  out["partyType"] = c.partyType;
  out["address"] = textOrNullIfEmpty(c.address);
  out["email"] = textOrNullIfEmpty(c.email);
  return out;
}

Json SimCustomers::detail(const SimCustomer& c) const {
  Json out = listItem(c);
  // Starts from the list shape, so a field added there shows up here as well unless it is erased
  // like this one.
  out.erase("partyType");
  out["personType"] = c.personType;
  const SimPlace* cityPlace = c.cityId ? city(*c.cityId) : nullptr;
  const SimPlace* districtPlace = c.districtId ? district(*c.districtId) : nullptr;
  out["city"] = cityPlace ? Json{{"id", cityPlace->id}, {"name", toJson(cityPlace->name)}} : Json(nullptr);
  out["district"] =
      districtPlace ? Json{{"id", districtPlace->id}, {"name", toJson(districtPlace->name)}} : Json(nullptr);
  out["openingBalance"] = c.openingBalance ? *c.openingBalance : Json(nullptr);
  return out;
}

// Checks a request and fills the customer from it. selfId is empty for a new customer and the
// customer's own id for an update. Optional fields missing from the body are cleared, so an update
// replaces them; only openingBalance keeps its old value when absent.
std::optional<SimCustomerRefusal> SimCustomers::read(const Json& body, SimCustomer& into, const QString& selfId) const {
  auto refuse = [](const char* message, int status = 400) {
    return std::optional<SimCustomerRefusal>(SimCustomerRefusal{status, QString::fromUtf8(message)});
  };
  // Returns false for a wrong type, text over kMaxText, or a required value that is missing or
  // blank. When an optional key is absent or null it succeeds without touching out, so callers
  // clear the field beforehand.
  auto text = [&](const Json& object, const char* key, QString& out, bool required) -> bool {
    auto it = object.find(key);
    if (it == object.end() || it->is_null()) return !required;
    if (!it->is_string()) return false;
    out = toQString(*it).trimmed();
    return out.size() <= kMaxText && (!required || !out.isEmpty());
  };
  if (!body.is_object()) return refuse("İstek gövdesi okunamadı.");
  // All changes go to this copy, so a refusal at any later step leaves the caller's customer as it
  // was.
  SimCustomer c = into;
  if (!text(body, "name", c.name, true)) return refuse("Müşteri adı zorunludur ve en fazla 250 karakter olabilir.");
  auto type = body.find("personType");
  if (type == body.end() || !type->is_number_integer() || (type->get<int>() != 0 && type->get<int>() != 1))
    return refuse("Geçersiz müşteri türü.");
  c.personType = type->get<int>();
  c.commercialTitle.clear();
  if (!text(body, "commercialTitle", c.commercialTitle, false)) return refuse("Firma unvanı geçersiz.");
  c.email.clear();
  if (!text(body, "email", c.email, false)) return refuse("E-posta adresi geçersiz.");
  // Compiled once and shared by later calls. The domain needs a dot and a last part of at least
  // two letters, so "a@b" is refused.
  static const QRegularExpression mail(QStringLiteral("^[a-zA-Z0-9._%+-]+@(?:[a-zA-Z0-9-]+\\.)+[a-zA-Z]{2,}$"));
  if (!c.email.isEmpty() && (c.email.size() > 50 || !mail.match(c.email).hasMatch())) return refuse("E-posta adresi geçersiz.");
  c.phoneNumber.clear();
  c.phonePrefix = QStringLiteral("+90");
  if (auto phone = body.find("phone"); phone != body.end() && !phone->is_null()) {
    if (!phone->is_object() || !text(*phone, "phoneNumber", c.phoneNumber, true)) return refuse("Telefon numarası geçersiz.");
    // Read into a separate variable so that a missing or blank prefix keeps the +90 default.
    QString prefix;
    if (!text(*phone, "phoneNumberPrefix", prefix, false)) return refuse("Telefon numarası geçersiz.");
    if (!prefix.isEmpty()) c.phonePrefix = prefix;
    if (c.phoneNumber.size() != 10 || !allDigits(c.phoneNumber) ||
        (c.phonePrefix != QLatin1String("+90") && c.phonePrefix != QLatin1String("+1")))
      return refuse("Telefon numarası geçersiz.");
  }
  c.taxNumber.clear();
  c.taxOffice.clear();
  if (auto tax = body.find("taxInfo"); tax != body.end() && !tax->is_null()) {
    if (!tax->is_object() || !text(*tax, "number", c.taxNumber, false) || !text(*tax, "taxOffice", c.taxOffice, false))
      return refuse("Vergi bilgileri geçersiz.");
    if (!c.taxNumber.isEmpty() && (!allDigits(c.taxNumber) || (c.taxNumber.size() != 10 && c.taxNumber.size() != 11)))
      return refuse("TC kimlik numarası 11, vergi numarası 10 haneli olmalıdır.");
  }
  c.cityId.reset();
  c.districtId.reset();
  c.address.clear();
  if (auto address = body.find("address"); address != body.end() && !address->is_null()) {
    if (!address->is_object()) return refuse("Adres geçersiz.");
    auto cityId = address->find("cityId");
    auto districtId = address->find("districtId");
    if (cityId == address->end() || !cityId->is_number_integer() || districtId == address->end() ||
        !districtId->is_number_integer())
      return refuse("Adres için il ve ilçe zorunludur.");
    // The district must belong to the given city: 602 passes with city 6 and is refused with 34.
    // An unknown district yields nullopt, which equals no city id, so it is refused too.
    if (!city(cityId->get<int>()) || cityOfDistrict(districtId->get<int>()) != cityId->get<int>())
      return refuse("Seçilen il ve ilçe bulunamadı.");
    if (!text(*address, "fullAddress", c.address, false)) return refuse("Adres geçersiz.");
    c.cityId = cityId->get<int>();
    c.districtId = districtId->get<int>();
  }
  if (auto balance = body.find("openingBalance"); balance != body.end() && !balance->is_null()) {
    if (!balance->is_object()) return refuse("Açılış bakiyesi geçersiz.");
    auto amount = balance->find("amount");
    auto date = balance->find("date");
    auto side = balance->find("type");
    // The type checks come before the get calls and short-circuit, so a value is converted only
    // once its kind is known. The amount may not be negative, because the sign is carried by type.
    if (amount == balance->end() || !amount->is_number() || amount->get<double>() < 0 || date == balance->end() ||
        !date->is_string() || !QDateTime::fromString(toQString(*date), Qt::ISODateWithMs).isValid() ||
        side == balance->end() || !side->is_number_integer() || (side->get<int>() != 0 && side->get<int>() != 1))
      return refuse("Açılış bakiyesi geçersiz.");
    c.openingBalance = *balance;
    // Type 1 counts as positive and type 0 as negative: an amount of 250 with type 0 gives -250.
    const double signedAmount = side->get<int>() == 1 ? amount->get<double>() : -amount->get<double>();
    // Only a new customer starts from the opening balance. An update stores the new opening data
    // but leaves the running balance unchanged.
    if (selfId.isEmpty()) c.balance = signedAmount;
  }
  if (!c.taxNumber.isEmpty()) {
    // Runs only when a number is given, so many customers may have none. Skipping selfId lets an
    // update keep its own number; for a new customer selfId is empty and the check covers
    // everyone.
    for (const SimCustomer& other : customers_)
      if (other.id != selfId && other.taxNumber == c.taxNumber)
        return refuse("Bu vergi numarasıyla kayıtlı bir müşteri var.", 409);
  }
  into = std::move(c);
  return std::nullopt;
}

std::optional<SimCustomerRefusal> SimCustomers::create(const Json& body, QString* newId) {
  SimCustomer c;
  if (auto refusal = read(body, c, {})) return refusal;
  // Taken only after read() succeeds, so a refused request uses up no serial and leaves newId
  // untouched.
  c.id = idFor(nextSerial_++);
  c.partyType = 1;
  if (newId) *newId = c.id;
  customers_.push_back(std::move(c));
  return std::nullopt;
}

// Replaces the stored customer in place, so its position in search results stays the same. Values
// that read() does not take from the body, such as id and partyType, survive because it starts
// from a copy.
std::optional<SimCustomerRefusal> SimCustomers::update(const Json& body) {
  if (!body.is_object()) return SimCustomerRefusal{400, QStringLiteral("İstek gövdesi okunamadı.")};
  auto id = body.find("id");
  if (id == body.end() || !id->is_string()) return SimCustomerRefusal{400, QStringLiteral("Müşteri kimliği zorunludur.")};
  auto it = std::find_if(customers_.begin(), customers_.end(), [&](const SimCustomer& c) { return c.id == toQString(*id); });
  // An unknown customer is answered with 404 and an empty message, unlike the other refusals here.
  if (it == customers_.end()) return SimCustomerRefusal{404, QString()};
  SimCustomer copy = *it;
  if (auto refusal = read(body, copy, it->id)) return refusal;
  *it = std::move(copy);
  return std::nullopt;
}

}  // namespace oklavo::sim
