/*
 * Runs the update as two coroutines. The check fetches and parses the manifest, compares versions
 * and shows the offer; an accepted offer starts the download, which the check does not wait for.
 * The download writes the installer to a file, compares its length, has its signature verified,
 * and only then starts it and ends the process. Each coroutine holds a shared pointer to the
 * service, so its members outlive the waits. Failures after the progress dialog has opened end in
 * failDownload() or rejectDownload(), which close it again.
 */
#include "core/update/windows_update_service.h"

#include <QFile>
#include <QFileInfo>
#include <QUrlQuery>
#include <exception>

#include "core/diagnostics/log_categories.h"
#include "core/update/self_update_policy.h"
#include "core/update/semantic_version.h"
#include "core/utils/log_text.h"
#include "core/utils/project_logger.h"
#include "core/utils/unawaited.h"
#include "l10n/update_texts_tr.h"

namespace oklavo {

namespace {

using Json = nlohmann::ordered_json;

// The version without its build number ("1.0.11+42" is "1.0.11").
QString withoutBuild(const QString& version) {
  const qsizetype plus = version.indexOf(QLatin1Char('+'));
  return plus < 0 ? version : version.left(plus);
}

void selfUpdateLog(const QString& line) { ProjectLogger::info(lcPlatform(), line); }

// Clears the running flag on every way out.
struct CheckingMark {
  bool& flag;
  ~CheckingMark() { flag = false; }
};

}  // namespace

WindowsUpdateService::WindowsUpdateService(Deps deps) : deps_(std::move(deps)) {
  // The downloader and the policy get defaults here, so later code calls them without a null
  // check. The presenter and the platform may stay null and are tested before use.
  if (!deps_.downloader) deps_.downloader = http::UrlDownloader::shared();
  if (!deps_.policyEnabled) deps_.policyEnabled = [] { return SelfUpdatePolicy::isEnabled(); };
}

QUrl WindowsUpdateService::manifestUrl() const {
  QUrl url(deps_.updateHost + QStringLiteral("/windows/prod/latest.json"));
  QUrlQuery query;
  // The time makes the address differ from one millisecond to the next, so a cache keyed by
  // address does not answer with an older manifest.
  query.addQueryItem(QStringLiteral("ts"), QString::number(clockOr(deps_.clock).now().toMSecsSinceEpoch()));
  url.setQuery(query);
  return url;
}

QString WindowsUpdateService::installerPath(const QString& version) const {
  // The version names the file: only a semantic version (letters, digits,
  // dots, hyphens and plus signs) may.
  QString notSemantic;
  // The version is compared with itself only to have it parsed: the answer is dropped, and a
  // filled `notSemantic` means that it could not be read.
  isNewerVersion(version, version, &notSemantic);
  if (!notSemantic.isEmpty()) return {};
  const QString folder = deps_.platform ? deps_.platform->installerFolder() : QString();
  if (folder.isEmpty()) return {};
  return folder + QStringLiteral("/OklavoSetup-") + version + QStringLiteral(".exe");
}

QCoro::Task<std::optional<WindowsUpdateManifest>> WindowsUpdateService::fetchManifest() {
  // The local copy keeps the downloader alive during the wait. Nothing after the wait touches a
  // member of the service.
  const std::shared_ptr<http::UrlDownloader> downloader = deps_.downloader;
  const std::optional<QByteArray> body = co_await downloader->fetch(manifestUrl(), http::DownloadKind::UpdateManifest);
  if (!body || body->trimmed().isEmpty()) {
    selfUpdateLog(QStringLiteral("⚠️ Windows update manifest alınamadı: ") +
            (body ? QStringLiteral("boş yanıt") : QStringLiteral("indirilemedi")));
    co_return std::nullopt;
  }
  // With exceptions turned off, broken JSON comes back as a discarded value, which the next line
  // tests.
  const Json json = Json::parse(body->constData(), body->constData() + body->size(), nullptr, false);
  if (json.is_discarded()) {
    selfUpdateLog(QStringLiteral("⚠️ Windows update manifest alınamadı: JSON okunamadı"));
    co_return std::nullopt;
  }
  std::optional<WindowsUpdateManifest> manifest = WindowsUpdateManifest::fromJson(json);
  if (!manifest) selfUpdateLog(QStringLiteral("⚠️ Windows update manifest alınamadı: manifest biçimi geçersiz"));
  co_return manifest;
}

// `silent` holds back the toasts only: a newer version opens the offer dialog in both modes.
QCoro::Task<void> WindowsUpdateService::checkForUpdate(bool silent) {
  const std::shared_ptr<WindowsUpdateService> self = shared_from_this();
  WindowsUpdatePresenter* const presenter = deps_.presenter.get();
  if (!presenter) co_return;
  if (!deps_.policyEnabled()) {
    if (!silent) presenter->showInfoToast(update_texts::notSupported());
    co_return;
  }
  // The flag stays set while the offer dialog is open, so a second call in that time returns at
  // once, without a toast.
  if (checking_) co_return;
  checking_ = true;
  // Declared after `self` and so destroyed before it: the service still exists when the mark
  // writes to its flag.
  const CheckingMark mark{checking_};
  try {
    const std::optional<WindowsUpdateManifest> manifest = co_await fetchManifest();
    if (!manifest) {
      if (!silent) presenter->showErrorToast(update_texts::serverUnreachable());
      co_return;
    }
    const QString running = withoutBuild(deps_.runningVersion ? deps_.runningVersion() : QString());
    QString failure;
    const bool newer = isNewerVersion(manifest->version, running, &failure);
    // An unreadable version is logged but does not end the check by itself; `newer` still decides
    // below.
    if (!failure.isEmpty()) {
      selfUpdateLog(QStringLiteral("⚠️ Windows update: sürüm parse edilemedi (remote=%1, current=%2): %3")
                  .arg(networkLogText(manifest->version), running, failure));
    }
    if (!newer) {
      if (!silent) presenter->showInfoToast(update_texts::upToDate());
      co_return;
    }
    if (!presenter->navigatorOnScreen()) co_return;
    const bool accepted = co_await presenter->showAvailable(manifest->version, manifest->releaseNotes, manifest->mandatory);
    // The manifest is passed by value because the download goes on after this coroutine, and its
    // local manifest, are gone.
    if (accepted) unawaited(self->downloadAndInstall(*manifest));
  } catch (const std::exception& error) {
    ProjectLogger::error(lcPlatform(), QStringLiteral("❌ Windows update kontrolü başarısız"), QString::fromUtf8(error.what()));
  }
}

namespace {
void logIntegrityFailure(std::optional<qint64> expected, qint64 actual) {
  selfUpdateLog(QStringLiteral("⚠️ Windows update indirme bütünlük hatası: beklenen=%1, gerçek=%2")
                    .arg(expected ? QString::number(*expected) : QStringLiteral("null"))
                    .arg(actual));
}
}  // namespace

http::DownloadPolicy WindowsUpdateService::downloadPolicyFor(const QString& updateHost) {
  http::DownloadPolicy policy;
  const QUrl origin(updateHost, QUrl::StrictMode);
  // All three conditions must hold, so an https origin gets no exception even when its host is
  // this machine.
  policy.allowLoopbackHttp = origin.isValid() && origin.scheme() == QLatin1String("http") && http::isLoopbackHost(origin.host());
  return policy;
}

// Deletes the file first, whether or not the navigator is on screen. Uses the presenter without a
// null check, which downloadAndInstall() has made before.
void WindowsUpdateService::rejectDownload(const QString& path) {
  if (!path.isEmpty() && QFileInfo::exists(path)) QFile::remove(path);
  if (deps_.presenter->navigatorOnScreen()) {
    deps_.presenter->closeProgress();
    deps_.presenter->showError(update_texts::downloadIncomplete());
  }
}

// The reason goes to the log only; the cashier sees a general text. The file is left alone, so an
// installer that passed the checks but could not be started stays in its folder.
void WindowsUpdateService::failDownload(const QString& failure) {
  selfUpdateLog(QStringLiteral("⚠️ Windows update indirme/kurulum hatası: ") + failure);
  if (deps_.presenter->navigatorOnScreen()) {
    deps_.presenter->closeProgress();
    deps_.presenter->showError(update_texts::downloadFailed());
  }
}

// Prefers the updater program, which gets the installer's path as its only argument. Without it
// the installer is started directly, with switches that keep it windowless, close the programs
// using its files and start them again. Both are started detached, since this process ends right
// afterwards.
bool WindowsUpdateService::handOver(const QString& installer, QString* failure) {
  const QString updater = deps_.platform->updaterProgram();
  if (QFileInfo(updater).isFile()) return deps_.platform->startDetached(updater, {installer}, failure);
  selfUpdateLog(QStringLiteral("⚠️ Windows update: oklavo_updater.exe bulunamadı (%1), installer doğrudan başlatılıyor.").arg(updater));
  return deps_.platform->startDetached(
      installer, {QStringLiteral("/VERYSILENT"), QStringLiteral("/CLOSEAPPLICATIONS"), QStringLiteral("/RESTARTAPPLICATIONS")},
      failure);
}

QCoro::Task<void> WindowsUpdateService::downloadAndInstall(WindowsUpdateManifest manifest) {
  const std::shared_ptr<WindowsUpdateService> self = shared_from_this();
  WindowsUpdatePresenter* const presenter = deps_.presenter.get();
  if (!presenter || !deps_.platform || !presenter->navigatorOnScreen()) co_return;
  presenter->showProgress(std::nullopt, update_texts::downloading());
  const QString path = installerPath(manifest.version);
  if (path.isEmpty()) {
    failDownload(QStringLiteral("kurulum klasörü hazırlanamadı"));
    co_return;
  }
  std::optional<qint64> lastTotal;
  qint64 lastReceived = 0;
  // Captures locals of this coroutine by reference, so it must not be called after the download
  // has been awaited. `lastTotal` keeps the last known total even if a later report has none; 25
  // of 100 bytes shows as 0.25.
  const auto progress = [presenter, &lastTotal, &lastReceived](qint64 received, std::optional<qint64> total) {
    lastReceived = received;
    if (total && *total > 0) {
      lastTotal = total;
      presenter->showProgress(double(received) / double(*total), update_texts::downloading());
    } else {
      presenter->showProgress(std::nullopt, update_texts::downloading());
    }
  };
  const std::shared_ptr<http::UrlDownloader> downloader = deps_.downloader;
  const http::UrlDownloader::FileDownload download = co_await downloader->fetchToFile(
      QUrl(manifest.url), http::DownloadKind::UpdateInstaller, path, manifest.size, progress);
  if (!download.complete) {
    QFile::remove(path);
    // A reply of an acceptable size that broke off after part of its body
    // is a download that ends short of its total, not an unreachable
    // server: it is rejected as such.
    const bool cutShort = lastTotal && lastReceived > 0 && lastReceived < *lastTotal &&
                          (!manifest.size || *lastTotal <= *manifest.size);
    if (cutShort) {
      logIntegrityFailure(lastTotal, lastReceived);
      rejectDownload(path);
      co_return;
    }
    failDownload(download.failure);
    co_return;
  }
  // The total seen during the download comes first; the announced length serves when no progress
  // report carried one.
  const std::optional<qint64> expected = lastTotal ? lastTotal : download.announcedBytes;
  const qint64 actual = QFileInfo::exists(path) ? QFileInfo(path).size() : 0;
  // A download without any known total is rejected, even if its length matches the manifest. With
  // 1000 bytes expected and written, a manifest size of 999 still rejects it.
  const bool sizeAgrees = expected && *expected == actual && (!manifest.size || *manifest.size == actual);
  if (!sizeAgrees) {
    logIntegrityFailure(expected, actual);
    rejectDownload(path);
    co_return;
  }
  const InstallerSignature signature = deps_.platform->verifyInstaller(path);
  if (!signature.valid) {
    selfUpdateLog(QStringLiteral("⚠️ Windows update: kurulum dosyasının imzası geçersiz: ") + signature.failure);
    rejectDownload(path);
    co_return;
  }
  presenter->showProgress(std::nullopt, update_texts::installing());
  QString failure;
  // The process may end only after the start succeeded; otherwise the till keeps running and shows
  // the error.
  if (!handOver(path, &failure)) {
    failDownload(QStringLiteral("başlatılamadı: ") + failure);
    co_return;
  }
  deps_.platform->exitProcess(0);
}

}  // namespace oklavo
