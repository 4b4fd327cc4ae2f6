#pragma once
#include <QStringList>
#include <memory>

namespace oklavo {

class HostWindow;

// Entry of the application library: the host program creates the Qt
// application, hands its arguments here and then runs the event loop. The
// till takes over the window the host already shows its splash in, or makes
// its own when there is none.
void startApplication(const QStringList& arguments, std::shared_ptr<HostWindow> hostWindow = nullptr);

}  // namespace oklavo
