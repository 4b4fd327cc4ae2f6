#pragma once
// The build's flavour name (the build-time constant OKLAVO_POS_FLAVOR) and
// the two edition checks on it. This build's flavour name is empty, so both
// checks are false.

#include <QString>

namespace oklavo {

struct PosFlavor {
  // The flavour name the build was configured with.
  static QString name();
  // The edition for KPay terminals: the flavour name ends with "kpay", in
  // any letter case.
  static bool isKpayEdition();
  // The edition for PAVO terminals: the flavour name ends with "pavo", in
  // any letter case.
  static bool isPavoEdition();

  // The same checks on a given flavour name.
  static bool isKpayEdition(const QString& flavor);
  static bool isPavoEdition(const QString& flavor);
};

}  // namespace oklavo
