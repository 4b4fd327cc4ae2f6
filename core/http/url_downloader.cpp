/*
 * Fetches bodies by URL, either into memory or straight into a file, and turns refusals and failed
 * requests into an empty or incomplete outcome instead of an exception. Both routes pass `accepts`
 * first and take their size cap from the policy by kind. An in-memory fetch registers a `Pending`
 * under address and kind, starts `run` once, and everyone asking meanwhile waits on that same
 * object until `finish` wakes them. A file download is not shared: each call sends its own request
 * and writes through a `FileSink`.
 */
#include "core/http/url_downloader.h"

#include <QFile>
#include <QHostAddress>
#include <algorithm>
#include <coroutine>
#include <vector>

#include "core/diagnostics/log_categories.h"
#include "core/utils/log_text.h"
#include "core/utils/project_logger.h"
#include "core/utils/unawaited.h"

namespace oklavo::http {

namespace {

// The text serves log lines and is also the first part of the key in `fetch`, so two kinds must
// not get the same name or their downloads would be joined. A value outside the enum falls through
// to an empty text.
QString kindName(DownloadKind kind) {
  switch (kind) {
    case DownloadKind::Picture: return QStringLiteral("picture");
    case DownloadKind::Icon: return QStringLiteral("icon");
    case DownloadKind::ReceiptLogo: return QStringLiteral("receipt logo");
    case DownloadKind::UpdateManifest: return QStringLiteral("update manifest");
    case DownloadKind::UpdateInstaller: return QStringLiteral("update installer");
  }
  return {};
}

// Where a line about a download may point: the host only. The path and the
// query of a picture address can carry a signature of the store.
QString hostText(const QUrl& url) { return networkLogText(url.host()); }

// Answered by reference because `shared` fills the slot on first use and `installShared` replaces
// what it holds.
std::shared_ptr<UrlDownloader>& sharedSlot() {
  // Lives for the whole process, past the application object: its network
  // manager is never torn down after the event loop.
  static auto* slot = new std::shared_ptr<UrlDownloader>();
  return *slot;
}

}  // namespace

bool isLoopbackHost(const QString& host) {
  if (host.compare(QLatin1String("localhost"), Qt::CaseInsensitive) == 0) return true;
  const QHostAddress literal(host);
  return !literal.isNull() && literal.isLoopback();
}

qint64 DownloadPolicy::capFor(DownloadKind kind) const {
  switch (kind) {
    case DownloadKind::Picture: return maxPictureBytes;
    case DownloadKind::Icon: return maxIconBytes;
    case DownloadKind::ReceiptLogo: return maxReceiptLogoBytes;
    case DownloadKind::UpdateManifest: return maxUpdateManifestBytes;
    case DownloadKind::UpdateInstaller: return maxUpdateInstallerBytes;
  }
  return 0;
}

// One download under way and everyone waiting for it.
struct UrlDownloader::Pending {
  // Lets a coroutine wait without a signal or an event loop: its handle is parked in `waiters` and
  // resumed directly by `finish`. When `done` is already set the coroutine does not suspend at
  // all.
  struct Awaiter {
    Pending* self;
    bool await_ready() const noexcept { return self->done; }
    void await_suspend(std::coroutine_handle<> handle) { self->waiters.push_back(handle); }
    void await_resume() const noexcept {}
  };
  Awaiter wait() { return Awaiter{this}; }
  void finish(std::optional<QByteArray> value) {
    // The result and `done` are set before anyone is resumed, since a waiter reads the result at
    // once, inside the `resume` call. The handles are moved out first so that the loop runs over a
    // list no resumed coroutine can change.
    result = std::move(value);
    done = true;
    const std::vector<std::coroutine_handle<>> handles = std::move(waiters);
    waiters.clear();
    for (const auto handle : handles) handle.resume();
  }

