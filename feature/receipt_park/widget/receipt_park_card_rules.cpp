/*
 * Works out the plain values a parked receipt's card displays and keeps no state between calls.
 * cardInputs flattens the receipt, putting a default or an empty optional where a field is absent,
 * and the parallel image and name lists it fills have the shape avatarStrip takes. The text
 * functions format a date or a total for display.
 */
#include "feature/receipt_park/widget/receipt_park_card_rules.h"

#include <QLocale>
#include <QRegularExpression>
#include <cmath>

#include "core/utils/formatters.h"
#include "l10n/receipt_park_texts_tr.h"

namespace oklavo::receipt_park_rules {

namespace {

// Absent, empty and blank text all come out as none, so a caller has one case to test instead of
// three.
std::optional<QString> trimmedOrNone(const std::optional<QString>& text) {
  if (!text) return std::nullopt;
  const QString t = text->trimmed();
  return t.isEmpty() ? std::nullopt : std::optional<QString>(t);
}

}  // namespace

QString productInitials(const QString& name) {
  const QString trimmed = name.trimmed();
  if (trimmed.isEmpty()) return QStringLiteral("?");
  // Static, so the pattern is compiled once rather than on each call. A run of blanks counts as
  // one separator.
  static const QRegularExpression blanks(QStringLiteral("\\s+"));
  const QStringList parts = trimmed.split(blanks, Qt::SkipEmptyParts);
  QString initials;
  // For example "ayran" gives "AY" and "Su  Limon" gives "SL".
  if (parts.size() < 2) {
    initials = trimmed.size() == 1 ? trimmed.left(1) : trimmed.left(2);
  } else {
    initials = parts[0].left(1) + parts[1].left(1);
  }
  // The general rule, not the Turkish one: "i" gives "I".
  return QLocale::c().toUpper(initials);
}

std::optional<QString> customerName(const std::optional<ParkingBasketCustomer>& customer) {
  if (!customer) return std::nullopt;
  QStringList parts;
  // Parts are tested before trimming, so a name of blanks still gets in. Trimming the joined text
  // removes it: " " with "Ali" ends as "Ali".
  for (const auto& part : {customer->name, customer->surname}) {
    if (part && !part->isEmpty()) parts << *part;
  }
  const QString joined = parts.join(QLatin1Char(' ')).trimmed();
  return joined.isEmpty() ? std::nullopt : std::optional<QString>(joined);
}

std::optional<QDateTime> parkDate(const ParkingBasket& receipt) {
  const std::optional<QDateTime>& date = receipt.firstParkDate ? receipt.firstParkDate : receipt.updateParkDate;
  if (!date) return std::nullopt;
  return date->toLocalTime();
}

QString parkDateText(const std::optional<QDateTime>& date) {
  if (!date) return QString();
  return date->toString(QStringLiteral("dd.MM.yyyy HH:mm"));
}

QString phoneTotalText(double total) {
  return QStringLiteral("₺") + formatLiraAmount(total);
}

QString tabletTotalText(double total) {
  return QStringLiteral("₺ ") + formatLiraAmountUngrouped(total);
}

AvatarStrip avatarStrip(const QStringList& imageUrls, const QStringList& names) {
  AvatarStrip strip;
  const int n = int(imageUrls.size());
  const int shown = std::min(n, 3);
  for (int i = 0; i < shown; ++i) {
    // The names may be fewer than the pictures; a position without a name gets "?" instead of a
    // read past the end.
    const QString initials = i < names.size() ? productInitials(names[i]) : QStringLiteral("?");
    strip.avatars.push_back({imageUrls[i].trimmed(), initials});
  }
  // Five products give three avatars and a count of 2.
  strip.more = n >= 4 ? n - 3 : 0;
  return strip;
}

CardInputs cardInputs(const ParkingBasket& receipt, int index) {
  CardInputs in;
  in.index = index;
  in.id = receipt.id.value_or(QStringLiteral("-"));
  const QString name = receipt.name.value_or(QString());
  in.title = name.isEmpty() ? texts::receipt_park::untitledReceipt() : name;
  in.category = trimmedOrNone(receipt.categoryName);
  in.customer = trimmedOrNone(customerName(receipt.customer));
  in.date = parkDate(receipt);
  in.parkedBy = trimmedOrNone(receipt.parkedByUserName);
  in.total = receipt.totalPrice.value_or(0.0);
  if (receipt.products) {
    // Both lists get one element per product, an empty string for an absent value, so the same
    // position means the same product in each.
    for (const ParkingBasketProduct& product : *receipt.products) {
      in.imageUrls << product.imageUrl.value_or(QString());
      in.productNames << product.productName.value_or(QString());
    }
  }
  return in;
}

}  // namespace oklavo::receipt_park_rules
