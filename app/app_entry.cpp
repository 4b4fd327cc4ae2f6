#include "app/app_entry.h"

namespace oklavo {

void startApplication(const QStringList& arguments) { Q_UNUSED(arguments); }

}  // namespace oklavo
