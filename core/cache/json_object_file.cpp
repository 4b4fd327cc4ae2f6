#include "core/cache/json_object_file.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <cmath>
#include <nlohmann/json.hpp>
#include <stdexcept>

#include "core/diagnostics/log_categories.h"

namespace oklavo {

namespace {

bool hasNonFiniteNumber(const Json& value) {
  if (value.is_number_float()) return !std::isfinite(value.get<double>());
  if (value.is_structured()) {
    for (const auto& item : value) {
      if (hasNonFiniteNumber(item)) return true;
    }
  }
  return false;
}

}  // namespace

std::optional<std::string> encodeJson(const Json& value) {
  if (hasNonFiniteNumber(value)) return std::nullopt;
  try {
    return value.dump();
  } catch (const Json::exception&) {
    return std::nullopt;  // invalid UTF-8 in a text
  }
}

JsonObjectFile::JsonObjectFile(QString path, ErrorReporter reporter)
    : path_(std::move(path)), reporter_(std::move(reporter)) {
  const QFileInfo info(path_);
  if (!QDir().mkpath(info.absolutePath())) {
    throw std::runtime_error(("Cannot create folder " + info.absolutePath()).toStdString());
  }
  if (!info.exists()) return;

  QFile file(path_);
  if (!file.open(QIODevice::ReadOnly)) {
    throw std::runtime_error(
        ("Cannot read " + path_ + ": " + file.errorString()).toStdString());
  }
  const QByteArray bytes = file.readAll();
  file.close();

  Json parsed = Json::parse(bytes.constBegin(), bytes.constEnd(), nullptr, false);
  if (!parsed.is_discarded() && parsed.is_object()) {
    values_ = std::move(parsed);
    return;
  }

  // Damaged or foreign content: keep it aside instead of overwriting it later.
  const QString aside = path_ + QStringLiteral(".corrupt");
  QFile::remove(aside);
  const bool moved = QFile::rename(path_, aside);
  report(QStringLiteral("%1 is not a readable JSON object; starting empty (%2)")
             .arg(path_, moved ? QStringLiteral("kept as ") + aside
                               : QStringLiteral("could not be moved aside")));
}

bool JsonObjectFile::save(Json next) {
  const std::optional<std::string> text = encodeJson(next);
  if (!text) {
    report(QStringLiteral("Value for %1 cannot be encoded as JSON").arg(path_));
    return false;
  }
  QSaveFile file(path_);
  // Unbuffered: a buffered QSaveFile flushes on commit without checking the
  // result, and so renames a cut-off file into place when the disk is full.
  if (!file.open(QIODevice::WriteOnly | QIODevice::Unbuffered)) {
    report(QStringLiteral("Cannot write %1: %2").arg(path_, file.errorString()));
    return false;
  }
  // The settings hold sign-in tokens: only the owner may read the file.
  file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
  const qint64 size = qint64(text->size());
  if (file.write(text->data(), size) != size || !file.commit()) {
    report(QStringLiteral("Cannot write %1: %2").arg(path_, file.errorString()));
    file.cancelWriting();
    return false;
  }
  values_ = std::move(next);
  return true;
}

void JsonObjectFile::report(const QString& message) const {
  if (reporter_) {
    reporter_(message);
  } else {
    qCWarning(lcStorage).noquote() << message;
  }
}

}  // namespace oklavo
