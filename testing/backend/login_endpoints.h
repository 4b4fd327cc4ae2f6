#pragma once
// User sign-in endpoints of the simulated back-end:
//   POST /App/User/PinLogin         {userId, pinCode, clientType, deviceSerial, haveRefreshToken}
//                                   with a till token; a user session with the user's permissions.
//   POST /App/User/PinRefreshLogin  {refreshToken}; a new session, the refresh token used up.
//   POST /App/User/LogoutApp        with a user token; ends that session.
// Refusals: no till token 401; unknown user 400 "Error.UserNotFound"; wrong
// PIN 400 "Error.IncorrectPinCode"; after `SimSessions::kMaxWrongPins` wrong
// PINs in a row 429 with Retry-After for `SimSessions::kLockSeconds`; unknown
// refresh token 401.

namespace oklavo::sim {

class BackendServer;

void registerLoginEndpoints(BackendServer& server);

}  // namespace oklavo::sim
