/*
 * Parses version texts and orders them by semantic-version precedence. parse checks the overall
 * form with a regular expression and the numbers with number(), throwing on bad input; the
 * comparison relies on those checks and does not repeat them. isNewerVersion turns the exceptions
 * into false and a message.
 */
#include "core/update/semantic_version.h"

#include <QRegularExpression>

namespace oklavo {

namespace {

// Accepts ASCII digits only, whereas QChar::isDigit would also take digits of other scripts.
bool isNumeric(const QString& identifier) {
  for (const QChar c : identifier) {
    if (c < QLatin1Char('0') || c > QLatin1Char('9')) return false;
  }
  return !identifier.isEmpty();
}

// "0" passes and "01" throws. Values above 18446744073709551615 do not fit quint64 and throw as
// well.
quint64 number(const QString& text, const char* what) {
  if (text.size() > 1 && text.startsWith(QLatin1Char('0'))) {
    throw SemanticVersionError(std::string(what) + " has a leading zero");
  }
  bool ok = false;
  const quint64 value = text.toULongLong(&ok);
  if (!ok) throw SemanticVersionError(std::string(what) + " is out of range");
  return value;
}

}  // namespace

SemanticVersion SemanticVersion::parse(const QString& text) {
  static const QRegularExpression form(QStringLiteral(
      "^([0-9]+)\\.([0-9]+)\\.([0-9]+)(?:-([0-9A-Za-z-]+(?:\\.[0-9A-Za-z-]+)*))?(?:\\+([0-9A-Za-z-]+(?:\\.[0-9A-Za-z-]+)*))?$"));
  const QRegularExpressionMatch match = form.match(text);
  if (!match.hasMatch()) {
    throw SemanticVersionError("not of the form major.minor.patch[-pre-release][+build]: \"" +
                               text.left(64).toStdString() + "\"");
  }
  SemanticVersion version;
  version.major = number(match.captured(1), "major");
  version.minor = number(match.captured(2), "minor");
  version.patch = number(match.captured(3), "patch");
  if (match.hasCaptured(4) && !match.captured(4).isEmpty()) {
    version.preRelease = match.captured(4).split(QLatin1Char('.'));
    for (const QString& identifier : version.preRelease) {
      // Called only for its exceptions. Identifiers that pass are known to fit when operator<=>
      // converts them again.
      if (isNumeric(identifier)) number(identifier, "pre-release number");
    }
  }
  version.build = match.captured(5);
  return version;
}

std::strong_ordering SemanticVersion::operator<=>(const SemanticVersion& other) const {
  if (const auto c = major <=> other.major; c != 0) return c;
  if (const auto c = minor <=> other.minor; c != 0) return c;
  if (const auto c = patch <=> other.patch; c != 0) return c;
  if (preRelease.isEmpty() || other.preRelease.isEmpty()) {
    // A release is above any of its pre-releases.
    return other.preRelease.size() == 0 && preRelease.size() == 0 ? std::strong_ordering::equal
           : preRelease.isEmpty()                                 ? std::strong_ordering::greater
                                                                  : std::strong_ordering::less;
  }
  // Compares the shared positions until one differs. In beta.2 against beta.10 the first pair is
  // equal and then 2 < 10 decides, where a text comparison would put "10" first.
  for (qsizetype i = 0; i < std::min(preRelease.size(), other.preRelease.size()); ++i) {
    const QString& a = preRelease[i];
    const QString& b = other.preRelease[i];
    const bool an = isNumeric(a);
    const bool bn = isNumeric(b);
    if (an && bn) {
      if (const auto c = a.toULongLong() <=> b.toULongLong(); c != 0) return c;
    } else if (an != bn) {
      return an ? std::strong_ordering::less : std::strong_ordering::greater;
    } else if (const int c = QString::compare(a, b, Qt::CaseSensitive); c != 0) {
      return c < 0 ? std::strong_ordering::less : std::strong_ordering::greater;
    }
  }
  // All shared identifiers are equal here, so the longer list ranks higher: beta < beta.1.
  return preRelease.size() <=> other.preRelease.size();
}

bool isNewerVersion(const QString& offered, const QString& running, QString* failure) {
  try {
    // Strictly greater, and build metadata is ignored, so 1.2.0+42 is not newer than 1.2.0+41.
    return SemanticVersion::parse(offered) > SemanticVersion::parse(running);
  } catch (const SemanticVersionError& error) {
    if (failure) *failure = QString::fromStdString(error.what());
    return false;
  }
}

}  // namespace oklavo
