/*
 * Implements the operating-system steps of a self-update on top of Qt, choosing the Windows or the
 * portable variant at compile time. systemUpdatePlatformSettings gathers folders, publisher and
 * signing root once, and the platform object keeps them for all later calls.
 */
#include "core/update/update_platform.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>

#include "core/config/build_info.h"
#include "core/update/authenticode_check.h"
#include "core/update/windows_signature_check.h"
#include "core/utils/app_directories.h"
#include "core/utils/private_files.h"

namespace oklavo {

namespace {

class SystemUpdatePlatform : public UpdatePlatform {
 public:
  explicit SystemUpdatePlatform(UpdatePlatformSettings settings) : settings_(std::move(settings)) {}

  QString installerFolder() override {
    // An empty string tells the caller that the folder could not be made private, so the
    // configured path is not handed out in that case.
    return ensurePrivateFolder(settings_.installerFolder) ? settings_.installerFolder : QString();
  }

  QString updaterProgram() override {
#ifdef Q_OS_WIN
    return QDir::toNativeSeparators(settings_.programFolder + QStringLiteral("/oklavo_updater.exe"));
#else
    return settings_.programFolder + QStringLiteral("/oklavo_updater");
#endif
  }

  InstallerSignature verifyInstaller(const QString& path) override {
#ifdef Q_OS_WIN
    unsigned long status = 0;
    // Named variables keep the wide strings alive while the check uses their c_str() pointers.
    const std::wstring file = QDir::toNativeSeparators(path).toStdWString();
    const std::wstring publisher = settings_.publisher.toStdWString();
    if (windowsInstallerSignedBy(file.c_str(), publisher.c_str(), &status)) return {true, {}};
    // Padded to eight hex digits: a status of 5 reads 0x00000005.
    return {false, QStringLiteral("WinVerifyTrust 0x%1").arg(qulonglong(status), 8, 16, QLatin1Char('0'))};
#else
    const AuthenticodeResult result = checkAuthenticode(path, settings_.publisher, settings_.trustedRootsPem);
    return {result.valid, result.failure};
#endif
  }

  bool startDetached(const QString& program, const QStringList& arguments, QString* failure) override {
    QProcess process;
    process.setProgram(program);
    process.setArguments(arguments);
    process.setWorkingDirectory(settings_.programFolder);
    // The null device in place of the three standard streams keeps the started program independent
    // of the till's own streams once the till has ended.
    process.setStandardInputFile(QProcess::nullDevice());
    process.setStandardOutputFile(QProcess::nullDevice());
    process.setStandardErrorFile(QProcess::nullDevice());
    if (process.startDetached()) return true;
    if (failure) *failure = process.errorString();
    return false;
  }

  // Only asks the event loop to end; control returns to the caller, and code after this call still
  // runs.
  void exitProcess(int code) override { QCoreApplication::exit(code); }

 private:
  UpdatePlatformSettings settings_;
};

}  // namespace

UpdatePlatformSettings systemUpdatePlatformSettings() {
  UpdatePlatformSettings settings;
  // Qt needs the QCoreApplication object to exist before it can give this path.
  settings.programFolder = QCoreApplication::applicationDirPath();
  settings.installerFolder = AppDirectories::applicationSupport() + QStringLiteral("/updates");
  settings.publisher = build_info::updatePublisher();
  const QString root = build_info::updateSigningRoot();
  if (!root.isEmpty()) {
    QFile file(root);
    // Reads at most 1 MiB. A root that is unset or cannot be opened leaves the PEM empty, and
    // checkAuthenticode then refuses every installer for lack of a trusted root.
    if (file.open(QIODevice::ReadOnly)) settings.trustedRootsPem = file.read(1024 * 1024);
  }
  return settings;
}

std::shared_ptr<UpdatePlatform> makeSystemUpdatePlatform(UpdatePlatformSettings settings) {
  return std::make_shared<SystemUpdatePlatform>(std::move(settings));
}

}  // namespace oklavo
