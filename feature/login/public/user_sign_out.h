#pragma once
// The user sign-out of the account menu, on a till that is not linked to
// another till: the logout call goes out without being waited for, the
// service registry is reset, the user session is cleared (the till token
// stays) and the route stack is replaced by the user sign-in.
//
// When the reset, the clearing or the navigation fails, the error is logged
// ("Logout error: "), the reset and the clearing are tried once more (a
// failure there is logged as "Reset error: ") and the user sign-in is shown
// all the same, as long as the screen that asked is still shown.

#include <QCoroTask>
#include <functional>
#include <memory>

namespace oklavo {

class UserLogoutService;

struct UserSignOutSteps {
  std::function<QCoro::Task<void>()> resetRegistry;
  std::function<QCoro::Task<void>()> clearUserSession;
  std::function<void()> showUserSignIn;
  // False once the screen that asked for the sign-out is gone; it then does
  // not navigate. Empty means always shown.
  std::function<bool()> stillShown;

  // `Locator::reset`, `TokenCache::clearUserToken` of the registry at the
  // time of the call, and `LoginRoute` replacing the root router's stack.
  static UserSignOutSteps ofRegistry(std::function<bool()> stillShown = {});
};

QCoro::Task<void> signOutUser(std::shared_ptr<UserLogoutService> logout,
                              UserSignOutSteps steps = UserSignOutSteps::ofRegistry());

}  // namespace oklavo
