/*
 * Takes an address through parsing, the scheme check and then one of two ways out: the mapped
 * program or the platform opener. The opener, the mapping and the toast are settings of the one
 * shared instance, so a change holds for all later calls. Failures inside openUrl end in the same
 * lambda, which shows the toast and returns false.
 */
#include "core/utils/url_launcher_helper.h"

#include <QDesktopServices>
#include <QFileInfo>
#include <QProcess>
#include <QPointer>
#include <exception>

#include "core/utils/project_logger.h"

namespace oklavo {

UrlLauncherHelper::UrlLauncherHelper()
    : opener_([](const QUrl& url) { return QDesktopServices::openUrl(url); }) {}

UrlLauncherHelper& UrlLauncherHelper::instance() {
  static UrlLauncherHelper helper;
  return helper;
}

void UrlLauncherHelper::setPlatformOpener(PlatformOpener opener) { opener_ = std::move(opener); }

// The old mapping goes first, so a refused program leaves no mapping at all and addresses go to
// the platform opener again.
bool UrlLauncherHelper::setProgramFor(const QString& prefix, const QString& program) {
  mappedPrefix_.clear();
  mappedProgram_.clear();
  if (program.isEmpty()) return true;
  const QFileInfo info(program);
  if (prefix.isEmpty() || !info.isAbsolute() || !info.isFile() || !info.isExecutable()) {
    ProjectLogger::error(lcPlatform(), QStringLiteral("UrlLauncher: eşlenen program kullanılamıyor: %1").arg(program));
    return false;
  }
  mappedPrefix_ = prefix;
  mappedProgram_ = info.absoluteFilePath();
  ProjectLogger::info(lcPlatform(), QStringLiteral("UrlLauncher: %1 adresleri %2 ile açılıyor").arg(prefix, mappedProgram_));
  return true;
}

void UrlLauncherHelper::setErrorToast(ErrorToast toast) { toast_ = std::move(toast); }

bool UrlLauncherHelper::isAllowed(const QUrl& url) {
  const QString scheme = url.scheme().toLower();
  if (scheme == QStringLiteral("https") || scheme == QStringLiteral("http")) return !url.host().isEmpty();
  // The support contacts: an address to write to, a number to call.
  if (scheme == QStringLiteral("mailto") || scheme == QStringLiteral("tel")) return !url.path().trimmed().isEmpty();
  return false;
}

bool UrlLauncherHelper::openUrl(const QString& url, QObject* context, const QString& errorMessage) {
  // The opener may run code that destroys the caller; the QPointer then reads null and the toast
  // is skipped.
  const QPointer<QObject> caller(context);
  const auto fail = [&]() {
    if (!caller.isNull() && toast_) toast_(errorMessage);
    return false;
  };

  const QUrl parsed(url, QUrl::TolerantMode);
  // Text without a scheme, such as "example.com", parses as a relative address and stops here.
  if (!parsed.isValid() || parsed.scheme().isEmpty()) return fail();
  if (!isAllowed(parsed)) {
    ProjectLogger::error(lcPlatform(), QStringLiteral("UrlLauncher: adres açılmadı, izin verilmeyen adres: %1")
                               .arg(parsed.toDisplayString(QUrl::RemoveUserInfo | QUrl::RemoveQuery)));
    return fail();
  }

  bool opened = false;
  try {
    // The prefix is compared with the text as it was passed in, letter case included, not with the
    // parsed form.
    if (!mappedProgram_.isEmpty() && url.startsWith(mappedPrefix_)) {
      opened = QProcess::startDetached(mappedProgram_, {parsed.toString(QUrl::FullyEncoded)});
    } else {
      opened = opener_ && opener_(parsed);
    }
  } catch (const std::exception&) {
    opened = false;
  }
  if (!opened) return fail();
  return true;
}

}  // namespace oklavo
