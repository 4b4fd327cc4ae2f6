#pragma once
// Versions of the form major.minor.patch with an optional pre-release
// ("-beta.2") and optional build metadata ("+41"), as the update server
// writes them. Build metadata takes no part in the order.

#include <QString>
#include <QStringList>
#include <compare>
#include <optional>
#include <stdexcept>

namespace oklavo {

class SemanticVersionError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

struct SemanticVersion {
  quint64 major = 0;
  quint64 minor = 0;
  quint64 patch = 0;
  // Its dot-separated identifiers; empty for a release.
  QStringList preRelease;
  QString build;

  // Throws SemanticVersionError for anything else than the form above
  // (leading zeros, empty parts, other characters, numbers out of range).
  static SemanticVersion parse(const QString& text);

  // Precedence: numbers first; a pre-release comes before its release;
  // pre-release identifiers compare one by one, numeric ones as numbers and
  // below alphanumeric ones, a shorter list first when all else is equal.
  std::strong_ordering operator<=>(const SemanticVersion& other) const;
  bool operator==(const SemanticVersion& other) const { return (*this <=> other) == 0; }
};

// True when `offered` is strictly newer than `running`; false when either
// is no semantic version (`failure`, when given, then says why).
bool isNewerVersion(const QString& offered, const QString& running, QString* failure = nullptr);

}  // namespace oklavo
