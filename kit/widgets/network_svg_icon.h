#pragma once
// Small vector icons downloaded from a URL (category and dashboard icons).
// One process-wide cache maps a URL to its bytes or to a remembered failure;
// it keeps at most 200 URLs and drops the one inserted first. The icons come
// through the till's download path (`http::UrlDownloader`, kind icon): no
// back-end tokens or headers are sent, and an icon is small or not at all.

#include <QByteArray>
#include <QColor>
#include <QCoroTask>
#include <QHash>
#include <QMutex>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QUrl>
#include <memory>
#include <optional>
#include <QtQml/qqmlregistration.h>

namespace oklavo::http {
class UrlDownloader;
}

namespace oklavo::kit {

class NetworkSvgIconCache {
 public:
  static constexpr int kMaxEntries = 200;

  // Without a downloader, the process's shared one at each download.
  explicit NetworkSvgIconCache(int maxEntries = kMaxEntries, std::shared_ptr<http::UrlDownloader> downloader = {});
  ~NetworkSvgIconCache();

  // The cache of the process, created at first use.
  static NetworkSvgIconCache& instance();

  // False for a missing or empty URL; otherwise whether the lower-cased URL
  // ends with ".svg" (a query or fragment after it does not qualify).
  static bool looksLikeSvgUrl(const std::optional<QString>& url);
  // Whether the bytes start (after an optional UTF-8 byte-order mark and
  // blanks) with "<svg" or "<?xml" and hold "<svg" within 512 bytes.
  static bool isValidSvg(const QByteArray& bytes);

  // The bytes of an SVG icon, or none. A URL already in the cache (bytes or
  // a failure) is answered without a request; otherwise it is fetched once:
  // only a 200 answer whose non-empty body passes `isValidSvg` counts.
  QCoro::Task<std::optional<QByteArray>> loadBytes(std::optional<QString> url);

  // Sets the URL's entry; a new URL evicts the oldest insertion when the
  // cache is full. A URL already present keeps its place.
  void rememberInCache(const QString& url, std::optional<QByteArray> bytes);

  // The entry of `url`: none when the URL is not cached; an empty inner
  // value for a remembered failure.
  std::optional<std::optional<QByteArray>> entry(const QString& url) const;
  QStringList urls() const;
  int size() const;

 private:
  int maxEntries_;
  std::shared_ptr<http::UrlDownloader> downloader_;
  mutable QMutex mutex_;  // the image provider may read from Qt's loader thread
  QStringList order_;
  QHash<QString, std::optional<QByteArray>> entries_;
};

// The QML side of one icon: set `url` (and optionally `tint`); `ready` turns
// true once SVG bytes are in the cache, and `source` is then the image
// address that draws them.
class NetworkSvgSource : public QObject {
  Q_OBJECT
  QML_ELEMENT
  Q_PROPERTY(QString url READ url WRITE setUrl NOTIFY urlChanged)
  Q_PROPERTY(QColor tint READ tint WRITE setTint NOTIFY tintChanged)
  Q_PROPERTY(bool ready READ ready NOTIFY readyChanged)
  Q_PROPERTY(QString source READ source NOTIFY readyChanged)

 public:
  explicit NetworkSvgSource(QObject* parent = nullptr);

  QString url() const { return url_; }
  void setUrl(const QString& url);
  QColor tint() const { return tint_; }
  void setTint(const QColor& tint);
  bool ready() const { return ready_; }
  QString source() const;

  // Loads again (an icon loads on every redraw; cached answers are immediate).
  Q_INVOKABLE void reload();

  Q_SIGNAL void urlChanged();
  Q_SIGNAL void readyChanged();
  Q_SIGNAL void tintChanged();

 private:
  QCoro::Task<void> load(QString url, quint64 generation);
  void setReady(bool ready);

  QString url_;
  QColor tint_;
  bool ready_ = false;
  quint64 generation_ = 0;
};

}  // namespace oklavo::kit
