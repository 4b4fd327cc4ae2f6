#pragma once
// Wire records declared once. A record's .cpp lists its fields in a table,
//
//   constexpr auto kPhone = wire::model<Phone>("Phone",
//       wire::field("phoneNumber", &Phone::phoneNumber, wire::requiredText),
//       wire::field("countryCode", &Phone::countryCode));
//
// and reads, writes and prints the record through it:
//
//   Phone Phone::fromJson(const Json& json) { return kPhone.read(json); }
//   Json Phone::toJson() const { return kPhone.write(*this); }
//   QString Phone::toString() const { return kPhone.textForm(*this); }
//
// Reading: the value must be an object (`JsonReadError` naming the record
// otherwise); the fields are read in table order, each by its rule; a key
// that is missing or null leaves an optional member empty and any other
// member as the record initialises it (its default); keys the table does not
// name are ignored. Writing: every field in table order, an empty optional as
// null, or left out when the field says `wire::omitWhenAbsent`. The text form
// is "Name(key: value, ...)" in table order.
//
// A rule says how one value reads and writes:
//   std::optional<V> read(const Json& object, const char* key) const;
//   Json write(const V& value) const;
// where V is the member's type, or the type it holds when it is optional.
// Members of the plain kinds get their rule from the type (`DefaultRule`):
// text, any number as double, any number cut to qint64 or to int, booleans,
// nested records, lists of them (a ReadOnlyList takes object elements only; a
// std::vector leaves each element to the record's reader), lists of texts. The strict rules throw
// `JsonReadError` naming the key for a present value of another JSON kind; the
// lenient ones (`lenientInt`, `anyAsText`, ...) never throw.
//
// Only record .cpp files include this header, and the rule headers that only
// they include (core/scale/scale_json.h, ...): it brings <nlohmann/json.hpp>.

#include <concepts>
#include <nlohmann/json.hpp>
#include <optional>
#include <tuple>
#include <type_traits>

#include "core/model/basket_json.h"
#include "core/model/json_read.h"
#include "core/model/read_only_list.h"
#include "core/model/text_form.h"
#include "core/model/wire_values.h"

