#include "core/cache/json_object_file.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <nlohmann/json.hpp>
#include <stdexcept>

#include "core/diagnostics/log_categories.h"
#include "core/utils/project_logger.h"

#ifdef Q_OS_UNIX
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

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

namespace {

// Settings are a few hundred kilobytes at most; anything far larger is not
// a settings file.
constexpr qint64 kMaxFileBytes = 16 * 1024 * 1024;

// Opens `path` for reading only when it is a regular file of at most
// `kMaxFileBytes`; `why` says what it is otherwise. Opened
// without blocking, so a pipe or a device in its place cannot hold the start.
bool openRegularFile(QFile& file, QString& why) {
#ifdef Q_OS_UNIX
  const int fd = ::open(QFile::encodeName(file.fileName()).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) {
    // A socket, a device without its driver, a link to nothing.
    if (errno == ENXIO || errno == ENODEV || errno == EISDIR || errno == ENOENT || errno == ELOOP) {
      why = QStringLiteral("not a regular file");
      return false;
    }
    throw std::runtime_error(("Cannot read " + file.fileName() + ": " + QString::fromLocal8Bit(std::strerror(errno))).toStdString());
  }
  struct stat info {};
  if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
    ::close(fd);
    why = QStringLiteral("not a regular file");
    return false;
  }
  if (info.st_size > kMaxFileBytes) {
    ::close(fd);
    why = QStringLiteral("larger than %1 bytes").arg(kMaxFileBytes);
    return false;
  }
  // Back to blocking reads for the regular file.
  ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
  if (!file.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
    ::close(fd);
    throw std::runtime_error(("Cannot read " + file.fileName() + ": " + file.errorString()).toStdString());
  }
  return true;
#else
  const QFileInfo info(file.fileName());
  if (!info.isFile()) {
    why = QStringLiteral("not a regular file");
    return false;
  }
  if (info.size() > kMaxFileBytes) {
    why = QStringLiteral("larger than %1 bytes").arg(kMaxFileBytes);
    return false;
  }
  if (!file.open(QIODevice::ReadOnly)) {
    throw std::runtime_error(("Cannot read " + file.fileName() + ": " + file.errorString()).toStdString());
  }
  return true;
#endif
}

}  // namespace

JsonObjectFile::JsonObjectFile(QString path, ErrorReporter reporter)
    : path_(std::move(path)), reporter_(std::move(reporter)) {
  const QFileInfo info(path_);
  if (!QDir().mkpath(info.absolutePath())) {
    throw std::runtime_error(("Cannot create folder " + info.absolutePath()).toStdString());
  }
  if (!info.exists() && !info.isSymLink()) return;

  QFile file(path_);
  QString why;
  if (openRegularFile(file, why)) {
    // The size was checked when opening; read no more than the bound even
    // if the file grows meanwhile.
    const QByteArray bytes = file.read(kMaxFileBytes + 1);
    file.close();
    if (bytes.size() <= kMaxFileBytes) {
      Json parsed = Json::parse(bytes.constBegin(), bytes.constEnd(), nullptr, false);
      if (!parsed.is_discarded() && parsed.is_object()) {
        values_ = std::move(parsed);
        return;
      }
      why = QStringLiteral("not a readable JSON object");
    } else {
      why = QStringLiteral("larger than %1 bytes").arg(kMaxFileBytes);
    }
  }

  // Damaged or foreign content: keep it aside instead of overwriting it later.
  QString aside = path_ + QStringLiteral(".corrupt");
  const QFileInfo earlier(aside);
  if (earlier.isFile() && !earlier.isSymLink()) {
    QFile::remove(aside);
  } else if (earlier.exists() || earlier.isSymLink()) {
    // Something else already has that name: never remove it, take another.
    aside += QLatin1Char('.') + QString::number(QDateTime::currentMSecsSinceEpoch());
  }
  const bool moved = QFile::rename(path_, aside);
  report(QStringLiteral("%1 is %2; starting empty (%3)")
             .arg(path_, why, moved ? QStringLiteral("kept as ") + aside : QStringLiteral("could not be moved aside")));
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
    ProjectLogger::error(lcStorage(), message);
  }
}

}  // namespace oklavo
