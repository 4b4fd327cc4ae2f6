#pragma once
// Keeps the installation current with full installers: reads the update
// server's manifest, compares its version with the running one, asks the
// cashier, downloads the installer with a progress dialog, checks its size
// and its signature, hands it to the updater program and ends the till so
// that the installation can replace the running files.
//
// One check at a time; a check never fails to its caller, and a silent one
// shows nothing but log lines. The download runs after the check, once the
// cashier said "Şimdi Güncelle"; a rejected installer is deleted.

#include <QCoroTask>
#include <QString>
#include <QUrl>
#include <functional>
#include <memory>
#include <optional>

#include "core/http/url_downloader.h"
#include "core/update/update_platform.h"
#include "core/update/windows_update_manifest.h"
#include "core/utils/clock.h"

namespace oklavo {

// The screens of the flow: toasts, the three dialogs, and whether the
// router's navigator is on screen to show them.
class WindowsUpdatePresenter {
 public:
  virtual ~WindowsUpdatePresenter() = default;
  virtual bool navigatorOnScreen() const = 0;
  virtual void showInfoToast(const QString& message) = 0;
  virtual void showErrorToast(const QString& message) = 0;
  // Completes when the dialog closes: true for "Şimdi Güncelle".
  virtual QCoro::Task<bool> showAvailable(const QString& version, const QString& releaseNotes, bool mandatory) = 0;
  // Opens the progress dialog, or updates the one showing. `value` is the
  // fraction done, none while unknown.
  virtual void showProgress(std::optional<double> value, const QString& message) = 0;
  virtual void closeProgress() = 0;
  virtual void showError(const QString& message) = 0;
};

class WindowsUpdateService : public std::enable_shared_from_this<WindowsUpdateService> {
 public:
  struct Deps {
    std::shared_ptr<WindowsUpdatePresenter> presenter;
    std::shared_ptr<UpdatePlatform> platform;
    // The one bounded download path (the process's when null).
    std::shared_ptr<http::UrlDownloader> downloader;
    // The update server's origin ("https://host"), without a trailing "/".
    QString updateHost;
    // The running version (build number, if any, is dropped).
    std::function<QString()> runningVersion;
    // SelfUpdatePolicy::isEnabled unless given.
    std::function<bool()> policyEnabled;
    Clock* clock = nullptr;
  };

  explicit WindowsUpdateService(Deps deps);

  QCoro::Task<void> checkForUpdate(bool silent = true);
  bool isChecking() const { return checking_; }

  // How the update server at `updateHost` is downloaded from: the program's
  // rules, and plain http only for a server on this machine (a try-out's
  // simulated back-end). The installer's size and signature are checked
  // the same either way.
  static http::DownloadPolicy downloadPolicyFor(const QString& updateHost);

  // "<host>/windows/prod/latest.json?ts=<now in ms>".
  QUrl manifestUrl() const;
  // The manifest, or none (logged) when it cannot be had or read.
  QCoro::Task<std::optional<WindowsUpdateManifest>> fetchManifest();
  // Download, checks and hand-over of `manifest`'s installer.
  QCoro::Task<void> downloadAndInstall(WindowsUpdateManifest manifest);
  // Where the installer of `version` is written ("OklavoSetup-<version>.exe"
  // in the platform's installer folder); empty without a folder or for a
  // version that is not semantic.
  QString installerPath(const QString& version) const;

 private:
  void rejectDownload(const QString& path);
  void failDownload(const QString& failure);
  bool handOver(const QString& installer, QString* failure);

  Deps deps_;
  bool checking_ = false;
};

}  // namespace oklavo