namespace oklavo::wire {

// ------------------------------------------------------------------ strict rules

// A text; any other kind throws.
struct Text {
  std::optional<QString> read(const Json& o, const char* k) const { return basketjson::text(o, k); }
  Json write(const QString& v) const { return basketjson::str(v); }
};
// A text without bidirectional controls (names people read).
struct Name : Text {
  std::optional<QString> read(const Json& o, const char* k) const { return basketjson::displayName(o, k); }
};
// A text no longer than `jsonread::kMaxCredentialBytes`.
struct Credential : Text {
  std::optional<QString> read(const Json& o, const char* k) const { return jsonread::optCredential(o, {k}); }
};
// A text that must be there: missing or null throws as well.
struct RequiredText : Text {
  std::optional<QString> read(const Json& o, const char* k) const { return jsonread::requiredText(o, k); }
};
struct RequiredCredential : Text {
  std::optional<QString> read(const Json& o, const char* k) const { return jsonread::requiredCredential(o, k); }
};
// Any number as a double.
struct Number {
  std::optional<double> read(const Json& o, const char* k) const { return basketjson::number(o, k); }
  Json write(double v) const { return Json(v); }
};
// Any number as a double, the message in the words of `jsonread::optNumber`.
struct AnyNumber : Number {
  std::optional<double> read(const Json& o, const char* k) const { return jsonread::optNumber(o, {k}); }
};
// A finite number.
struct FiniteNumber : Number {
  std::optional<double> read(const Json& o, const char* k) const { return basketjson::finiteNumber(o, k); }
};
// A finite number that is not negative (prices, quantities, totals).
struct Amount : Number {
  std::optional<double> read(const Json& o, const char* k) const { return basketjson::amount(o, k); }
};
// Any number, the fraction dropped towards zero, as qint64.
struct Integer {
  std::optional<qint64> read(const Json& o, const char* k) const { return basketjson::integer(o, k); }
  Json write(qint64 v) const { return Json(std::int64_t(v)); }
};
// Any number, the fraction dropped towards zero, as int.
struct TruncatedInt {
  std::optional<int> read(const Json& o, const char* k) const { return jsonread::optTruncatedInt(o, {k}); }
  Json write(int v) const { return Json(v); }
};
// An integer kind only (200.0 throws), as int.
struct StrictInt : TruncatedInt {
  std::optional<int> read(const Json& o, const char* k) const { return jsonread::optInt(o, {k}); }
};
struct Boolean {
  std::optional<bool> read(const Json& o, const char* k) const { return basketjson::boolean(o, k); }
  Json write(bool v) const { return Json(v); }
};
// A nested record, read and written by its own `fromJson` and `toJson`; a
// value that is not an object throws naming the key.
template <typename R>
struct Record {
  std::optional<R> read(const Json& o, const char* k) const { return basketjson::record<R>(o, k, &R::fromJson); }
  Json write(const R& v) const { return v.toJson(); }
};
// A nested record whose own `fromJson` judges the value, so a value that is
// not an object throws naming the record rather than the key.
template <typename R>
struct Nested {
  std::optional<R> read(const Json& o, const char* k) const {
    const Json* v = basketjson::present(o, k);
    return v ? std::optional<R>(R::fromJson(*v)) : std::nullopt;
  }
  Json write(const R& v) const { return v.toJson(); }
};
// A list of records; an element that is not an object throws.
template <typename R>
struct Records {
  std::optional<ReadOnlyList<R>> read(const Json& o, const char* k) const {
    return basketjson::records<R>(o, k, &R::fromJson);
  }
  Json write(const ReadOnlyList<R>& v) const { return basketjson::recordList(v); }
};
// A list held as std::vector, each element read by R's own `fromJson` (which
// judges elements that are not objects).
template <typename R>
struct List {
  std::optional<std::vector<R>> read(const Json& o, const char* k) const {
    const Json* v = basketjson::present(o, k);
    if (!v) return std::nullopt;
    if (!v->is_array()) throw JsonReadError(std::string(k) + ": expected list, got " + v->type_name());
    std::vector<R> out;
    out.reserve(v->size());
    for (const Json& element : *v) out.push_back(R::fromJson(element));
    return out;
  }
  Json write(const std::vector<R>& v) const {
    Json out = Json::array();
    for (const R& item : v) out.push_back(item.toJson());
    return out;
  }
};
// A list of texts; any other element (null included) throws.
struct Texts {
  std::optional<ReadOnlyList<QString>> read(const Json& o, const char* k) const { return basketjson::texts(o, k); }
  Json write(const ReadOnlyList<QString>& v) const { return basketjson::textList(v); }
};
// A list of texts held in another container (QStringList, std::vector);
// read as `Texts`.
template <typename C>
struct TextsIn {
  std::optional<C> read(const Json& o, const char* k) const {
    const auto list = basketjson::texts(o, k);
    if (!list) return std::nullopt;
    return C(list->begin(), list->end());
  }
  Json write(const C& v) const {
    Json out = Json::array();
    for (const QString& t : v) out.push_back(basketjson::str(t));
    return out;
  }
};
// An enum written as its `wireValue` code. It has no reader of its own: each
// enum's codes are read by the record that knows which ones it accepts.
struct WireCode {
  template <typename E>
  Json write(const E& v) const {
    return Json(wireValue(v));
  }
};
// The JSON value as it is.
struct Raw {
  std::optional<Json> read(const Json& o, const char* k) const {
    const Json* v = basketjson::present(o, k);
    return v ? std::optional<Json>(*v) : std::nullopt;
  }
  Json write(const Json& v) const { return v; }
};

// A JSON object as it is; any other kind throws.
struct Object : Raw {
  std::optional<Json> read(const Json& o, const char* k) const {
    const Json* v = basketjson::present(o, k);
    if (!v) return std::nullopt;
    if (!v->is_object()) throw JsonReadError(std::string(k) + ": expected object, got " + v->type_name());
    return *v;
  }
};

// ------------------------------------------------------------------ lenient rules

// A number, or a text holding one ("42", " 7 ", "2.0"), cut to int; any
// other value is absent.
struct LenientInt : TruncatedInt {
  std::optional<int> read(const Json& o, const char* k) const {
    const Json* v = basketjson::present(o, k);
    return v ? jsonread::lenientInt(*v) : std::nullopt;
  }
};
// A number cut to int; any other value is absent.
struct NumberAsInt : TruncatedInt {
  std::optional<int> read(const Json& o, const char* k) const {
    const Json* v = basketjson::present(o, k);
    return v ? jsonread::numberAsInt(*v) : std::nullopt;
  }
};
// The text form of any value: a text as it is, 42 as "42", true as "true".
struct AnyAsText : Text {
  std::optional<QString> read(const Json& o, const char* k) const {
    const Json* v = basketjson::present(o, k);
    return v ? std::optional<QString>(jsonread::textForm(*v)) : std::nullopt;
  }
};
// A text; any other kind is absent.
struct TextOrAbsent : Text {
  std::optional<QString> read(const Json& o, const char* k) const {
    const Json* v = basketjson::present(o, k);
    if (!v || !v->is_string()) return std::nullopt;
    return QString::fromStdString(v->get_ref<const std::string&>());
  }
};
// A number as a double; any other kind is absent.
struct NumberOrAbsent : Number {
  std::optional<double> read(const Json& o, const char* k) const {
    const Json* v = basketjson::present(o, k);
    return v && v->is_number() ? std::optional<double>(v->get<double>()) : std::nullopt;
  }
};
// A boolean; any other kind is absent.
struct BooleanOrAbsent : Boolean {
  std::optional<bool> read(const Json& o, const char* k) const {
    const Json* v = basketjson::present(o, k);
    return v && v->is_boolean() ? std::optional<bool>(v->get<bool>()) : std::nullopt;
  }
};

// ------------------------------------------------------------------ own rules

// A value read from the present (not null) JSON value by `ReadFn(const Json&)
// -> std::optional<V>` (or V) and written by `WriteFn(const V&) -> Json`.
template <auto ReadFn, auto WriteFn>
struct Custom {
  auto read(const Json& o, const char* k) const {
    using Read = std::remove_cvref_t<decltype(ReadFn(o))>;
    using Optional = std::conditional_t<requires(Read r) { r.has_value(); }, Read, std::optional<Read>>;
    const Json* v = basketjson::present(o, k);
    return v ? Optional(ReadFn(*v)) : Optional();
  }
  template <typename V>
  Json write(const V& v) const {
    return WriteFn(v);
  }
};

// A value read from the object by `ReadFn(const Json& object, const char* key)
// -> std::optional<V>` and written by `WriteFn(const V&) -> Json`: for values
// whose reading needs the key (messages, other readers of the object).
template <auto ReadFn, auto WriteFn>
struct Keyed {
  auto read(const Json& o, const char* k) const { return ReadFn(o, k); }
  template <typename V>
  Json write(const V& v) const {
    return WriteFn(v);
  }
};
// A value only written, by `WriteFn(const V&) -> Json` (request bodies).
template <auto WriteFn>
struct WriteOnly {
  template <typename V>
  Json write(const V& v) const {
    return WriteFn(v);
  }
};
// A value only read, by `ReadFn(const Json& object, const char* key) ->
// std::optional<V>` (replies the till never writes back).
template <auto ReadFn>
struct ReadOnly {
  auto read(const Json& o, const char* k) const { return ReadFn(o, k); }
};
// A value read by the rule `Base` and turned into V by `To(base value) -> V`;
// written as `From(V)` by `Base` (enums carried as codes).
template <typename Base, auto To, auto From>
struct Mapped {
  auto read(const Json& o, const char* k) const {
    using V = std::remove_cvref_t<decltype(To(*Base{}.read(o, k)))>;
    const auto base = Base{}.read(o, k);
    return base ? std::optional<V>(To(*base)) : std::nullopt;
  }
  template <typename V>
  Json write(const V& v) const {
    return Base{}.write(From(v));
  }
};

// `Rule`, and the text form shows the value as written to the wire (an
// absent one as null) rather than the member's own text form.
template <typename Rule>
struct ShownAsWritten : Rule {
  static constexpr bool kShownAsWritten = true;
};
// `Rule`, and the text form shows the value as `ShowFn(value) -> QString` (an
// absent one as null) rather than the member's own text form.
template <typename Rule, auto ShowFn>
struct ShownBy : Rule {
  template <typename V>
  QString show(const V& v) const {
    return ShowFn(v);
  }
};

// Any text rule `R`, its text without bidirectional controls: for every text
// from the back-end that a screen shows (names, titles, descriptions), so
// none can show reversed or reorder the text around it.
template <typename R>
struct Shown : R {
  std::optional<QString> read(const Json& o, const char* k) const {
    std::optional<QString> value = R::read(o, k);
    if (value) *value = withoutBidiControls(std::move(*value));
    return value;
  }
};

inline constexpr Text text{};
inline constexpr Name name{};
inline constexpr Shown<RequiredText> requiredName{};
inline constexpr Shown<AnyAsText> anyAsName{};
inline constexpr Credential credential{};
inline constexpr RequiredText requiredText{};
inline constexpr RequiredCredential requiredCredential{};
inline constexpr Number number{};
inline constexpr AnyNumber anyNumber{};
inline constexpr FiniteNumber finiteNumber{};
inline constexpr Amount amount{};
inline constexpr Integer integer{};
inline constexpr TruncatedInt truncatedInt{};
inline constexpr StrictInt strictInt{};
inline constexpr Boolean boolean{};
inline constexpr Texts texts{};
inline constexpr WireCode wireCode{};
inline constexpr Raw raw{};
inline constexpr Object object{};
inline constexpr LenientInt lenientInt{};
inline constexpr NumberAsInt numberAsInt{};
inline constexpr AnyAsText anyAsText{};
inline constexpr TextOrAbsent textOrAbsent{};
inline constexpr NumberOrAbsent numberOrAbsent{};
inline constexpr BooleanOrAbsent booleanOrAbsent{};

// ------------------------------------------------------------------ default rules

namespace detail {
template <typename M>
struct Held {
  using type = M;
};
template <typename V>
struct Held<std::optional<V>> {
  using type = V;
};
// A record with its own writer (and, where it is read, its own reader).
template <typename R>
concept WireRecord = requires(const R& r) {
  { r.toJson() } -> std::same_as<Json>;
};
// The rule of a plain member value (void for any other type); a record, and
// a list of records, have theirs below.
template <typename V>
constexpr auto plainRuleOf() {
  if constexpr (std::is_same_v<V, QString>) {
    return Text{};
  } else if constexpr (std::is_same_v<V, double>) {
    return Number{};
  } else if constexpr (std::is_same_v<V, qint64>) {
    return Integer{};
  } else if constexpr (std::is_same_v<V, int>) {
    return TruncatedInt{};
  } else if constexpr (std::is_same_v<V, bool>) {
    return Boolean{};
  } else if constexpr (std::is_same_v<V, QStringList> || std::is_same_v<V, std::vector<QString>>) {
    return TextsIn<V>{};
  } else if constexpr (std::is_same_v<V, Json>) {
    return Raw{};
  } else if constexpr (std::is_same_v<V, ReadOnlyList<QString>>) {
    return Texts{};
  }
}
// No default rule: the field names its own.
template <typename V>
struct DefaultRuleOf {};
template <typename V>
  requires(!std::is_void_v<decltype(plainRuleOf<V>())>)
struct DefaultRuleOf<V> {
  using type = decltype(plainRuleOf<V>());
};
template <WireRecord R>
struct DefaultRuleOf<R> {
  using type = Record<R>;
};
template <WireRecord R>
struct DefaultRuleOf<std::vector<R>> {
  using type = List<R>;
};
template <WireRecord R>
struct DefaultRuleOf<ReadOnlyList<R>> {
  using type = Records<R>;
};
template <typename M>
inline constexpr bool kIsOptional = false;
template <typename V>
inline constexpr bool kIsOptional<std::optional<V>> = true;
}  // namespace detail

// The rule a member of type M reads and writes by when its field names none.
template <typename M>
using DefaultRule = typename detail::DefaultRuleOf<typename detail::Held<M>::type>::type;

// ------------------------------------------------------------------ fields and models

// What the writer does with an empty optional member.
enum class Absent { null, omitted };
inline constexpr Absent omitWhenAbsent = Absent::omitted;

template <typename T, typename M, typename Rule>
struct Field {
  const char* key;
  M T::*member;
  [[no_unique_address]] Rule rule;
  Absent absent;
  // The field's name in the text form when it is not the key.
  const char* shownAs = nullptr;

