#pragma once
// The one way the till fetches something by URL that is not a call of the
// back-end's interface: product, category and user pictures, icons, and the
// business logo of a receipt, and the self-update's manifest and installer.
// (Documents and invoices are handed to the system's browser, not fetched.)
//
// Every download goes through the shared HTTP client's transport, so it
// follows no redirect (to no host at all), keeps no cookies, carries no
// back-end header and is cut off by the time-outs and the deadline. On top
// of that a download
//   - goes only to an https address (plain http only where the policy allows
//     it, and then only to this machine);
//   - holds at most the cap of its kind: a reply that announces more is
//     refused before its body is read, one that sends more is stopped as soon
//     as the running count passes the cap;
//   - is shared: a second request for the same address and kind while one is
//     under way waits for that one instead of sending its own.
// A download answers the body of a 200 reply, or none for anything else
// (another status, an empty body, a refusal, a network error, a time-out).
// An installer is not held in memory: `fetchToFile` writes it as it comes.

#include <QByteArray>
#include <QCoroTask>
#include <QString>
#include <QUrl>
#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <optional>

#include "core/http/http_client.h"

namespace oklavo::http {

enum class DownloadKind { Picture, Icon, ReceiptLogo, UpdateManifest, UpdateInstaller };

struct DownloadPolicy {
  // A body grows by doubling while it is read: a refused picture holds up to
  // about twice its cap for a moment.
  qint64 maxPictureBytes = 5 * 1024 * 1024;
  qint64 maxIconBytes = 512 * 1024;
  qint64 maxReceiptLogoBytes = 1024 * 1024;
  qint64 maxUpdateManifestBytes = 64 * 1024;
  qint64 maxUpdateInstallerBytes = 512 * 1024 * 1024;
  std::chrono::milliseconds connectTimeout{15000};
  std::chrono::milliseconds sendTimeout{15000};
  std::chrono::milliseconds receiveTimeout{20000};
  std::chrono::milliseconds deadline{60000};
  // An installer over a slow line takes long; the receive time-out still
  // ends one that stalls.
  std::chrono::milliseconds fileDeadline{30 * 60 * 1000};
  // Plain http to a loopback address. Never in the program; a test whose
  // server listens on 127.0.0.1 without a certificate sets it.
  bool allowLoopbackHttp = false;

  qint64 capFor(DownloadKind kind) const;
};

// "localhost" or a loopback address.
bool isLoopbackHost(const QString& host);

class UrlDownloader {
 public:
  // Over a platform transport of its own (its body limit the largest cap of
  // the policy) whose time-outs run on `timers` (the process default when
  // null).
  explicit UrlDownloader(DownloadPolicy policy = {}, TimerSource* timers = nullptr);
  ~UrlDownloader();
  UrlDownloader(const UrlDownloader&) = delete;
  UrlDownloader& operator=(const UrlDownloader&) = delete;

  // The downloader of the process: the program's policy unless a test
  // installed another. Callers keep the pointer across their suspensions.
  static std::shared_ptr<UrlDownloader> shared();
  static void installShared(std::shared_ptr<UrlDownloader> downloader);

  const DownloadPolicy& policy() const { return policy_; }
  // Whether the policy lets `url` be fetched at all.
  bool accepts(const QUrl& url) const;

  QCoro::Task<std::optional<QByteArray>> fetch(QUrl url, DownloadKind kind);

  // What a download into a file came to.
  struct FileDownload {
    // A 200 reply read to its end, all of it in the file.
    bool complete = false;
    std::optional<int> statusCode;
    // The length the reply announced ("content-length"), when it did.
    std::optional<qint64> announcedBytes;
    // What the file holds.
    qint64 writtenBytes = 0;
    // Why it is not complete, for a log line.
    QString failure;
  };
  // Bytes received so far and the announced total, when known.
  using Progress = std::function<void(qint64 received, std::optional<qint64> total)>;
  // Writes the body of `url` into `path` (replaced when it exists) as it
  // arrives, within the cap of `kind` and `limit` when it is smaller: a reply
  // that announces more is refused before its body is read, one that sends
  // more is stopped. A download that is not complete leaves no file behind.
  // The caller chooses a folder no one else can write to.
  QCoro::Task<FileDownload> fetchToFile(QUrl url, DownloadKind kind, QString path,
                                        std::optional<qint64> limit = std::nullopt, Progress progress = {});

  // Downloads under way (each shared by all who asked for it).
  int downloadsInFlight() const { return int(inFlight_.size()); }
  // The most body bytes one reply held while being read.
  qint64 largestBufferedBody() const;

 private:
  struct Pending;
  QCoro::Task<void> run(QUrl url, DownloadKind kind, QString key, std::shared_ptr<Pending> pending);

  DownloadPolicy policy_;
  QtNetworkTransport* transport_ = nullptr;  // owned by the client
  std::unique_ptr<HttpClient> client_;
  std::map<QString, std::shared_ptr<Pending>> inFlight_;
  std::shared_ptr<int> alive_ = std::make_shared<int>(0);
};

}  // namespace oklavo::http
