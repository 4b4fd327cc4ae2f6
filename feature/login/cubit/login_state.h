/*
 * Holds the stage of a user sign-in as one value, in which `kind` tells the payload field that
 * counts and the factories fill that field only, leaving the others empty.
 */
#pragma once
// States of the user sign-in.

#include <QString>
#include <QtGlobal>
#include <optional>

#include "core/model/user_data.h"

namespace oklavo {

struct LoginState {
  enum class Kind { initial, loading, loaded, error, rateLimited };

  Kind kind = Kind::initial;
  std::optional<UserData> userData;         // loaded
  QString message;                          // error
  std::optional<qint64> retryAfterSeconds;  // rateLimited; none without a usable Retry-After

  static LoginState initial() { return {}; }
  static LoginState loading() { return {Kind::loading, std::nullopt, {}, std::nullopt}; }
  static LoginState loaded(UserData data) { return {Kind::loaded, std::move(data), {}, std::nullopt}; }
  static LoginState error(QString message) { return {Kind::error, std::nullopt, std::move(message), std::nullopt}; }
  static LoginState rateLimited(std::optional<qint64> seconds) { return {Kind::rateLimited, std::nullopt, {}, seconds}; }

  bool isLoading() const { return kind == Kind::loading; }
  bool isRateLimited() const { return kind == Kind::rateLimited; }

  // "LoginState.error(message: ...)"; the user data shows no tokens.
  QString toString() const;
  // Compares every field, so two errors with different texts are different states. It depends on
  // UserData having an equality of its own; without one this operator would be deleted.
  bool operator==(const LoginState&) const = default;
};

}  // namespace oklavo
