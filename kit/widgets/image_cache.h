#pragma once
// The device-side cache of downloaded pictures. A picture is fetched once
// through the till's download path (`http::UrlDownloader`, kind picture) and
// kept as a file in the cache folder, a folder of the till's own data
// folder closed to other users (mode 0700); later requests for the same
// address answer the file without network access. A file is answered only
// when it is a regular file of this user within the picture cap: anything
// else at its place (another user's file, a link, a pipe, a folder) is
// never shown, and is replaced by the download. The folder keeps at most
// `maxBytes` and `maxEntries` pictures: storing one more removes the oldest
// files.

#include <QCoroTask>
#include <QObject>
#include <QString>
#include <QUrl>
#include <memory>
#include <optional>
#include <QtQml/qqmlregistration.h>

namespace oklavo::http {
class UrlDownloader;
}

namespace oklavo::kit {

class ImageCache {
 public:
  static constexpr qint64 kDefaultMaxBytes = 256LL * 1024 * 1024;
  static constexpr int kDefaultMaxEntries = 2000;

  // Without a downloader, the process's shared one at each download.
  explicit ImageCache(QString folder, qint64 maxBytes = kDefaultMaxBytes, int maxEntries = kDefaultMaxEntries,
                      std::shared_ptr<http::UrlDownloader> downloader = {});
  ~ImageCache();

  // "<the till's data folder>/picture_cache", created at first use.
  static ImageCache& instance();
  static QString defaultFolder();

  const QString& folder() const { return folder_; }

  // The file that holds the picture of `url` when it is cached and may be
  // trusted (see above).
  std::optional<QString> cachedFile(const QUrl& url) const;

  // The cached file of `url`, downloading it first when needed. None for an
  // address the download path refuses, an answer other than 200, an empty
  // body, a network error, a time-out, or a cache folder that is not the
  // till's own.
  QCoro::Task<std::optional<QString>> fetch(QUrl url);

 private:
  QString fileFor(const QUrl& url) const;
  bool prepareFolder();
  void evict();
  std::shared_ptr<http::UrlDownloader> downloader() const;

  QString folder_;
  qint64 maxBytes_;
  int maxEntries_;
  std::shared_ptr<http::UrlDownloader> downloader_;
  bool folderRefusalLogged_ = false;
};

// The QML side of one picture: set `url`; `status` tells loading, ready
// (then `source` is the local file address) or error.
class CachedImageSource : public QObject {
  Q_OBJECT
  QML_ELEMENT
  Q_PROPERTY(QString url READ url WRITE setUrl NOTIFY urlChanged)
  Q_PROPERTY(Status status READ status NOTIFY statusChanged)
  Q_PROPERTY(QUrl source READ source NOTIFY statusChanged)

 public:
  enum Status { Null, Loading, Ready, Error };
  Q_ENUM(Status)

  explicit CachedImageSource(QObject* parent = nullptr);

  QString url() const { return url_; }
  void setUrl(const QString& url);
  Status status() const { return status_; }
  QUrl source() const { return source_; }

  Q_SIGNAL void urlChanged();
  Q_SIGNAL void statusChanged();

 private:
  QCoro::Task<void> load(QUrl url, quint64 generation);
  void setStatus(Status status, QUrl source = QUrl());

  QString url_;
  Status status_ = Null;
  QUrl source_;
  quint64 generation_ = 0;
};

}  // namespace oklavo::kit
