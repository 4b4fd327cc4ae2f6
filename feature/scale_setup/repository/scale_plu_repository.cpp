/*
 * Fetches PLU formats, products and settings for the sales point, and writes the generated PLU
 * file to disk. Generating runs in a fixed order: sales point id, back-end reply, header and body
 * checks, file name, then the write into the remembered folder or the documents folder. The cache
 * holds the folder under two keys, its path and its display name, and the path key decides whether
 * a folder is kept at all. Coroutines copy the members they need into locals before their first
 * co_await, so a suspended call does not depend on the repository still being alive.
 */
#include "feature/scale_setup/repository/scale_plu_repository.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSaveFile>
#include <QStandardPaths>

#include "l10n/scale_plu_texts_tr.h"

namespace oklavo {

namespace {

const QString kSkippedHeader = QStringLiteral("x-scale-plu-skipped-count");
constexpr int kMaxFileNameLength = 100;

// Cuts at the later of the two separators, so both path styles work: "C:\a/b.txt" gives "b.txt".
// With no separator both searches give -1 and the text comes back whole; a trailing separator
// gives an empty piece.
QString lastPiece(const QString& path) {
  const qsizetype cut = std::max(path.lastIndexOf(u'/'), path.lastIndexOf(u'\\'));
  return cut < 0 ? path : path.mid(cut + 1);
}

// The anchors and the optional dot part make this match whole names only: "com1" and "CON.txt" are
// reserved, "COM10" and "console.txt" are not.
bool isReservedDeviceName(const QString& name) {
  static const QRegularExpression reserved(QStringLiteral("^(CON|PRN|AUX|NUL|COM[1-9]|LPT[1-9])(\\..*)?$"),
                                           QRegularExpression::CaseInsensitiveOption);
  return reserved.match(name).hasMatch();
}

// A missing header or one that is not a whole number counts as 0, and " 12 " reads as 12. Only a
// repeated header throws, since it leaves no single count to report.
qint64 skippedCountOf(const http::Headers& headers) {
  int seen = 0;
  for (const auto& [name, value] : headers.items()) {
    if (name.compare(kSkippedHeader, Qt::CaseInsensitive) == 0) ++seen;
  }
  const std::optional<QString> value = headers.get(kSkippedHeader);
  // A repeated header reaches us as two fields, or joined by a comma.
  if (seen > 1 || (value && value->contains(u','))) throw ScalePluRepeatedHeader();
  if (!value) return 0;
  bool ok = false;
  const qint64 count = value->trimmed().toLongLong(&ok);
  return ok ? count : 0;
}

}  // namespace

QString safePluFileName(const QString& name) {
  // The path is cut before characters are replaced; the other way round "a/b.txt" would become
  // "a_b.txt" instead of "b.txt".
  QString safe = lastPiece(name);
  for (QChar& c : safe) {
    if (c.unicode() < 0x20 || c.unicode() == 0x7f || QStringView(u"\\/:*?\"<>|").contains(c)) c = u'_';
  }
  // Trimming comes after the replacement, so a leading tab has already become "_" and stays, while
  // plain blanks at the ends go. The length test below then sees the final name: 100 characters
  // pass, 101 give the default name.
  safe = safe.trimmed();
  if (safe.isEmpty() || safe == u"." || safe == u".." || safe.size() > kMaxFileNameLength ||
      safe.endsWith(u'.') || safe.endsWith(u' ') || isReservedDeviceName(safe)) {
    return texts::scale_plu::defaultFileName();
  }
  return safe;
}

ScalePluRepository::ScalePluRepository(std::shared_ptr<ScalePluService> service,
                                       std::shared_ptr<ScaleSettingsRepository> settings,
                                       std::shared_ptr<CacheService> cache, std::function<QString()> documentsFolder)
    : service_(std::move(service)),
      settings_(std::move(settings)),
      cache_(std::move(cache)),
      documentsFolder_(std::move(documentsFolder)) {
  if (!documentsFolder_) {
    documentsFolder_ = [] { return QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation); };
  }
}

QCoro::Task<QString> ScalePluRepository::resolveSalesPointId() {
  std::shared_ptr<ScaleSettingsRepository> settings = settings_;
  co_return co_await settings->salesPointId();
}

QCoro::Task<std::vector<ScalePluFormat>> ScalePluRepository::listFormats() {
  std::shared_ptr<ScalePluService> service = service_;
  ApiResult<std::vector<ScalePluFormat>> reply = co_await service->listFormats();
  // A reply without a result becomes an empty list, which the caller cannot tell from a back-end
  // that offers no formats.
  co_return reply.result.value_or(std::vector<ScalePluFormat>{});
}

