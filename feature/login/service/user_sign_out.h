#pragma once
// The user sign-out of the account menu, on a till that is not linked to
// another till: the logout call goes out without being waited for, the
// service registry is reset, the user session is cleared (the till token
// stays) and the route stack is replaced by the user sign-in. A failing step
// is logged and the later steps still run.

#include <QCoroTask>
#include <memory>

namespace oklavo {

class UserLogoutService;

QCoro::Task<void> signOutUser(std::shared_ptr<UserLogoutService> logout);

}  // namespace oklavo
