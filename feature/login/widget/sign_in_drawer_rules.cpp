#include "feature/login/widget/sign_in_drawer_rules.h"

#include <optional>

namespace oklavo {

namespace {

QString orFallback(const std::optional<QString>& value, const QString& fallback) { return value.value_or(fallback); }

}  // namespace

SignInDrawerContent SignInDrawerContent::of(const SalesPointIdentityInfoState& state) {
  using Kind = SalesPointIdentityInfoState::Kind;
  SignInDrawerContent out;
  out.loading = state.kind == Kind::initial || state.kind == Kind::loading;
  out.showsRows = state.kind != Kind::error;
  if (state.kind == Kind::error) out.errorMessage = state.message;

  const std::optional<SalesPointIdentityInfoResult> result =
      state.kind == Kind::loaded && state.data ? state.data->result : std::nullopt;
  const auto value = [&](std::optional<QString> SalesPointIdentityInfoResult::*field) {
    if (out.loading) return kLoadingValue;
    return result ? orFallback((*result).*field, kMissingValue) : kMissingValue;
  };
  out.companyLine = result ? orFallback(result->companyName, kNoCompanyName) : kNoCompanyName;
  out.rows = {
      {QStringLiteral("Müşteri Numarası"), value(&SalesPointIdentityInfoResult::customerNumber),
       QStringLiteral("ic_user.svg"), out.loading},
      {QStringLiteral("Satış Noktası"), value(&SalesPointIdentityInfoResult::salesPointName),
       QStringLiteral("ic_pos_machine.svg"), out.loading},
      {QStringLiteral("Cihaz Bilgisi"), value(&SalesPointIdentityInfoResult::salesPointId), QStringLiteral("ic_tv.svg"),
       out.loading},
  };
  return out;
}

}  // namespace oklavo