QCoro::Task<ScalePluProductList> ScalePluRepository::listProducts(std::optional<QString> salesPointId) {
  std::shared_ptr<ScalePluService> service = service_;
  std::shared_ptr<ScaleSettingsRepository> settings = settings_;
  // No co_await inside a conditional expression: g++ 12 destroys its
  // temporaries twice.
  QString id;
  if (salesPointId) {
    id = *salesPointId;
  } else {
    id = co_await settings->salesPointId();
  }
  ApiResult<ScalePluProductList> reply = co_await service->listProducts(id);
  co_return reply.result.value_or(ScalePluProductList{});
}

QCoro::Task<ScaleSettingsDocument> ScalePluRepository::getSettings(QString salesPointId) {
  std::shared_ptr<ScaleSettingsRepository> settings = settings_;
  co_return co_await settings->get(std::move(salesPointId));
}

QCoro::Task<ScaleSettingsDocument> ScalePluRepository::updateSettings(std::optional<QString> brand,
                                                                      std::optional<QString> model, Json plu) {
  std::shared_ptr<ScaleSettingsRepository> settings = settings_;
  co_return co_await settings->updatePlu(std::move(brand), std::move(model), std::move(plu));
}

QCoro::Task<std::optional<QString>> ScalePluRepository::loadFolderName() {
  std::shared_ptr<CacheService> cache = cache_;
  co_await cache->init();
  // The path key is tested, not the name key: a display name left without its path must not make a
  // folder look remembered.
  if (!cache->getString(kFolderUriKey)) co_return std::nullopt;
  co_return cache->getString(kFolderNameKey);
}

QString ScalePluRepository::displayNameOf(const QString& path) {
  // A path ending in a separator has an empty last piece, so "C:/" is shown as "C:/" rather than
  // as nothing.
  const QString piece = lastPiece(path);
  return piece.isEmpty() ? path : piece;
}

QCoro::Task<std::optional<QString>> ScalePluRepository::rememberFolder(QString path) {
  std::shared_ptr<CacheService> cache = cache_;
  path = path.trimmed();
  if (path.isEmpty()) co_return std::nullopt;
  const QString name = displayNameOf(path);
  co_await cache->cacheString(kFolderUriKey, path);
  co_await cache->cacheString(kFolderNameKey, name);
  co_return name;
}

QString ScalePluRepository::writeInto(const QString& folder, const QString& fileName, const QByteArray& bytes) {
  // An empty text must stop here, because QDir takes it as the current directory and the file
  // would land there.
  if (folder.isEmpty()) throw ScalePluWriteError("no folder");
  if (!QDir().mkpath(folder)) throw ScalePluWriteError("the folder cannot be created");
  const QDir dir(folder);
  const QString target = dir.filePath(fileName);
  // The safe name has no separator, so the target lies in the folder itself.
  if (QFileInfo(target).absoluteDir() != QDir(dir.absolutePath())) throw ScalePluWriteError("outside the folder");
  QSaveFile file(target);
  if (!file.open(QIODevice::WriteOnly)) throw ScalePluWriteError("the file cannot be opened");
  // A short write counts as a failure. Cancelling drops the temporary file, so the earlier file
  // under this name stays as it was.
  if (file.write(bytes) != bytes.size()) {
    file.cancelWriting();
    throw ScalePluWriteError("the file cannot be written");
  }
  if (!file.commit()) throw ScalePluWriteError("the file cannot be committed");
  return target;
}

QCoro::Task<ScalePluGeneratedFile> ScalePluRepository::generateFile(QString fileName) {
  std::shared_ptr<ScalePluService> service = service_;
  std::shared_ptr<ScaleSettingsRepository> settings = settings_;
  std::shared_ptr<CacheService> cache = cache_;
  const std::function<QString()> documents = documentsFolder_;

  const QString id = co_await settings->salesPointId();
  const http::Response reply = co_await service->generateFile(id);
  co_await cache->init();
  // The header and body checks come before any folder is touched. Their exceptions are not
  // ScalePluWriteError, so a bad reply neither replaces a file nor forgets the remembered folder.
  const qint64 skipped = skippedCountOf(reply.headers);
  if (reply.body.isEmpty()) throw ScalePluEmptyFile();
  const QString name = safePluFileName(fileName);

  if (const std::optional<QString> folder = cache->getString(kFolderUriKey)) {
    try {
      co_return ScalePluGeneratedFile{skipped, writeInto(*folder, name, reply.body)};
    } catch (const ScalePluWriteError&) {
    }
    // The removal stands after the handler because C++ allows no co_await inside a catch block. A
    // successful write has already returned, so this point is reached only after a failed one.
    co_await cache->remove(kFolderUriKey);
    co_await cache->remove(kFolderNameKey);
  }
  // No handler surrounds this last attempt: a ScalePluWriteError from the documents folder reaches
  // the caller.
  co_return ScalePluGeneratedFile{skipped, writeInto(documents(), name, reply.body)};
}

}  // namespace oklavo
