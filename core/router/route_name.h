#pragma once
// The name of a route. Each feature names its own routes
// (`feature/<name>/<name>_routes.h`); two names are the same route when their
// texts are equal. The router's table holds the routes the features declare.

#include <QString>
#include <string_view>

namespace oklavo {

class RouteName {
 public:
  constexpr RouteName() = default;
  constexpr explicit RouteName(std::string_view text) : text_(text) {}

  constexpr std::string_view view() const { return text_; }
  constexpr bool empty() const { return text_.empty(); }
  QString text() const { return QString::fromLatin1(text_.data(), qsizetype(text_.size())); }

  friend constexpr bool operator==(RouteName a, RouteName b) { return a.text_ == b.text_; }

 private:
  std::string_view text_;
};

}  // namespace oklavo
