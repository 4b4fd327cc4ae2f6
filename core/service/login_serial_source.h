#pragma once
// Where the user sign-in gets the serial it sends as "deviceSerial": the
// device information service implements it. A native failure reaches the
// caller as `PlatformException`.

#include <QCoroTask>
#include <QString>

namespace oklavo {

class LoginSerialSource {
 public:
  virtual ~LoginSerialSource() = default;
  // May be empty.
  virtual QCoro::Task<QString> getLoginSerial() = 0;
};

}  // namespace oklavo
