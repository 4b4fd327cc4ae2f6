#include "core/enum/pos_flavor.h"

#ifndef OKLAVO_POS_FLAVOR
#define OKLAVO_POS_FLAVOR ""
#endif

namespace oklavo {

QString PosFlavor::name() { return QStringLiteral(OKLAVO_POS_FLAVOR); }

bool PosFlavor::isKpayEdition() { return isKpayEdition(name()); }

bool PosFlavor::isPavoEdition() { return isPavoEdition(name()); }

bool PosFlavor::isKpayEdition(const QString& flavor) {
  return flavor.endsWith(QLatin1String("kpay"), Qt::CaseInsensitive);
}

bool PosFlavor::isPavoEdition(const QString& flavor) {
  return flavor.endsWith(QLatin1String("pavo"), Qt::CaseInsensitive);
}

}  // namespace oklavo
