#pragma once
// How the master's log lines name an error: its type, never its text.

#include <QString>
#include <exception>
#include <typeinfo>

#include "core/config/locator.h"

namespace oklavo {

inline QString errorTypeName(const std::exception_ptr& error) {
  try {
    std::rethrow_exception(error);
  } catch (const std::exception& e) {
    return demangledTypeName(typeid(e));
  } catch (...) {
    return QStringLiteral("unknown");
  }
}

}  // namespace oklavo
