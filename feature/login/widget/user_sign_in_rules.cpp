/*
 * Holds the decisions of the PIN sign-in as functions on plain values. Key presses and typed text
 * end in the same short digit string; a submit validates it, requires a selected user and hands
 * both to the login cubit, whose states are then mapped to the button, the notice and a reaction.
 */
#include "feature/login/widget/user_sign_in_rules.h"

#include "core/utils/rate_limit_message.h"
#include "feature/login/cubit/login_cubit.h"
#include "feature/point_of_sale_login/public/digit_input.h"
#include "l10n/app_localizations.h"

namespace oklavo {

using digit_input::allDigits;
using digit_input::isDigit;

bool PinEntry::pressKey(const QString& key) {
  // The size test comes first because front() needs a non-empty string.
  if (key.size() != 1 || !isDigit(key.front()) || text_.size() >= kLength) return false;
  text_.append(key);
  return true;
}

bool PinEntry::deleteLast() {
  if (text_.isEmpty()) return false;
  text_.chop(1);
  return true;
}

void PinEntry::setText(const QString& typed) {
  text_ = digit_input::digitsOnly(typed, kLength);
}

std::optional<QString> PinEntry::validate(const QString& text) {
  const QString pin = text.trimmed();
  const AppLocalizations& l10n = AppLocalizationsProvider::current();
  if (pin.isEmpty()) return l10n.pinCodeRequired();
  if (pin.size() != kLength || !allDigits(pin)) return l10n.pinCodeLength();
  return std::nullopt;
}

SignInButtonState SignInButtonState::of(const LoginState& state) {
  return {state.isLoading(), !(state.isRateLimited() && state.retryAfterSeconds)};
}

std::optional<RateLimitNotice> RateLimitNotice::of(const LoginState& state) {
  if (!state.isRateLimited()) return std::nullopt;
  const AppLocalizations& l10n = AppLocalizationsProvider::current();
  return RateLimitNotice{RateLimitMessage::primary(l10n, state.retryAfterSeconds), l10n.rateLimitedSharedNetworkNote()};
}

SignInReaction signInReaction(const LoginState& previous, const LoginState& next) {
  // An equal state is no transition, so a repeated loaded state does not run the post-login steps
  // twice.
  if (previous == next) return SignInReaction::none;
  if (next.kind == LoginState::Kind::loaded) return SignInReaction::runPostLogin;
  if (next.kind == LoginState::Kind::error) return SignInReaction::showErrorToast;
  return SignInReaction::none;
}

QCoro::Task<SubmitOutcome> submitUserSignIn(LoginCubit& cubit, QString pin,
                                            std::optional<SalesPointUser> selectedUser) {
  // validate() returns a message on failure, so a set value means stop.
  if (PinEntry::validate(pin)) co_return SubmitOutcome::invalidPin;
  if (!selectedUser) co_return SubmitOutcome::noUserSelected;
  // Validation ignores outer spaces: " 1234 " passes and must be cut to "1234" again here.
  co_await cubit.loginWithPinCode(pin.trimmed(), selectedUser, selectedUser->id);
  co_return SubmitOutcome::sent;
}

}  // namespace oklavo