  bool done = false;
  std::optional<QByteArray> result;
  std::vector<std::coroutine_handle<>> waiters;
};

UrlDownloader::UrlDownloader(DownloadPolicy policy, TimerSource* timers) : policy_(policy) {
  TransportLimits limits;
  // One transport serves all kinds, so its limit is the largest cap, 512 MiB with the default
  // policy; each request then sets the cap of its own kind. A new kind needs its cap in this list
  // too.
  limits.maxBodyBytes = std::max({policy_.maxPictureBytes, policy_.maxIconBytes, policy_.maxReceiptLogoBytes,
                                  policy_.maxUpdateManifestBytes, policy_.maxUpdateInstallerBytes});
  auto transport = std::make_unique<QtNetworkTransport>(limits, timers);
  // Taken before the transport is moved into the client. The pointer is valid only as long as
  // `client_` lives.
  transport_ = transport.get();
  client_ = std::make_unique<HttpClient>(QString(), std::move(transport));
  client_->setTimeouts(policy_.connectTimeout, policy_.sendTimeout, policy_.receiveTimeout);
  client_->setDeadline(policy_.deadline);
}

UrlDownloader::~UrlDownloader() {
  // Expires the weak pointers held by `run` before the client goes, so that a download resumed
  // from here on leaves `inFlight_` alone.
  alive_.reset();
  client_.reset();
}

std::shared_ptr<UrlDownloader> UrlDownloader::shared() {
  std::shared_ptr<UrlDownloader>& slot = sharedSlot();
  // Created on first use, and again if an empty pointer was installed. Whoever already holds the
  // earlier downloader keeps it.
  if (!slot) slot = std::make_shared<UrlDownloader>();
  return slot;
}

void UrlDownloader::installShared(std::shared_ptr<UrlDownloader> downloader) { sharedSlot() = std::move(downloader); }

bool UrlDownloader::accepts(const QUrl& url) const {
  if (!url.isValid() || url.host().isEmpty()) return false;
  const QString scheme = url.scheme().toLower();
  if (scheme == QLatin1String("https")) return true;
  return scheme == QLatin1String("http") && policy_.allowLoopbackHttp && isLoopbackHost(url.host());
}

qint64 UrlDownloader::largestBufferedBody() const { return transport_->largestBufferedBody(); }

QCoro::Task<std::optional<QByteArray>> UrlDownloader::fetch(QUrl url, DownloadKind kind) {
  if (!accepts(url)) {
    // An empty or malformed address answers none without a log line; only a real address that the
    // policy turns down is logged.
    if (url.isValid() && !url.isEmpty()) {
      ProjectLogger::info(lcUi(), QStringLiteral("Download refused: %1 address of scheme \"%2\" from %3")
                                      .arg(kindName(kind), networkLogText(url.scheme()), hostText(url)));
    }
    co_return std::nullopt;
  }
  // The kind belongs to the key because the caps differ: the same address asked for as "picture"
  // and as "icon" makes two downloads, each with its own limit.
  const QString key = kindName(kind) + QLatin1Char(' ') + QString::fromLatin1(url.toEncoded());
  std::shared_ptr<Pending> pending;
  if (const auto it = inFlight_.find(key); it != inFlight_.end()) {
    pending = it->second;
  } else {
    pending = std::make_shared<Pending>();
    // Entered before `run` starts, because a QCoro task begins at once and may finish before it
    // returns. Its erase then finds the entry, and the wait below sees `done` and goes straight
    // on.
    inFlight_.emplace(key, pending);
    unawaited(run(url, kind, key, pending));
  }
  co_await pending->wait();
  // A copy for each who waited: QCoro moves from a non-const lvalue handed
  // to co_return.
  std::optional<QByteArray> result = pending->result;
  co_return result;
}

QCoro::Task<void> UrlDownloader::run(QUrl url, DownloadKind kind, QString key, std::shared_ptr<Pending> pending) {
  const std::weak_ptr<int> alive = alive_;
  RequestOptions request;
  request.path = QString::fromLatin1(url.toEncoded());
  // The cap belongs to this request alone, for instance 64 KiB for an update manifest under the
  // default policy, far below the limit of the transport.
  request.maxBodyBytes = policy_.capFor(kind);
  std::optional<QByteArray> result;
  try {
    Response response = co_await client_->fetch(std::move(request));
    // A 200 with an empty body counts as no result, so a value handed to the waiters has at least
    // one byte.
    if (response.statusCode == 200 && !response.body.isEmpty()) {
      result = std::move(response.body);
    } else {
      ProjectLogger::info(lcUi(), QStringLiteral("Download of a %1 from %2 answered status %3 with %4 bytes")
                                      .arg(kindName(kind), hostText(url))
                                      .arg(response.statusCode.value_or(0))
                                      .arg(response.body.size()));
    }
  } catch (const HttpFailure& failure) {
    ProjectLogger::info(lcUi(), QStringLiteral("Download of a %1 from %2 failed (%3): %4")
                                    .arg(kindName(kind), hostText(url), failureKindName(failure.kind()),
                                         networkLogText(failure.message())));
  }
  // The entry goes before the waiters wake: one that asks for the same address again right away
  // starts a new download instead of joining the finished one. Past the downloader's end the map
  // is gone too, but `pending` is held by this coroutine and can still be finished.
  if (!alive.expired()) inFlight_.erase(key);
  pending->finish(std::move(result));
}

namespace {

// Writes the body into the file as it comes and reports the progress.
class FileSink : public BodySink {
 public:
  FileSink(QFile& file, UrlDownloader::Progress progress) : file_(file), progress_(std::move(progress)) {}
  // A short write counts as a failure just like an error: 1000 bytes written of a 4096 byte chunk
  // answers false.
  bool write(const QByteArray& chunk) override { return file_.write(chunk) == chunk.size(); }
  void progress(qint64 received, std::optional<qint64> announced) override {
    if (progress_) progress_(received, announced);
  }

