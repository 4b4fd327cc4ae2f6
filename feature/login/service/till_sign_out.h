#pragma once
// The till sign-out of the sign-in drawer ("Çıkış Yap"): resets the service
// registry, forgets every stored token (the till token included) and replaces
// the route stack with the till sign-in. Nothing goes to the back-end. When
// the reset or the clearing fails, the later of them is skipped, "Logout
// error: <error>" is logged and the till sign-in is still shown.

#include <QCoroTask>

namespace oklavo {

QCoro::Task<void> signOutTill();

}  // namespace oklavo
