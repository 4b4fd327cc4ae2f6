#pragma once
// The state of one load or call a state holder runs: initial, loading,
// success with the value it got, or error with a message for the user.
//
// `State` derives from it and names itself and its value for the text form
// ("VatListState.success(vats: [...])") with `kTypeName` and `kValueLabel`.
// The value stays default (an empty list, none) outside success; the message
// stays empty outside error.

#include <QString>
#include <utility>

#include "core/model/text_form.h"

namespace oklavo {

template <typename State, typename Value>
class LoadState {
 public:
  enum class Kind { initial, loading, success, error };
  static State initial() { return make(Kind::initial, Value{}, QString()); }
  static State loading() { return make(Kind::loading, Value{}, QString()); }
  static State success(Value value) { return make(Kind::success, std::move(value), QString()); }
  static State error(QString message) { return make(Kind::error, Value{}, std::move(message)); }

  Kind kind() const { return kind_; }
  const QString& message() const { return message_; }
  // "<kTypeName>.initial()", ".loading()", ".success(<kValueLabel>: <value>)", ".error(message: <message>)".
  QString toString() const {
    const QString name = QString::fromLatin1(State::kTypeName);
    switch (kind_) {
      case Kind::initial: return name + QStringLiteral(".initial()");
      case Kind::loading: return name + QStringLiteral(".loading()");
      case Kind::success:
        return name + QStringLiteral(".success(") + QString::fromLatin1(State::kValueLabel) + QStringLiteral(": ") +
               textForm(value_) + QLatin1Char(')');
      case Kind::error: return name + QStringLiteral(".error(message: ") + message_ + QLatin1Char(')');
    }
    return {};
  }
  bool operator==(const LoadState&) const = default;

 protected:
  LoadState() = default;
  const Value& value() const { return value_; }

 private:
  static State make(Kind kind, Value value, QString message) {
    State state;
    LoadState& base = state;
    base.kind_ = kind;
    base.value_ = std::move(value);
    base.message_ = std::move(message);
    return state;
  }

  Kind kind_ = Kind::initial;
  Value value_{};
  QString message_;
};

}  // namespace oklavo
