#pragma once
// Readable GoogleTest output for Qt text values.

#include <QString>
#include <optional>
#include <ostream>

inline void PrintTo(const QString& value, std::ostream* os) { *os << '"' << value.toStdString() << '"'; }

namespace std {
inline void PrintTo(const optional<QString>& value, ostream* os) {
  if (value) {
    ::PrintTo(*value, os);
  } else {
    *os << "(none)";
  }
}
}  // namespace std
