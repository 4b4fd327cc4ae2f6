#pragma once
// What a parked receipt's card shows, worked out from the receipt alone.

#include <QDateTime>
#include <QString>
#include <QStringList>
#include <optional>
#include <vector>

#include "feature/basket/public/basket_engine.h"

namespace oklavo::receipt_park_rules {

// The initials of a product without picture: "?" for a blank name; one word
// gives its first two characters (one for a one-character name); more words
// the first characters of the first two; upper-cased by the general rule
// (i becomes I).
QString productInitials(const QString& name);

// The customer's name and surname, the non-empty ones joined by one blank
// and trimmed; none without a customer or when nothing is left.
std::optional<QString> customerName(const std::optional<ParkingBasketCustomer>& customer);

// The first park date, else the update date, in local time.
std::optional<QDateTime> parkDate(const ParkingBasket& receipt);
// "dd.MM.yyyy HH:mm"; empty without a date.
QString parkDateText(const std::optional<QDateTime>& date);

// Phone card: "₺1.234,50" (Turkish grouping, decimal comma, no blank).
QString phoneTotalText(double total);
// Tablet card: "₺ 1234,50" (no grouping).
QString tabletTotalText(double total);

struct Avatar {
  QString imageUrl;
  QString initials;
  bool operator==(const Avatar&) const = default;
};
// At most three avatars, and the count of products beyond them (0 when
// three or fewer).
struct AvatarStrip {
  std::vector<Avatar> avatars;
  int more = 0;
};
AvatarStrip avatarStrip(const QStringList& imageUrls, const QStringList& names);

// Everything a card is given.
struct CardInputs {
  int index = 0;
  QString id;
  QString title;
  std::optional<QString> category;
  std::optional<QString> customer;
  std::optional<QDateTime> date;
  std::optional<QString> parkedBy;
  double total = 0;
  QStringList imageUrls;
  QStringList productNames;
};
CardInputs cardInputs(const ParkingBasket& receipt, int index);

}  // namespace oklavo::receipt_park_rules
