#pragma once
// What the user sign-in screen decides in code: the PIN text with its keypad,
// the PIN field's validation, what a press of "Giriş Yap" does, and how the
// button and the rate-limit notice follow `LoginState`.

#include <QCoroTask>
#include <QString>
#include <optional>

#include "feature/login/cubit/login_state.h"
#include "feature/login/model/sales_point_user.h"

namespace oklavo {

class LoginCubit;

// The PIN text, at most four characters.
class PinEntry {
 public:
  static constexpr int kLength = 4;

  const QString& text() const { return text_; }
  // A digit is appended while fewer than four characters are there; any
  // other key ("." among them) changes nothing. True when the text changed.
  bool pressKey(const QString& key);
  // Removes the last character; an empty PIN stays empty.
  bool deleteLast();
  // Typed text through the field's input filters: digits only, at most four.
  void setText(const QString& typed);

  // "Pin kodu boş olamaz" for an empty (trimmed) text, "Pin kodu 4 haneli
  // olmalı" unless it is exactly four digits; none when valid.
  static std::optional<QString> validate(const QString& text);

 private:
  QString text_;
};

struct SignInButtonState {
  bool busy = false;     // spinner in place of the label, takes no taps
  bool enabled = true;   // false while rate limited with a number of seconds
  static SignInButtonState of(const LoginState& state);
  bool operator==(const SignInButtonState&) const = default;
};

// The two lines of the rate-limit notice; none outside `rateLimited`.
struct RateLimitNotice {
  QString primary;
  QString note;
  static std::optional<RateLimitNotice> of(const LoginState& state);
};

// Whether a change of `LoginState` runs the post-login steps or shows the
// error toast; other changes only redraw.
enum class SignInReaction { none, runPostLogin, showErrorToast };
SignInReaction signInReaction(const LoginState& previous, const LoginState& next);

enum class SubmitOutcome { invalidPin, noUserSelected, sent };

// "Giriş Yap": stops on an invalid PIN (the field shows the message) or
// without a selected user (silently); otherwise signs in with the trimmed PIN.
QCoro::Task<SubmitOutcome> submitUserSignIn(LoginCubit& cubit, QString pin,
                                            std::optional<SalesPointUser> selectedUser);

}  // namespace oklavo
