#include "core/config/locator.h"

namespace oklavo {

namespace {
int g_resetGeneration = 0;
}

int Locator::resetGeneration() { return g_resetGeneration; }

QCoro::Task<void> Locator::reset() {
  co_await instance().clear();
  ++g_resetGeneration;
}

}  // namespace oklavo
