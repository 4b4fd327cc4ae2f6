/*
 * Rewrites an ECMAScript pattern into the PCRE2 syntax of QRegularExpression, replacing constructs
 * that the two dialects read differently. The translation makes one pass from left to right, with
 * a flag for being inside square brackets, where several characters change meaning. It does not
 * validate; compile leaves that to QRegularExpression and returns none for a rejected pattern.
 */
#include "core/utils/ecma_script_regex.h"

namespace oklavo {

namespace {

// ECMAScript's WhiteSpace and LineTerminator characters, as class members.
const QString kWhiteSpace = QStringLiteral(
    "\\t\\n\\x{0B}\\f\\r \\x{A0}\\x{1680}\\x{2000}-\\x{200A}\\x{2028}\\x{2029}\\x{202F}\\x{205F}\\x{3000}\\x{FEFF}");
const QString kNotLineTerminator = QStringLiteral("[^\\n\\r\\x{2028}\\x{2029}]");

bool isHex(QChar c) { return (c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'f') || (c >= u'A' && c <= u'F'); }

bool hexRun(const QString& p, qsizetype from, qsizetype count) {
  if (from + count > p.size()) return false;
  for (qsizetype k = from; k < from + count; ++k) {
    if (!isHex(p[k])) return false;
  }
  return true;
}

}  // namespace

QString EcmaScriptRegex::translate(const QString& p) {
  QString out;
  out.reserve(p.size() * 2);
  bool inClass = false;
  qsizetype i = 0;
  const qsizetype n = p.size();
  while (i < n) {
    const QChar c = p[i];
    if (c == u'\\' && i + 1 < n) {
      const QChar d = p[i + 1];
      const char16_t e = d.unicode();
      if (e == u's') {
        out += inClass ? kWhiteSpace : QStringLiteral("[") + kWhiteSpace + u']';
      } else if (e == u'S') {
        // Inside a class PCRE2 has no set difference; its own \S differs only
        // on the non-ASCII spaces.
        out += inClass ? QStringLiteral("\\S") : QStringLiteral("[^") + kWhiteSpace + u']';
      } else if (e == u'v') {
        // PCRE2 reads \v as a class of vertical white space, ECMAScript as the one character
        // U+000B.
        out += QStringLiteral("\\x{0B}");
      } else if (e == u'u' && hexRun(p, i + 2, 4)) {
        out += QStringLiteral("\\x{") + p.mid(i + 2, 4) + u'}';
        i += 6;
        continue;
      } else if (e == u'x' && !hexRun(p, i + 2, 2)) {
        // Without two hex digits ECMAScript means the letter x, while PCRE2 would accept fewer. A
        // valid \x41 takes the known-letter branch below and its digits follow as ordinary
        // characters.
        out += u'x';
      } else if (e == u'c' && !(i + 2 < n && p[i + 2].isLetter() && p[i + 2].unicode() < 128)) {
        out += QStringLiteral("\\\\c");
      } else if ((e >= u'a' && e <= u'z') || (e >= u'A' && e <= u'Z')) {
        // Letters outside this list lose their backslash, as PCRE2 gives some of them a meaning of
        // its own: \A would anchor at the start but must match an A.
        static const QString known = QStringLiteral("dDwWbBfnrtxuck");
        if (known.contains(d)) {
          out += u'\\';
          out += d;
        } else {
          out += d;  // an identity escape: the letter itself
        }
      } else {
        out += u'\\';
        out += d;
      }
      i += 2;
      continue;
    }
    if (!inClass) {
      if (c == u'[') {
        // PCRE2 takes a ] right after the opening bracket as a member, so both empty forms are
        // replaced: [^] matches any character, line breaks included, and [] never matches.
        if (p.mid(i, 3) == QLatin1String("[^]")) {
          out += QStringLiteral("(?s:.)");
          i += 3;
          continue;
        }
        if (p.mid(i, 2) == QLatin1String("[]")) {
          out += QStringLiteral("(?!)");
          i += 2;
          continue;
        }
        inClass = true;
        out += u'[';
        ++i;
        if (i < n && p[i] == u'^') {
          out += u'^';
          ++i;
        }
        continue;
      }
      if (c == u'$') {
        // A plain $ in PCRE2 also matches before a final line break, so a$ would accept "a\n".
        out += QStringLiteral("\\z");
      } else if (c == u'.') {
        out += kNotLineTerminator;
      } else {
        out += c;
      }
      ++i;
      continue;
    }
    // Inside a class: "[" is an ordinary character (no POSIX classes).
    if (c == u'[') {
      out += QStringLiteral("\\[");
    } else {
      if (c == u']') inClass = false;
      out += c;
    }
    ++i;
  }
  return out;
}

std::optional<EcmaScriptRegex> EcmaScriptRegex::compile(const QString& pattern) {
  QRegularExpression regex(translate(pattern));
  if (!regex.isValid()) return std::nullopt;
  return EcmaScriptRegex(std::move(regex));
}

}  // namespace oklavo
