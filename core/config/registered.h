#pragma once
// Short form for registration code: the instance of T in the process-wide
// registry (what `Locator::instance().get<T>()` gives).

#include <memory>

#include "core/config/locator.h"

namespace oklavo {

template <typename T>
std::shared_ptr<T> registered() {
  return Locator::instance().get<T>();
}

}  // namespace oklavo
