/*
 * Builds the dashboard's widgets, and the record tables behind its figures, from the sales of the
 * basket book and the optional history. For a request that passes the session, permission and body
 * checks, both sources are flattened anew into one list of sales, oldest first, with money in
 * whole kuruş. A period filter picks pointers into that list, and the widget builders turn them
 * into JSON, changing to lira as they write. The history, when there is one, also sets the clock,
 * so "today" follows it and not the machine. The routes keep a plain pointer to the server, which
 * therefore has to outlive them.
 */
#include "testing/backend/dashboard_endpoints.h"

#include <QDate>
#include <QDateTime>
#include <QStringList>
#include <algorithm>
#include <array>
#include <cmath>
#include <map>

#include "testing/backend/backend_server.h"
#include "testing/backend/history_endpoints.h"
#include "testing/backend/sim_basket.h"
#include "testing/backend/sim_sessions.h"

namespace oklavo::sim {

namespace {

constexpr const char* kPermission = "BusinessInsights.Dashboard.ViewDashboard";

// Gives nullptr for a missing token, a token without a session and a session whose user is not in
// the data; the caller answers all three with the same 401.
const SimUser* dashboardUserOf(BackendServer& server, const SimRequest& request) {
  const std::optional<QString> token = SimSessions::bearer(request);
  if (!token) return nullptr;
  const auto userId = SimSessions::of(server).userOfToken(*token);
  return userId ? server.data().findUser(*userId) : nullptr;
}

// The refusal of a request without a session, or of a user without the
// dashboard permission; none for a request the dashboard answers.
std::optional<SimResponse> dashboardRefusal(BackendServer& server, const SimRequest& request) {
  const SimUser* user = dashboardUserOf(server, request);
  if (!user) {
    return SimResponse::refusal(QStringLiteral("Error.Unauthorized"), 401, QStringLiteral("Oturum bulunamadı."));
  }
  if (!user->permissions.contains(QLatin1String(kPermission))) {
    return SimResponse::refusal(QStringLiteral("Error.Forbidden"), 403,
                                QStringLiteral("Bu işlem için yetkiniz bulunmuyor."));
  }
  return std::nullopt;
}

// "₺1.234,50" from kuruş.
QString liraText(qint64 kurus) {
  // The sign is taken off first, because the remainder of a negative amount would be negative too.
  // 123456789 gives whole "1234567", dots go in at 4 and then 1, and the text is "₺1.234.567,89".
  // Minus 5 gives "-₺0,05", the remainder being padded to two digits.
  const bool negative = kurus < 0;
  const qint64 abs = negative ? -kurus : kurus;
  QString whole = QString::number(abs / 100);
  // Runs from the right, so a dot already inserted does not shift the positions still to come. The
  // test i > 0 keeps a dot from leading a number of three or six digits.
  for (int i = int(whole.size()) - 3; i > 0; i -= 3) whole.insert(i, QLatin1Char('.'));
  return (negative ? QStringLiteral("-₺") : QStringLiteral("₺")) + whole + QLatin1Char(',') +
         QStringLiteral("%1").arg(abs % 100, 2, 10, QLatin1Char('0'));
}

// ---- the sales the figures are made of

struct LineFigure {
  QString id;
  QString name;
  QString unit;
  // In whole units, fractions allowed: the basket's thousandths are divided by 1000 when a line is
  // copied here.
  double qty = 0;
  qint64 kurus = 0;
};

// One sale as the back-end keeps it: paid (or failed), when, for how much,
// by which means, by whom and what was sold.
struct SaleFigure {
  QString id;
  QDateTime at;
  // The sale's own amount. It is kept apart from the payments below, and the turnover figures add
  // up this one while the payment charts add up the payments.
  qint64 kurus = 0;
  // (payment type: 0 cash, 1 card, 2 food card, 3 current account, ...; kuruş)
  std::vector<std::pair<int, qint64>> payments;
  QString cashier;
  std::vector<LineFigure> lines;
  bool failed = false;
  // The sale's invoice number as the history shows it; empty without one.
  QString invoiceNumber;
};

// The back-end's clock and the shop's offset: the history's when it has one.
struct ShopClock {
  QDateTime now;
  // Used when the clock is built without an offset, that is without a history: the machine's own
  // offset then stands for the shop's.
  int offsetSeconds = QDateTime::currentDateTime().offsetFromUtc();
  // Days and hours are read after shifting to the shop's offset. With an offset of 10800 seconds,
  // a sale at 22:30 UTC belongs to the next day, hour 1. Comparing UTC dates would put it in the
  // wrong day.
  QDate dayOf(const QDateTime& at) const { return at.toOffsetFromUtc(offsetSeconds).date(); }
  int hourOf(const QDateTime& at) const { return at.toOffsetFromUtc(offsetSeconds).time().hour(); }
  QDate today() const { return dayOf(now); }
};

ShopClock clockOf(const BackendServer& server) {
  if (const auto history = historyOf(server)) return {history->now(), history->shopOffsetSeconds};
  return {QDateTime::currentDateTimeUtc()};
}

// The days a period code covers, both included: today (1), yesterday
// (1001), this week from Monday (1002), this month (1003), last month
// (1004), last week (1005), or the last n days with today (7, 30, 90, 365).
std::pair<QDate, QDate> periodDays(int period, const QDate& today) {
  switch (period) {
    case 1001: return {today.addDays(-1), today.addDays(-1)};
    // dayOfWeek runs from 1 for Monday to 7 for Sunday, so a Thursday goes back 1 - 4 = -3 days
    // and a Monday stays where it is.
    case 1002: return {today.addDays(1 - today.dayOfWeek()), today};
    case 1003: return {QDate(today.year(), today.month(), 1), today};
    case 1004: {
      // Starts from the first of the month so that addMonths has no day to clamp. On 31 March this
      // gives 1 February, and the last day is 1 March less one day, which is right in leap years
      // as well.
      const QDate first = QDate(today.year(), today.month(), 1).addMonths(-1);
      return {first, first.addMonths(1).addDays(-1)};
    }
    case 1005: {
      const QDate monday = today.addDays(1 - today.dayOfWeek()).addDays(-7);
      return {monday, monday.addDays(6)};
    }
    case 7:
    case 30:
    case 90:
    // Today is one of the n days, hence 1 - period: 7 goes back six days.
    case 365: return {today.addDays(1 - period), today};
    // Takes code 1 and also any code not listed above, so an unknown period is answered as today
    // and not refused.
    default: return {today, today};
  }
}

bool inPeriod(const SaleFigure& sale, int period, const ShopClock& clock) {
  const auto [first, last] = periodDays(period, clock.today());
  // Compares whole days of the shop, both ends included, so the time of day within the first or
  // last day plays no part.
  const QDate day = clock.dayOf(sale.at);
  return day >= first && day <= last;
}

QString cashierOf(BackendServer& server, const QString& owner) {
  // The owner may carry the "Bearer " prefix or be the bare token; the session look-up wants the
  // bare one. An owner without a session, or whose user is not found, is shown as "-".
  const QString token = owner.startsWith(QLatin1String("Bearer ")) ? owner.mid(7) : owner;
  if (const auto userId = SimSessions::of(server).userOfToken(token)) {
    if (const SimUser* user = server.data().findUser(*userId)) return user->name;
  }
  return QStringLiteral("-");
}

// A payment type of the history's payment names.
int paymentTypeNamed(const QString& name) {
  // The names hold Turkish letters: compared as Unicode text.
  if (name == QStringLiteral("Nakit")) return 0;
  if (name == QStringLiteral("Kredi Kartı")) return 1;
  if (name == QStringLiteral("Yemek Kartı")) return 2;
  if (name == QStringLiteral("Açık Hesap")) return 3;
  // Any name not listed above, an empty one included, goes to a type the widgets label as other,
  // so its amount still counts.
  return 4;
}

// Every paid or failed sale, oldest first: those of the basket book (this
// run's), then those the history holds besides (the days before); a sale
// cancelled since counts no more.
std::vector<SaleFigure> saleFigures(BackendServer& server, SimBasketBook& book) {
  // Flattens two differently shaped sources into one form, so that the widgets and tables need not
  // know where a sale came from. Nothing is cached: the list reflects the book and the history at
  // the time of the call.
  const ShopClock clock = clockOf(server);
  const auto history = historyOf(server);
  std::vector<SaleFigure> out;
  for (const SimSale& sale : book.sales()) {
    if (sale.state == SimSale::State::started) continue;
    // The history can learn of a cancellation after the book has settled the sale, so it is asked
    // first. statusOf is tested as well because it is a callable that may not be set.
    if (history && history->statusOf && history->statusOf(sale.id) == 3) continue;
    SaleFigure f;
    f.id = sale.id;
    // A sale without a valid payment time is dated now, which places it in today's figures.
    f.at = sale.paidAt.isValid() ? sale.paidAt : clock.now;
    f.kurus = sale.amountKurus;
    f.failed = sale.state == SimSale::State::failed;
    f.cashier = cashierOf(server, sale.owner);
    if (history) {
      if (const SimActivity* booked = history->find(sale.id)) f.invoiceNumber = booked->invoiceNumber;
    }
    if (sale.plannedPayments.is_array()) {
      for (const Json& p : sale.plannedPayments) {
        // The object test has to come first, as value() throws on other JSON types. An entry
        // without a whole-number payment type is skipped; one with a type but no numeric amount is
        // kept at 0.
        if (!p.is_object() || !p.value("paymentType", Json()).is_number_integer()) continue;
        const double amount = p.value("amount", Json()).is_number() ? p["amount"].get<double>() : 0.0;
        // Rounded, not cut off: 0.29 * 100 is 28.999999999999996 in binary, which a plain cast
        // would turn into 28 kuruş.
        f.payments.emplace_back(p["paymentType"].get<int>(), qint64(std::llround(amount * 100)));
      }
    }
    // The lines are read from the basket the sale points to. When the basket is not found, the
    // sale still counts with its amount and payments but adds nothing to the product figures.
    if (const SimBasket* basket = book.find(sale.basketId)) {
      for (const SimBasketLine& line : basket->lines) {
        // A sale that names its lines covers just those, so the rest of the basket is not counted
        // as sold. An empty list stands for the whole basket.
        if (!sale.lineIds.isEmpty() && !sale.lineIds.contains(line.lineId)) continue;
        f.lines.push_back({line.productId, line.productName, line.unit, double(line.quantityMilli) / 1000.0,
                           book.lineAmounts(*basket, line).lineTotal});
      }
    }
    out.push_back(std::move(f));
  }
  if (history) {
    std::vector<SimActivity> older = history->all();
    // The copy is turned round before it is appended. As the final sort is stable, history sales
    // with equal times keep this reversed order.
    std::reverse(older.begin(), older.end());
    for (const SimActivity& a : older) {
      // A sale known to the book was handled above, so skipping it here keeps it from counting
      // twice. That holds for a cancelled one too: it was left out there and does not come back
      // through the history. Of the statuses let through, 1 marks a failed sale and 2 a paid one.
      if (book.findSale(a.id) || (a.activityType != 1 && a.activityType != 2) || (a.status != 1 && a.status != 2)) continue;
      SaleFigure f;
      f.id = a.id;
      f.at = a.at;
      f.kurus = qRound64(a.total * 100);
      f.failed = a.status == 1;
      f.cashier = a.employeeName.isEmpty() ? QStringLiteral("-") : a.employeeName;
      f.invoiceNumber = a.invoiceNumber;
      for (const Json& p : a.payments) {
        // The amount is expected as an object with its number under "value"; anything else counts
        // as 0, and the payment stays in the list with its type.
        const Json amount = p.value("amount", Json::object());
        f.payments.emplace_back(paymentTypeNamed(toQString(p.value("paymentType", Json("")))),
                                qRound64((amount.is_object() ? amount.value("value", 0.0) : 0.0) * 100));
      }
      for (const Json& item : a.items) {
        f.lines.push_back({toQString(item.value("productId", Json(""))), toQString(item.value("productName", Json(""))),
                           toQString(item.value("unit", Json(""))), item.value("quantity", 0.0),
                           qRound64(item.value("lineTotal", 0.0) * 100)});
      }
      out.push_back(std::move(f));
    }
  }
  // The running turnover and the newest-first tables depend on this order. Being stable, the sort
  // leaves sales with the same time as they were appended, the book's before the history's.
  std::stable_sort(out.begin(), out.end(), [](const SaleFigure& x, const SaleFigure& y) { return x.at < y.at; });
  return out;
}

using Sales = std::vector<const SaleFigure*>;

// The paid sales of a period, oldest first.
Sales paidIn(const std::vector<SaleFigure>& all, int period, const ShopClock& clock) {
  // Holds pointers into the given vector, not copies. That vector has to stay alive and unchanged
  // for as long as the result is used.
  Sales out;
  for (const SaleFigure& f : all) {
    if (!f.failed && inPeriod(f, period, clock)) out.push_back(&f);
  }
  return out;
}

// A quantity as a back-end writes it: a whole one as an integer.
Json quantityJson(double qty) {
  // 2.0000000001 is written as the integer 2, and 0.12345 as 0.123. The bound of 1e15 keeps the
  // cast to qint64 in range, and larger values stay doubles.
  const double whole = std::round(qty);
  if (std::fabs(qty - whole) < 1e-9 && std::fabs(whole) < 1e15) return qint64(whole);
  return std::round(qty * 1000.0) / 1000.0;
}

// The values are the codes periodDays understands. The choice is narrower than the one offered for
// the whole dashboard, which adds last week and last month.
Json periodList() {
  return Json::array({Json{{"text", "Bugün"}, {"value", 1}}, Json{{"text", "Dün"}, {"value", 1001}},
                      Json{{"text", "Bu Hafta"}, {"value", 1002}}, Json{{"text", "Bu Ay"}, {"value", 1003}}});
}

Json kpiWidget(const Sales& sales) {
  qint64 revenue = 0;
  for (const SaleFigure* sale : sales) revenue += sale->kurus;
  const int count = int(sales.size());
  // Whole-number division drops the part of a kuruş: 1000 over 3 sales gives 333, shown as
  // "₺3,33". Without sales the average is 0 and no division by zero takes place.
  const qint64 average = count > 0 ? revenue / count : 0;
  const auto item = [](const char* key, int kind, const QString& label, const QString& value, const char* icon,
                       const char* theme) {
    return Json{{"kpiType", kind},
                {"itemKey", key},
                {"data", {{"value", toJson(value)}, {"trend", nullptr}, {"icon", icon}, {"theme", theme}, {"label", toJson(label)}}}};
  };
  Json items = Json::array();
  items.push_back(item("revenue", 1, QStringLiteral("Ciro"), liraText(revenue), "revenue", "#EDE7FB"));
  items.push_back(item("total-transaction-count", 2, QStringLiteral("İşlem Sayısı"), QString::number(count),
                       "transaction", "#E6FBE8"));
  items.push_back(item("average-basket", 3, QStringLiteral("Ortalama Sepet"), liraText(average), "shopping_cart", "#FFF1DE"));
  return Json{{"id", "current-status-kpi-card"},
              {"type", 0},
              {"order", 1},
              {"layout", {{"xs", 12}, {"sm", 12}, {"md", 12}, {"lg", 12}, {"height", nullptr}}},
              {"title", "Güncel Durum"},
              {"subTitle", "Satış noktasının özet rakamları"},
              {"actions", Json::array()},
              {"kpiCard", {{"items", std::move(items)}, {"configuration", {{"periodLists", periodList()}}}}}};
}

// Kuruş per payment type (0 cash, 1 card, 2 food card, 3 current account).
std::map<int, qint64> paymentTotals(const Sales& sales) {
  // Adds up the payments, so a split sale feeds several types. The map yields the types in rising
  // order, which sets the order of the donut's slices; a type nobody used has no entry.
  std::map<int, qint64> totals;
  for (const SaleFigure* s : sales) {
    for (const auto& [type, kurus] : s->payments) totals[type] += kurus;
  }
  return totals;
}

// One product's totals over a set of sales, gathered from the line figures with the same id.
struct ProductFigure {
  QString id;
  QString name;
  QString unit;
  double qty = 0;
  qint64 kurus = 0;
};

// Products sold, by turnover (largest first).
std::vector<ProductFigure> productFigures(const Sales& sales) {
  std::map<QString, ProductFigure> byId;
  for (const SaleFigure* s : sales) {
    for (const LineFigure& line : s->lines) {
      // The first line of a product creates a zeroed entry and later ones add to it. Name and unit
      // are overwritten each time, so with sales oldest first the latest sale's wording wins.
      ProductFigure& f = byId[line.id];
      f.id = line.id;
      f.name = line.name;
      f.unit = line.unit;
      f.qty += line.qty;
      f.kurus += line.kurus;
    }
  }
  std::vector<ProductFigure> out;
  for (auto& [id, f] : byId) out.push_back(f);
  // The map hands the products over by id, and the stable sort keeps that order among equal
  // turnovers, so the same sales give the same ranking each time.
  std::stable_sort(out.begin(), out.end(), [](const ProductFigure& a, const ProductFigure& b) { return a.kurus > b.kurus; });
  return out;
}

Json layout(int xs, int sm, int md, int lg) {
  return {{"xs", xs}, {"sm", sm}, {"md", md}, {"lg", lg}, {"height", nullptr}};
}

// Builds the frame without content: the caller adds the payload under a key of its own kind, such
// as "donutChart" or "dataTable". A null subTitle becomes a JSON null, not an empty text.
Json widgetShell(const char* id, int type, int order, Json place, const char* title, const char* subTitle) {
  return Json{{"id", id}, {"type", type}, {"order", order}, {"layout", std::move(place)}, {"title", title},
              {"subTitle", subTitle ? Json(subTitle) : Json()}, {"actions", Json::array()}};
}

// Meant for the moment of writing. Sums are made in kuruş beforehand, so that rounding errors of
// doubles do not pile up.
double toLira(qint64 kurus) { return double(kurus) / 100.0; }

const char* paymentKey(int type) {
  switch (type) {
    case 0: return "PaymentType.Cash";
    case 1: return "PaymentType.CreditCard";
    case 2: return "PaymentType.FoodCard";
    case 3: return "PaymentType.CurrentAccount";
    default: return "PaymentType.Other";
  }
}

// Unlike the payment keys above, these labels have no name for type 2, so food cards are shown as
// "Diğer" together with the types from 4 on.
const char* channelName(int type) {
  switch (type) {
    case 0: return "Nakit";
    case 1: return "Kredi/Banka Kartı";
    case 3: return "Açık Hesap";
    default: return "Diğer";
  }
}

// A sale's means of payment named as the history names it: several means
// are a split payment.
QString salePaymentName(int type) {
  // The split marker has to be tested before the rest, as it is no payment type of its own. A
  // negative type stands for a sale without payments.
  if (type == kSplitPaymentType) return QStringLiteral("Parçalı Ödeme");
  return type < 0 ? QStringLiteral("-") : historyPaymentName(type);
}

// Whole percentages of the parts that add up to 100 (largest remainders).
std::vector<int> percentages(const std::vector<qint64>& parts) {
  // Parts of 200, 100 and 0 are exactly 66.67, 33.33 and 0 percent. Cut down they give 66 + 33 =
  // 99, and the missing point goes to the largest remainder, so the answer is 67, 33, 0. Negative
  // parts count as 0, and a total of 0 gives zeros throughout instead of a division by zero.
  qint64 total = 0;
  for (qint64 p : parts) total += std::max<qint64>(0, p);
  std::vector<int> out(parts.size(), 0);
  if (total <= 0) return out;
  int given = 0;
  std::vector<std::pair<double, size_t>> rest;
  for (size_t i = 0; i < parts.size(); ++i) {
    const double exact = double(std::max<qint64>(0, parts[i])) * 100.0 / double(total);
    out[i] = int(exact);
    given += out[i];
    rest.emplace_back(exact - out[i], i);
  }
  std::sort(rest.begin(), rest.end(), [](auto& a, auto& b) { return a.first > b.first; });
  // Cutting down loses less than one point per part, so a single pass with at most one extra point
  // each is enough to reach 100.
  for (size_t k = 0; given < 100 && k < rest.size(); ++k, ++given) ++out[rest[k].second];
  return out;
}

Json paymentDonutWidget(const Sales& sales) {
  Json series = Json::array();
  for (const auto& [type, kurus] : paymentTotals(sales)) {
    series.push_back({{"label", paymentKey(type)}, {"value", toLira(kurus)}, {"percentage", nullptr}, {"color", nullptr}});
  }
  Json w = widgetShell("payment-type-donut", 2, 3, layout(12, 12, 6, 6), "Ödeme Tipleri", "Tahsilatın ödeme tiplerine dağılımı");
  w["donutChart"] = {{"data", {{"series", std::move(series)}}},
                     {"configuration",
                      {{"innerRadius", "60%"}, {"legendPosition", "right"}, {"showPercentage", true}, {"periodLists", periodList()}}}};
  return w;
}

Json channelStackedWidget(const Sales& sales) {
  const std::map<int, qint64> totals = paymentTotals(sales);
  std::vector<qint64> parts;
  std::vector<QString> names;
  // A fixed order, with 0 for a type nobody paid with, so the chart has four series even on a day
  // without sales. The percentages are shares of these four types together.
  for (int type : {1, 0, 3, 2}) {
    const auto it = totals.find(type);
    parts.push_back(it == totals.end() ? 0 : it->second);
    names.push_back(QString::fromUtf8(channelName(type)));
  }
  const std::vector<int> shares = percentages(parts);
  Json series = Json::array();
  for (size_t i = 0; i < parts.size(); ++i) {
    series.push_back({{"label", toJson(names[i])}, {"value", toLira(parts[i])}, {"percentage", shares[i]}, {"color", nullptr}});
  }
  Json w = widgetShell("sales-channel-stacked", 13, 4, layout(12, 12, 6, 6), "Satış Kanalları", nullptr);
  w["donutChart"] = {{"data", {{"series", std::move(series)}}}, {"configuration", {{"periodLists", periodList()}}}};
  return w;
}

// Today's sales by the hour of the shop's clock.
Json hourlyBarLineWidget(const Sales& sales, const ShopClock& clock) {
  const int nowHour = clock.hourOf(clock.now);
  // The braces set all hours to zero; the loops add to and read the arrays without clearing them
  // first.
  std::array<qint64, 24> kurus{};
  std::array<int, 24> count{};
  for (const SaleFigure* s : sales) {
    const int hour = clock.hourOf(s->at);
    kurus[size_t(hour)] += s->kurus;
    ++count[size_t(hour)];
  }
  Json bars = Json::array();
  Json average = Json::array();
  qint64 sum = 0;
  int hoursSoFar = 0;
  // The shop's usual hours, widened to any hour with a sale and to now.
  int first = 8;
  // With a sale at 6 and the clock at 23, the chart runs from 6 to 23 instead of 8 to 22.
  int last = std::max(22, nowHour);
  for (int h = 0; h < 24; ++h) {
    if (count[size_t(h)] > 0) {
      first = std::min(first, h);
      last = std::max(last, h);
    }
  }
  for (int h = first; h <= last; ++h) {
    const QString x = QStringLiteral("%1:00").arg(h, 2, 10, QLatin1Char('0'));
    Json point{{"x", toJson(x)}, {"y", toLira(kurus[size_t(h)])}, {"transactionCount", count[size_t(h)]}};
    // An hour still to come has no turnover yet, so its value is null and not 0. The "Zero" state
    // looks at the turnover and not at the number of sales.
    if (h > nowHour) {
      point["pointState"] = "Future";
      point["y"] = nullptr;
    } else if (kurus[size_t(h)] == 0) {
      point["pointState"] = "Zero";
    } else {
      point["pointState"] = nullptr;
    }
    bars.push_back(std::move(point));
    if (h <= nowHour) {
      sum += kurus[size_t(h)];
      ++hoursSoFar;
      // The mean per hour up to this one, empty hours included: 10, 0 and 20 lira from the first
      // hour on give 10, 5 and 10. Hours to come get no point, so before 8 o'clock without an
      // earlier sale this series is empty.
      average.push_back({{"x", toJson(x)}, {"y", toLira(sum / std::max(1, hoursSoFar))}});
    }
  }
  Json w = widgetShell("hourly-sales-bar-line", 14, 5, layout(12, 12, 12, 8), "Saatlik Satış", "Bugünün saatleri");
  w["lineChart"] = {{"data",
                     {{"badgeLabel", "Canlı"},
                      {"series", Json::array({Json{{"name", "Ciro"}, {"prefix", "₺"}, {"data", std::move(bars)}},
                                              Json{{"name", "Saatlik ortalama"}, {"prefix", "₺"}, {"color", "#9CA3AF"},
                                                   {"data", std::move(average)}}})}}},
                    {"configuration", {{"periodLists", nullptr}}}};
  return w;
}

Json cumulativeLineWidget(const Sales& sales) {
  // The running turnover after each sale, in the order they were paid.
  Json points = Json::array();
  // Relies on the sales being oldest first. Sales of 500 and 250 kuruş give the points ("1", 5.0)
  // and ("2", 7.5); x is the sale's position as text, not its time.
  qint64 sum = 0;
  int n = 0;
  for (const SaleFigure* s : sales) {
    sum += s->kurus;
    ++n;
    points.push_back({{"x", toJson(QStringLiteral("%1").arg(n))}, {"y", toLira(sum)}});
  }
  Json w = widgetShell("running-revenue-line", 1, 6, layout(12, 12, 6, 4), "Ciro Akışı", "Satış sırasına göre toplam");
  w["lineChart"] = {{"data", {{"series", Json::array({Json{{"name", "Ciro"}, {"prefix", "₺"}, {"data", std::move(points)}}})}}},
                    {"configuration", {{"showLegend", true}, {"isSmooth", true}, {"isAreaChart", true}, {"periodLists", periodList()}}}};
  return w;
}

// The turnover of each of the last seven days of the shop's clock.
Json weekTrendBarWidget(const std::vector<SaleFigure>& all, const ShopClock& clock) {
  static const char* const kDays[] = {"Pzt", "Sal", "Çar", "Per", "Cum", "Cmt", "Paz"};
  const QDate today = clock.today();
  // Fed from the full list and not from a period's selection, since the seven days are fixed.
  // Older days are summed as well but not read below.
  std::map<QDate, qint64> byDay;
  for (const SaleFigure& f : all) {
    if (!f.failed) byDay[clock.dayOf(f.at)] += f.kurus;
  }
  Json series = Json::array();
  for (int back = 6; back >= 0; --back) {
    const QDate d = today.addDays(-back);
    // dayOfWeek starts at 1, hence the - 1 into the names. A day without sales is created by the
    // map's operator[] with 0, so the chart has a bar for each of the seven days.
    Json item{{"xAxisLabel", kDays[d.dayOfWeek() - 1]}, {"value", toLira(byDay[d])}};
    item["subValue"] = back == 0 ? Json("Gün devam ediyor") : Json();
    series.push_back(std::move(item));
  }
  Json w = widgetShell("week-trend-bar", 6, 7, layout(12, 12, 6, 4), "Son 7 Gün", "Günlük ciro");
  w["barChart"] = {{"data", {{"series", std::move(series)}}}, {"configuration", {{"variant", 2}, {"showGrid", true}}}};
  return w;
}

Json paymentBarWidget(const Sales& sales) {
  std::map<int, std::pair<qint64, int>> byType;
  for (const SaleFigure* s : sales) {
    for (const auto& [type, amount] : s->payments) {
      auto& [kurus, count] = byType[type];
      kurus += amount;
      // Counts payments, not sales: a sale split between cash and card adds one to both types, and
      // two card payments in one sale add two to the card.
      ++count;
    }
  }
  Json series = Json::array();
  for (const auto& [type, figures] : byType) {
    series.push_back({{"groupKey", channelName(type)}, {"name", channelName(type)}, {"value", toLira(figures.first)},
                      {"subValue", toJson(QStringLiteral("%1 ödeme").arg(figures.second))}});
  }
  Json w = widgetShell("payment-type-bar", 6, 8, layout(12, 12, 6, 4), "Ödeme Tipine Göre Ciro", nullptr);
  w["barChart"] = {{"data", {{"series", std::move(series)}}}, {"configuration", {{"variant", 0}, {"periodLists", periodList()}}}};
  return w;
}

Json topProductsWidget(const Sales& sales) {
  const std::vector<ProductFigure> figures = productFigures(sales);
  Json byAmount = Json::array();
  for (size_t i = 0; i < figures.size() && i < 5; ++i) {
    const ProductFigure& f = figures[i];
    byAmount.push_back({{"id", toJson(f.id)}, {"name", toJson(f.name)}, {"qty", quantityJson(f.qty)}, {"amount", toLira(f.kurus)},
                        {"unit", f.unit.isEmpty() ? Json() : toJson(f.unit)}, {"color", nullptr}});
  }
  // Sorted again from all products and not from the five above, as a cheap product sold in large
  // numbers may be missing there. Equal quantities stay in order of turnover.
  std::vector<ProductFigure> byQtyOrder = figures;
  std::stable_sort(byQtyOrder.begin(), byQtyOrder.end(), [](const ProductFigure& a, const ProductFigure& b) { return a.qty > b.qty; });
  Json byQty = Json::array();
  for (size_t i = 0; i < byQtyOrder.size() && i < 5; ++i) {
    const ProductFigure& f = byQtyOrder[i];
    byQty.push_back({{"id", toJson(f.id)}, {"name", toJson(f.name)}, {"qty", quantityJson(f.qty)}, {"amount", toLira(f.kurus)},
                     {"unit", f.unit.isEmpty() ? Json() : toJson(f.unit)}, {"color", nullptr}});
  }
  Json w = widgetShell("top-products-multi", 3, 9, layout(12, 12, 6, 6), "En Çok Satan Ürünler", nullptr);
  w["rankingListMulti"] = {{"data", {{"rankings", {{"amount", std::move(byAmount)}, {"qty", std::move(byQty)}}}}},
                           {"configuration", {{"defaultMetric", "amount"}, {"limit", 5}, {"periodLists", periodList()}}}};
  return w;
}

Json cashierRankingWidget(const Sales& sales) {
  // Grouped by the shown name, so cashiers with the same name share one row, and the sales without
  // a known cashier gather under "-".
  std::map<QString, qint64> byCashier;
  for (const SaleFigure* s : sales) byCashier[s->cashier] += s->kurus;
  std::vector<std::pair<QString, qint64>> order(byCashier.begin(), byCashier.end());
  std::stable_sort(order.begin(), order.end(), [](auto& a, auto& b) { return a.second > b.second; });
  Json items = Json::array();
  int rank = 1;
  for (const auto& [name, kurus] : order) {
    items.push_back({{"rank", rank++}, {"name", toJson(name)}, {"value", toJson(liraText(kurus))}, {"image", nullptr}});
  }
  Json w = widgetShell("cashier-ranking", 3, 10, layout(12, 12, 6, 6), "Kasiyer Sıralaması", nullptr);
  w["rankingList"] = {{"data", {{"items", std::move(items)}}}, {"configuration", {{"periodLists", periodList()}}}};
  return w;
}

Json targetProgressWidget(const Sales& sales) {
  qint64 revenue = 0;
  for (const SaleFigure* s : sales) revenue += s->kurus;
  // Fixed targets of 5000 lira and 40 sales, the same for whatever period is asked. The
  // percentages are not capped: a turnover of 7500 lira gives 150, and 10 sales give 25.
  const double target = 5000.0;
  const double count = double(sales.size());
  Json items = Json::array({
      Json{{"label", "Günlük ciro hedefi"}, {"formattedValue", toJson(liraText(revenue) + QStringLiteral(" / ") + liraText(qint64(target * 100)))},
           {"percentage", toLira(revenue) / target * 100.0}},
      Json{{"label", "Günlük işlem hedefi"}, {"currentValue", count}, {"targetValue", 40}, {"percentage", count / 40.0 * 100.0}},
  });
  Json w = widgetShell("daily-target-progress", 5, 11, layout(12, 12, 6, 6), "Hedefler", nullptr);
  w["progressList"] = {{"data", {{"items", std::move(items)}}},
                       {"configuration", {{"showPercentageText", true}, {"warningThreshold", 50}, {"successThreshold", 80}}}};
  return w;
}

Json tasksWidget(SimBasketBook& book, const std::vector<SaleFigure>& all, int period, const ShopClock& clock) {
  int parked = 0;
  int drafts = 0;
  // Parked and draft baskets are counted as they stand now, over all owners and without regard to
  // the period. That is what their isPeriodDependent value of false tells the client.
  for (const auto& [id, basket] : book.baskets()) {
    if (basket.status == SimBasketStatus::parking) ++parked;
    if (basket.status == SimBasketStatus::draftSale) ++drafts;
  }
  int failed = 0;
  qint64 failedKurus = 0;
  for (const SaleFigure& f : all) {
    // Goes through the full list because the selection handed to the other widgets has the failed
    // sales already taken out.
    if (!f.failed || !inPeriod(f, period, clock)) continue;
    ++failed;
    failedKurus += f.kurus;
  }
  Json items = Json::array({
      Json{{"key", "failed-transaction"}, {"label", "Başarısız işlemler"}, {"severity", 2}, {"count", failed},
           {"amount", toLira(failedKurus)}, {"isPeriodDependent", true}},
      Json{{"key", "parked-receipt"}, {"label", "Park edilmiş fişler"}, {"severity", 1}, {"count", parked},
           {"isPeriodDependent", false}},
      Json{{"key", "draft-invoice"}, {"label", "Taslak faturalar"}, {"severity", 0}, {"count", drafts},
           {"isPeriodDependent", false}},
  });
  Json w = widgetShell("summary-task-list", 12, 12, layout(12, 12, 6, 6), "Bekleyen İşler", nullptr);
  w["taskList"] = {{"data", {{"items", std::move(items)}, {"periodLabel", period == 1 ? "Bugün" : "Seçili dönem"}}},
                   {"configuration", {{"hideZeroCountItems", false}, {"periodLists", periodList()}}}};
  return w;
}

Json productTableWidget(const Sales& sales) {
  Json rows = Json::array();
  for (const ProductFigure& f : productFigures(sales)) {
    rows.push_back({{"id", toJson(f.id)},
                    {"cells", {{"name", toJson(f.name)}, {"qty", quantityJson(f.qty)}, {"amount", toLira(f.kurus)}, {"status", "Aktif"}}}});
    // Tested after the row is added, so the table ends at eight rows. They are the eight with the
    // highest turnover, because the figures arrive sorted that way.
    if (rows.size() >= 8) break;
  }
  Json columns = Json::array({Json{{"key", "name"}, {"header", "Ürün"}, {"type", "text"}},
                              Json{{"key", "qty"}, {"header", "Adet"}, {"type", "number"}, {"align", "right"}},
                              Json{{"key", "amount"}, {"header", "Ciro"}, {"type", "amount"}, {"align", "right"}},
                              Json{{"key", "status"}, {"header", "Durum"}, {"type", "badge"}}});
  Json w = widgetShell("product-sales-table", 4, 13, layout(12, 12, 12, 12), "Ürün Satışları", nullptr);
  w["dataTable"] = {{"data", {{"columns", std::move(columns)}, {"rows", std::move(rows)}}},
                    {"configuration", {{"variant", 1}, {"periodLists", periodList()}}}};
  return w;
}

// Every widget the dashboard holds, in the order of the first load.
const QStringList& widgetKeys() {
  // Each key needs a matching branch in widgetFor. The first load adds the answers without a null
  // test, so a key without a branch would put a null into the widget list.
  static const QStringList keys{
      QStringLiteral("current-status-kpi-card"), QStringLiteral("payment-type-donut"),
      QStringLiteral("sales-channel-stacked"),   QStringLiteral("hourly-sales-bar-line"),
      QStringLiteral("running-revenue-line"),    QStringLiteral("week-trend-bar"),
      QStringLiteral("payment-type-bar"),        QStringLiteral("top-products-multi"),
      QStringLiteral("cashier-ranking"),         QStringLiteral("daily-target-progress"),
      QStringLiteral("summary-task-list"),       QStringLiteral("product-sales-table"),
  };
  return keys;
}

Json widgetFor(BackendServer& server, const QString& key, SimBasketBook& book, int period) {
  const ShopClock clock = clockOf(server);
  // The figures are gathered anew for each widget. The selection below points into this vector,
  // which lives until the widget has been built and returned.
  const std::vector<SaleFigure> all = saleFigures(server, book);
  const Sales sales = paidIn(all, period, clock);
  if (key == QLatin1String("current-status-kpi-card")) return kpiWidget(sales);
  if (key == QLatin1String("payment-type-donut")) return paymentDonutWidget(sales);
  if (key == QLatin1String("sales-channel-stacked")) return channelStackedWidget(sales);
  // Of today, whatever the period: the widget offers no other.
  if (key == QLatin1String("hourly-sales-bar-line")) return hourlyBarLineWidget(paidIn(all, 1, clock), clock);
  if (key == QLatin1String("running-revenue-line")) return cumulativeLineWidget(sales);
  if (key == QLatin1String("week-trend-bar")) return weekTrendBarWidget(all, clock);
  if (key == QLatin1String("payment-type-bar")) return paymentBarWidget(sales);
  if (key == QLatin1String("top-products-multi")) return topProductsWidget(sales);
  if (key == QLatin1String("cashier-ranking")) return cashierRankingWidget(sales);
  if (key == QLatin1String("daily-target-progress")) return targetProgressWidget(sales);
  if (key == QLatin1String("summary-task-list")) return tasksWidget(book, all, period, clock);
  if (key == QLatin1String("product-sales-table")) return productTableWidget(sales);
  // Becomes a JSON null, by which the caller recognises an unknown key.
  return nullptr;
}

// ---- drill-down: the records behind a KPI figure or a pending task

struct DetailQuery {
  // Once read from a request it holds either a period or both ends of a range, which the range
  // test relies on when it reads the optionals. Pages are counted from 1.
  QString widgetId;
  QString itemKey;
  std::optional<int> period;
  std::optional<QDateTime> start;
  std::optional<QDateTime> end;
  int page = 1;
  int pageSize = 25;
};

// A null means no date and is no error. Any other type, or a text that does not parse, raises the
// flag; the flag is not lowered here, so one variable can serve several calls and be tested once
// at the end.
std::optional<QDateTime> wireDate(const Json& value, bool& bad) {
  if (value.is_null()) return std::nullopt;
  if (!value.is_string()) {
    bad = true;
    return std::nullopt;
  }
  const QDateTime at = QDateTime::fromString(toQString(value), Qt::ISODateWithMs);
  if (!at.isValid()) bad = true;
  return at.isValid() ? std::optional<QDateTime>(at) : std::nullopt;
}

// The request as a real back-end checks it; none for one it refuses.
std::optional<DetailQuery> readDetailQuery(const Json& body) {
  if (!body.is_object()) return std::nullopt;
  // All keys have to be present, even those without a value: a startDate of null is accepted, a
  // left-out one is refused.
  for (const char* key : {"widgetId", "itemKey", "period", "startDate", "endDate", "page", "pageSize"}) {
    if (!body.contains(key)) return std::nullopt;
  }
  DetailQuery q;
  if (!body["widgetId"].is_string() || !body["itemKey"].is_string()) return std::nullopt;
  q.widgetId = toQString(body["widgetId"]);
  q.itemKey = toQString(body["itemKey"]);
  if (!body["period"].is_null()) {
    if (!body["period"].is_number_integer()) return std::nullopt;
    q.period = body["period"].get<int>();
  }
  bool bad = false;
  q.start = wireDate(body["startDate"], bad);
  q.end = wireDate(body["endDate"], bad);
  if (bad) return std::nullopt;
  // A period or a whole range, never both and never neither.
  if (q.period.has_value() == (q.start.has_value() || q.end.has_value())) return std::nullopt;
  // Both ends or neither. Equal ends are allowed and cover that single instant.
  if (q.start.has_value() != q.end.has_value() || (q.start && *q.start > *q.end)) return std::nullopt;
  if (!body["page"].is_number_integer() || !body["pageSize"].is_number_integer()) return std::nullopt;
  q.page = body["page"].get<int>();
  q.pageSize = body["pageSize"].get<int>();
  if (q.page < 1 || q.pageSize < 1 || q.pageSize > 100) return std::nullopt;
  return q;
}

bool inRange(const DetailQuery& q, const SaleFigure& sale, const ShopClock& clock) {
  if (q.period) return inPeriod(sale, *q.period, clock);
  // A range compares exact instants, both ends included, while a period above compares days of the
  // shop's clock. Reading both ends is sound because a query without a period has been checked to
  // carry them.
  return sale.at >= *q.start && sale.at <= *q.end;
}

Json column(const char* key, const char* header, const char* type, const char* align = nullptr) {
  return Json{{"key", key}, {"header", header}, {"type", type}, {"align", align ? Json(align) : Json()}};
}

QString localStamp(const QDateTime& at) {
  return (at.isValid() ? at : QDateTime::currentDateTime()).toLocalTime().toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss"));
}

// Carries the records of all pages. The page is cut out later, so that the total count can be
// taken from the same rows.
struct DetailTable {
  QString title;
  Json columns = Json::array();
  // Newest first.
  std::vector<Json> rows;
};

// The records of an item key; none for a widget or key this back-end does not know.
std::optional<DetailTable> detailTable(BackendServer& server, SimBasketBook& book, const DetailQuery& q) {
  // An item key is accepted just together with its own widget: "revenue" under the task list is
  // refused. "average-basket" is missing here although the KPI card shows it, so a request for its
  // records is refused too.
  static const QStringList kpiKeys{QStringLiteral("revenue"), QStringLiteral("total-collection"),
                                   QStringLiteral("total-transaction-count"), QStringLiteral("cash-position")};
  static const QStringList taskKeys{QStringLiteral("draft-invoice"), QStringLiteral("critical-stock"),
                                    QStringLiteral("failed-transaction"), QStringLiteral("parked-receipt"),
                                    QStringLiteral("unprocessed-incoming-einvoice"),
                                    QStringLiteral("today-refund-cancellation")};
  const bool kpi = q.widgetId == QLatin1String("current-status-kpi-card") && kpiKeys.contains(q.itemKey);
  const bool task = q.widgetId == QLatin1String("summary-task-list") && taskKeys.contains(q.itemKey);
  if (!kpi && !task) return std::nullopt;
  DetailTable t;
  const ShopClock clock = clockOf(server);
  const std::vector<SaleFigure> all = saleFigures(server, book);
  // Fills the table declared above through the reference capture. The flag selects one kind,
  // failed or paid, so the two do not mix in one table.
  const auto saleRows = [&](bool failed, const char* status) {
    t.columns = Json::array({column("saleId", "Satış Kimliği", "text"), column("date", "Tarih", "date"),
                             column("invoiceNo", "Fatura No", "text"), column("cashier", "Kasiyer", "text"),
                             column("paymentType", "Ödeme Tipi", "text"), column("amount", "Tutar", "amount", "right"),
                             column("status", "Durum", "badge")});
    for (const SaleFigure& sale : all) {
      if (sale.failed != failed || !inRange(q, sale, clock)) continue;
      // No payment gives -1, shown as "-"; a single one gives its own type; two or more count as
      // split, even if both are by card.
      const int type = sale.payments.empty() ? -1 : sale.payments.size() > 1 ? kSplitPaymentType : sale.payments.front().first;
      t.rows.push_back({{"id", toJson(sale.id)},
                        {"cells",
                         {{"saleId", toJson(sale.id)},
                          {"date", toJson(localStamp(sale.at))},
                          {"invoiceNo", toJson(sale.invoiceNumber.isEmpty() ? QStringLiteral("-") : sale.invoiceNumber)},
                          {"cashier", toJson(sale.cashier)},
                          {"paymentType", toJson(salePaymentName(type))},
                          {"amount", toLira(sale.kurus)},
                          {"status", status}}}});
    }
    std::reverse(t.rows.begin(), t.rows.end());
  };
  // Lists the baskets in the given state as they are now; the query's period or range plays no
  // part. A basket without a park name is shown under its id.
  const auto basketRows = [&](SimBasketStatus status) {
    t.columns = Json::array({column("basketId", "Sepet Kimliği", "text"), column("name", "Ad", "text"),
                             column("lines", "Satır", "number", "right"), column("amount", "Tutar", "amount", "right")});
    for (const auto& [id, basket] : book.baskets()) {
      if (basket.status != status) continue;
      t.rows.push_back({{"id", toJson(basket.id)},
                        {"cells",
                         {{"basketId", toJson(basket.id)},
                          {"name", toJson(basket.parkName.value_or(basket.id))},
                          {"lines", int(basket.lines.size())},
                          {"amount", toLira(book.totals(basket).total)}}}});
    }
  };
  // Three of the KPI keys share the same rows, the paid sales of the range, and differ in the
  // title alone.
  if (q.itemKey == QLatin1String("revenue")) {
    t.title = QStringLiteral("Ciro");
    saleRows(false, "completed");
  } else if (q.itemKey == QLatin1String("total-collection")) {
    t.title = QStringLiteral("Tahsilat");
    saleRows(false, "completed");
  } else if (q.itemKey == QLatin1String("total-transaction-count")) {
    t.title = QStringLiteral("İşlemler");
    saleRows(false, "completed");
  } else if (q.itemKey == QLatin1String("failed-transaction")) {
    t.title = QStringLiteral("Başarısız İşlemler");
    saleRows(true, "failed");
  } else if (q.itemKey == QLatin1String("cash-position")) {
    t.title = QStringLiteral("Kasa Durumu");
    t.columns = Json::array({column("date", "Tarih", "date"), column("cashier", "Kasiyer", "text"),
                             column("amount", "Nakit", "amount", "right")});
    for (const SaleFigure& sale : all) {
      if (sale.failed || !inRange(q, sale, clock)) continue;
      for (const auto& [type, kurus] : sale.payments) {
        // One row per cash payment, with just the cash part: 30 in cash and 70 by card give a row
        // of 30. Sales without cash do not appear.
        if (type != 0) continue;
        t.rows.push_back({{"id", toJson(sale.id)},
                          {"cells", {{"date", toJson(localStamp(sale.at))},
                                     {"cashier", toJson(sale.cashier)},
                                     {"amount", toLira(kurus)}}}});
      }
    }
    std::reverse(t.rows.begin(), t.rows.end());
  } else if (q.itemKey == QLatin1String("parked-receipt")) {
    t.title = QStringLiteral("Park Edilmiş Fişler");
    basketRows(SimBasketStatus::parking);
  } else if (q.itemKey == QLatin1String("draft-invoice")) {
    t.title = QStringLiteral("Taslak Faturalar");
    basketRows(SimBasketStatus::draftSale);
  } else {
    // Stock, incoming e-invoices and refunds are not kept by this back-end:
    // their lists are empty.
    t.title = q.itemKey == QLatin1String("critical-stock")             ? QStringLiteral("Kritik Stok")
              : q.itemKey == QLatin1String("today-refund-cancellation") ? QStringLiteral("Bugünkü İade ve İptaller")
                                                                        : QStringLiteral("Gelen E-Faturalar");
    t.columns = Json::array({column("name", "Ad", "text"), column("amount", "Tutar", "amount", "right")});
  }
  return t;
}

Json detailResult(const DetailTable& t, const DetailQuery& q) {
  Json rows = Json::array();
  // Widened before multiplying, since a high page number times the page size can exceed an int.
  // Page 3 of 25 starts at row 50, so of 60 rows it holds 50 to 59. A page past the end has no
  // rows, while totalCount still tells the full number.
  const qint64 from = qint64(q.page - 1) * q.pageSize;
  for (qint64 i = from; i < qint64(t.rows.size()) && i < from + q.pageSize; ++i) rows.push_back(t.rows[size_t(i)]);
  return Json{{"title", toJson(t.title)},
              {"data", {{"rows", std::move(rows)}}},
              {"configuration", {{"variant", 0}, {"columns", t.columns}, {"pageSize", q.pageSize}, {"initialSortKey", "date"}}},
              {"totalCount", int(t.rows.size())},
              {"page", q.page},
              {"pageSize", q.pageSize}};
}

}  // namespace

void registerDashboardEndpoints(BackendServer& server, std::shared_ptr<SimBasketBook> book) {
  BackendServer* srv = &server;
  server.route(QStringLiteral("POST"), QStringLiteral("/BusinessInsights/WidgetDetail"),
               [srv, book](const SimRequest& request) {
                 if (std::optional<SimResponse> refusal = dashboardRefusal(*srv, request)) return *refusal;
                 const std::optional<DetailQuery> query = readDetailQuery(request.json.value_or(Json()));
                 // A malformed query and an unknown widget or item key both end without a table
                 // and get the same 400. A missing body gets there as well, being read as null,
                 // which is not an object.
                 const std::optional<DetailTable> table = query ? detailTable(*srv, *book, *query) : std::nullopt;
                 if (!table) {
                   return SimResponse::refusal(QStringLiteral("Error.InvalidRequest"), 400,
                                               QStringLiteral("Geçersiz istek."));
                 }
                 return SimResponse::envelope(detailResult(*table, *query));
               });
  server.route(QStringLiteral("POST"), QStringLiteral("/App/BusinessInsights/Dashboard"),
               [srv, book](const SimRequest& request) {
                 if (std::optional<SimResponse> refusal = dashboardRefusal(*srv, request)) return *refusal;
                 const Json body = request.json.value_or(Json());
                 const auto badRequest = [] {
                   return SimResponse::refusal(QStringLiteral("Error.InvalidRequest"), 400,
                                               QStringLiteral("Geçersiz istek."));
                 };
                 // The schema version has to be there as a whole number, but its value makes no
                 // difference to the answer.
                 if (!body.is_object() || !body.contains("schemaVersion") || !body["schemaVersion"].is_number_integer()) {
                   return badRequest();
                 }
                 const Json queries = body.value("queries", Json());
                 Json widgets = Json::array();
                 // A missing "queries" and a null one are alike and mean the first load: all
                 // widgets, for today. An empty array is something else and gives an empty widget
                 // list.
                 if (queries.is_null()) {
                   for (const QString& key : widgetKeys()) widgets.push_back(widgetFor(*srv, key, *book, 1));
                 } else if (queries.is_array()) {
                   for (const Json& q : queries) {
                     // One malformed query refuses the whole request, even when widgets before it
                     // have been built. A well-formed query with an unknown key is merely left out
                     // of the answer.
                     if (!q.is_object() || !q.contains("key") || !q["key"].is_string() || !q.contains("period") ||
                         !q["period"].is_number_integer()) {
                       return badRequest();
                     }
                     Json widget = widgetFor(*srv, toQString(q["key"]), *book, q["period"].get<int>());
                     if (!widget.is_null()) widgets.push_back(std::move(widget));
                   }
                 } else {
                   return badRequest();
                 }
                 Json result{{"widgets", std::move(widgets)},
                             {"globalPeriodOptions", Json::array({Json{{"text", "Bugün"}, {"value", 1}},
                                                                  Json{{"text", "Dün"}, {"value", 1001}},
                                                                  Json{{"text", "Bu Hafta"}, {"value", 1002}},
                                                                  Json{{"text", "Geçen Hafta"}, {"value", 1005}},
                                                                  Json{{"text", "Bu Ay"}, {"value", 1003}},
                                                                  Json{{"text", "Geçen Ay"}, {"value", 1004}}})}};
                 return SimResponse::envelope(std::move(result));
               });
}

void sellDemoDay(SimBasketBook& book, const QString& owner, int count) {
  // Pointers into the book's own catalogue, which must not change while the sales are made.
  // Products without a price are left out, so they add no worthless lines.
  std::vector<const SimProduct*> catalogue;
  for (const SimProduct& p : book.catalogue()) {
    if (p.price > 0) catalogue.push_back(&p);
  }
  // The index below is taken modulo the catalogue's size, which must not be zero.
  if (catalogue.empty()) return;
  for (int i = 0; i < count; ++i) {
    // Fetched again in each round, as the previous round's sale has been completed by then.
    SimBasket& basket = book.activeBasketOf(owner);
    // The sales have one, two and three additions in turn, with products and quantities fixed by
    // the counters, so runs can be repeated. With ten products, i = 1 and k = 1 take product (5 +
    // 3) % 10 = 8 with quantity 1 + 2 % 3 = 3.
    for (int k = 0; k <= i % 3; ++k) {
      (void)book.addLine(basket, *catalogue[size_t((i * 5 + k * 3) % int(catalogue.size()))], 1 + (i + k) % 3, true);
    }
    // Read after the lines are in, because the sale's amount and its one payment both come from
    // this total.
    const qint64 due = book.totals(basket).total;
    SimSale sale;
    sale.basketId = basket.id;
    sale.amountKurus = due;
    sale.owner = owner;
    // Every third sale, from i = 2 on, is paid in cash and the others by card, so the payment
    // charts show both types from three sales on.
    sale.plannedPayments = Json::array({Json{{"paymentType", i % 3 == 2 ? 0 : 1}, {"amount", double(due) / 100.0}}});
    // The sale is moved into the book, so its id is copied from what addSale returns; completing
    // it needs that id.
    const QString id = book.addSale(std::move(sale)).id;
    book.completeSale(id);
  }
}

}  // namespace oklavo::sim
