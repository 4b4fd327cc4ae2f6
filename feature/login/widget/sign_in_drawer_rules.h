#pragma once
// What the sign-in drawer shows for each state of the sales-point identity:
// the company line, the three identity rows, or the error message in their
// place, and which parts shimmer while the identity is still on its way.

#include <QString>
#include <vector>

#include "feature/point_of_sale_login/public/sales_point_identity_info_cubit.h"

namespace oklavo {

struct SignInDrawerRow {
  QString label;
  QString value;    // "-" when absent, the loading text while loading
  QString icon;     // asset path below "assets/icons/"
  bool loading = false;
  bool operator==(const SignInDrawerRow&) const = default;
};

struct SignInDrawerContent {
  static inline const QString kMissingValue = QStringLiteral("-");

  QString companyLine;
  // Initial or loading: the company line and the rows shimmer.
  bool loading = false;
  // False in the error state, where `errorMessage` stands in for the rows.
  bool showsRows = true;
  QString errorMessage;
  // Customer number, sales point and device, in this order.
  std::vector<SignInDrawerRow> rows;

  static SignInDrawerContent of(const SalesPointIdentityInfoState& state);
  bool operator==(const SignInDrawerContent&) const = default;
};

}  // namespace oklavo