  void read(const Json& object, T& out) const {
    if constexpr (detail::kIsOptional<M>) {
      out.*member = rule.read(object, key);
    } else if (auto value = rule.read(object, key)) {
      out.*member = std::move(*value);
    }
  }

  void addTextForm(const T& in, RecordTextForm& form) const {
    const M& value = in.*member;
    const char* name = shownAs ? shownAs : key;
    if constexpr (requires { Rule::kShownAsWritten; }) {
      if constexpr (detail::kIsOptional<M>) {
        form.field(name, value ? rule.write(*value) : Json(nullptr));
      } else {
        form.field(name, rule.write(value));
      }
    } else if constexpr (requires(const typename detail::Held<M>::type& v) { rule.show(v); }) {
      if constexpr (detail::kIsOptional<M>) {
        form.field(name, value ? rule.show(*value) : QStringLiteral("null"));
      } else {
        form.field(name, rule.show(value));
      }
    } else if constexpr (std::is_same_v<M, QStringList>) {
      form.field(name, std::vector<QString>(value.begin(), value.end()));
    } else {
      form.field(name, value);
    }
  }

  void write(const T& in, Json& out) const {
    const M& value = in.*member;
    if constexpr (detail::kIsOptional<M>) {
      if (!value) {
        if (absent == Absent::null) out[key] = nullptr;
        return;
      }
      out[key] = rule.write(*value);
    } else {
      out[key] = rule.write(value);
    }
  }
};

template <typename T, typename M, typename Rule = DefaultRule<M>>
  requires(!std::same_as<Rule, Absent>)
constexpr Field<T, M, Rule> field(const char* key, M T::*member, Rule rule = {}, Absent absent = Absent::null) {
  return {key, member, rule, absent, nullptr};
}
template <typename T, typename M>
constexpr Field<T, M, DefaultRule<M>> field(const char* key, M T::*member, Absent absent) {
  return {key, member, {}, absent, nullptr};
}

// `f`, named `name` in the text form.
template <typename T, typename M, typename Rule>
constexpr Field<T, M, Rule> shownAs(Field<T, M, Rule> f, const char* name) {
  f.shownAs = name;
  return f;
}

template <typename T, typename... Fields>
struct Model {
  // Names the record in a read error and in the text form.
  const char* name;
  std::tuple<Fields...> fields;

  T read(const Json& json) const {
    jsonread::requireObject(json, name);
    T out{};
    std::apply([&](const auto&... f) { (f.read(json, out), ...); }, fields);
    return out;
  }

  Json write(const T& value) const {
    Json out = Json::object();
    std::apply([&](const auto&... f) { (f.write(value, out), ...); }, fields);
    return out;
  }

  QString textForm(const T& value, const char* textName = nullptr) const {
    RecordTextForm form(textName ? textName : name);
    std::apply([&](const auto&... f) { (f.addTextForm(value, form), ...); }, fields);
    return form.str();
  }
};

template <typename T, typename... Fields>
constexpr Model<T, Fields...> model(const char* name, Fields... fields) {
  return {name, std::tuple<Fields...>(fields...)};
}

}  // namespace oklavo::wire