 private:
  QFile& file_;
  UrlDownloader::Progress progress_;
};

}  // namespace

QCoro::Task<UrlDownloader::FileDownload> UrlDownloader::fetchToFile(QUrl url, DownloadKind kind, QString path,
                                                                   std::optional<qint64> limit, Progress progress) {
  FileDownload outcome;
  if (!accepts(url)) {
    outcome.failure = QStringLiteral("address refused (scheme \"%1\")").arg(networkLogText(url.scheme()));
    ProjectLogger::info(lcUi(), QStringLiteral("Download refused: %1 address of scheme \"%2\" from %3")
                                    .arg(kindName(kind), networkLogText(url.scheme()), hostText(url)));
    co_return outcome;
  }
  // NewOnly refuses an existing file, so the old one has to go first. A file that turns up between
  // the two calls makes the open fail instead of being written over.
  QFile::remove(path);
  auto file = std::make_shared<QFile>(path);
  if (!file->open(QIODevice::WriteOnly | QIODevice::NewOnly)) {
    outcome.failure = QStringLiteral("file cannot be written: ") + file->errorString();
    co_return outcome;
  }
  RequestOptions request;
  request.path = QString::fromLatin1(url.toEncoded());
  // A caller's limit can only lower the cap: with 512 MiB for an installer, a limit of 100 MiB
  // gives 100 MiB, while a limit of 1 GiB or none leaves 512 MiB.
  request.maxBodyBytes = std::min(policy_.capFor(kind), limit.value_or(policy_.capFor(kind)));
  request.deadline = policy_.fileDeadline;
  // The sink refers to the QFile without owning it; the shared pointer in this coroutine keeps the
  // file alive during the request.
  request.bodySink = std::make_shared<FileSink>(*file, std::move(progress));
  HttpClient* const client = client_.get();
  try {
    Response response = co_await client->fetch(std::move(request));
    outcome.statusCode = response.statusCode;
    if (const std::optional<QString> length = response.headers.get(QStringLiteral("content-length"))) {
      bool ok = false;
      // A length that is not a number leaves `announcedBytes` unset and does not fail the
      // download.
      const qint64 value = length->trimmed().toLongLong(&ok);
      if (ok) outcome.announcedBytes = value;
    }
    outcome.complete = response.statusCode == 200;
    if (!outcome.complete) outcome.failure = QStringLiteral("status %1").arg(response.statusCode.value_or(0));
  } catch (const HttpFailure& failure) {
    outcome.failure = failureKindName(failure.kind()) + QStringLiteral(": ") + networkLogText(failure.message());
    ProjectLogger::info(lcUi(), QStringLiteral("Download of a %1 from %2 failed (%3): %4")
                                    .arg(kindName(kind), hostText(url), failureKindName(failure.kind()),
                                         networkLogText(failure.message())));
  }
  // QFile buffers its writes, so a full disk may show only here; that turns even a 200 reply into
  // an incomplete download. After a failed request the flush still runs, and an error from it
  // replaces the earlier failure text.
  if (!file->flush()) {
    outcome.complete = false;
    outcome.failure = QStringLiteral("file cannot be written: ") + file->errorString();
  }
  outcome.writtenBytes = file->size();
  file->close();
  // Whatever the cause, a partial file is deleted and the count set back to 0, so a file left at
  // `path` means a complete download.
  if (!outcome.complete) {
    file->remove();
    outcome.writtenBytes = 0;
  }
  co_return outcome;
}

}  // namespace oklavo::http
