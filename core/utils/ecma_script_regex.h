#pragma once
// Regular expressions written with ECMAScript's rules (not multi-line, no
// Unicode mode), run on QRegularExpression. PCRE2 reads most ECMAScript
// patterns alike; where it does not, the pattern is rewritten first:
//   \s and \S   ECMAScript's white space (with U+00A0, U+FEFF and the Unicode
//               space separators, line terminators included); PCRE2 without
//               Unicode properties knows only the ASCII ones
//   $           end of input only; PCRE2 also matches before a final "\n"
//   .           anything but \n, \r, U+2028 and U+2029; PCRE2 takes \r
//   \uXXXX      a UTF-16 unit; unknown to PCRE2
//   [^] and []  any character and no character
//   \h, \R, …   a letter escape ECMAScript does not know is the letter itself
// Named groups (?<name>…) and \k<name> mean the same in both.

#include <QRegularExpression>
#include <QString>
#include <optional>

namespace oklavo {

class EcmaScriptRegex {
 public:
  // None when the pattern does not compile (an empty pattern compiles and
  // matches everywhere).
  static std::optional<EcmaScriptRegex> compile(const QString& pattern);
  // The PCRE2 form of an ECMAScript pattern (exposed for tests).
  static QString translate(const QString& pattern);

  // The first match anywhere in `text`.
  QRegularExpressionMatch match(const QString& text) const { return regex_.match(text); }
  bool hasGroup(const QString& name) const { return regex_.namedCaptureGroups().contains(name); }

 private:
  explicit EcmaScriptRegex(QRegularExpression regex) : regex_(std::move(regex)) {}
  QRegularExpression regex_;
};

}  // namespace oklavo
