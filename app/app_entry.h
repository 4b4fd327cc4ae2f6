#pragma once
#include <QStringList>

namespace oklavo {

// Entry of the application library: the host program creates the Qt
// application, hands its arguments here and then runs the event loop.
void startApplication(const QStringList& arguments);

}  // namespace oklavo
