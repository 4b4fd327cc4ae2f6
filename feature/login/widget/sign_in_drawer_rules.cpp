/*
 * Turns an identity state into one plain value that the drawer can draw without looking at the
 * state again. The state's kind sets the flags; an optional result, filled from a loaded reply,
 * then feeds the company line and the rows, with fixed texts for what is absent.
 */
#include "feature/login/widget/sign_in_drawer_rules.h"

#include <optional>

#include "l10n/app_localizations.h"

namespace oklavo {

namespace {

QString orFallback(const std::optional<QString>& value, const QString& fallback) { return value.value_or(fallback); }

}  // namespace

SignInDrawerContent SignInDrawerContent::of(const SalesPointIdentityInfoState& state) {
  using Kind = SalesPointIdentityInfoState::Kind;
  const AppLocalizations& l10n = AppLocalizationsProvider::current();
  SignInDrawerContent out;
  out.loading = state.kind == Kind::initial || state.kind == Kind::loading;
  out.showsRows = state.kind != Kind::error;
  if (state.kind == Kind::error) out.errorMessage = state.message;

  // Empty unless the state is loaded and its reply has a result; data in another kind of state is
  // ignored.
  const std::optional<SalesPointIdentityInfoResult> result =
      state.kind == Kind::loaded && state.data ? state.data->result : std::nullopt;
  const auto value = [&](std::optional<QString> SalesPointIdentityInfoResult::*field) {
    if (out.loading) return l10n.signInDrawerLoadingValue();
    return result ? orFallback((*result).*field, kMissingValue) : kMissingValue;
  };
  const QString noCompanyName = l10n.signInDrawerNoCompanyName();
  out.companyLine = result ? orFallback(result->companyName, noCompanyName) : noCompanyName;
  // Built in the error state too, with "-" as values; showsRows is what tells the screen to leave
  // them out.
  out.rows = {
      {l10n.signInDrawerCustomerNumber(), value(&SalesPointIdentityInfoResult::customerNumber),
       QStringLiteral("ic_user.svg"), out.loading},
      {l10n.signInDrawerSalesPoint(), value(&SalesPointIdentityInfoResult::salesPointName),
       QStringLiteral("ic_pos_machine.svg"), out.loading},
      {l10n.signInDrawerDeviceInfo(), value(&SalesPointIdentityInfoResult::salesPointId), QStringLiteral("ic_tv.svg"),
       out.loading},
  };
  return out;
}

}  // namespace oklavo
