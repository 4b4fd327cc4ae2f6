#pragma once
// Readable text forms of values, as used in log lines: an absent value is
// "null", a list is "[a, b]", a text is written as it is, a JSON value as
// compact JSON (a JSON text unquoted), and a type with a `toString()` member
// or a free `toString(value)` function uses it. `RecordTextForm` writes a
// record as "Name(field: value, ...)".

#include <QString>
#include <QStringList>
#include <concepts>
#include <optional>
#include <typeinfo>
#include <vector>

#include "core/model/json_read.h"
#include "core/model/read_only_list.h"

namespace oklavo {

// Defined with the service registry: the bare class name of a C++ type.
QString demangledTypeName(const std::type_info& info);

template <typename T>
QString textForm(const T& value);

namespace detail {
template <typename List>
QString listTextForm(const List& list) {
  QStringList parts;
  for (const auto& item : list) parts << textForm(item);
  return QLatin1Char('[') + parts.join(QStringLiteral(", ")) + QLatin1Char(']');
}

template <typename T>
struct TextFormOf {
  static QString of(const T& value) {
    if constexpr (std::is_same_v<T, QString>) {
      return value;
    } else if constexpr (std::is_same_v<T, Json>) {
      return jsonread::textForm(value);
    } else if constexpr (std::is_same_v<T, bool>) {
      return value ? QStringLiteral("true") : QStringLiteral("false");
    } else if constexpr (std::is_floating_point_v<T>) {
      return jsonread::textForm(Json(value));  // shortest form that reads back: 2.0, 1.5
    } else if constexpr (std::is_arithmetic_v<T>) {
      return QString::number(value);
    } else if constexpr (requires { { value.toString() } -> std::convertible_to<QString>; }) {
      return value.toString();
    } else {
      return toString(value);
    }
  }
};
template <typename T>
struct TextFormOf<std::optional<T>> {
  static QString of(const std::optional<T>& v) { return v ? textForm(*v) : QStringLiteral("null"); }
};
template <typename T>
struct TextFormOf<std::vector<T>> {
  static QString of(const std::vector<T>& v) { return listTextForm(v); }
};
template <typename T>
struct TextFormOf<ReadOnlyList<T>> {
  static QString of(const ReadOnlyList<T>& v) { return listTextForm(v); }
};

template <typename T>
struct TypeNameOf {
  static QString get() { return demangledTypeName(typeid(T)); }
};
template <>
struct TypeNameOf<Json> {
  static QString get() { return QStringLiteral("Json"); }
};
template <typename T>
struct TypeNameOf<std::vector<T>> {
  static QString get() { return QStringLiteral("List<") + TypeNameOf<T>::get() + QLatin1Char('>'); }
};
template <typename T>
struct TypeNameOf<ReadOnlyList<T>> {
  static QString get() { return TypeNameOf<std::vector<T>>::get(); }
};
}  // namespace detail

template <typename T>
QString textForm(const T& value) {
  return detail::TextFormOf<T>::of(value);
}

// "Name(a: 1, b: x)" built field by field, each value through `textForm`.
class RecordTextForm {
 public:
  explicit RecordTextForm(const char* name) : name_(QString::fromLatin1(name)) {}
  template <typename V>
  RecordTextForm& field(const char* field, const V& value) {
    parts_ << QString::fromLatin1(field) + QStringLiteral(": ") + textForm(value);
    return *this;
  }
  QString str() const { return name_ + QLatin1Char('(') + parts_.join(QStringLiteral(", ")) + QLatin1Char(')'); }

 private:
  QString name_;
  QStringList parts_;
};

// The name of a payload type in text forms: a class's bare name ("Phone"),
// "Json" for raw JSON and "List<X>" for lists.
template <typename T>
QString typeNameOf() {
  return detail::TypeNameOf<T>::get();
}

}  // namespace oklavo
